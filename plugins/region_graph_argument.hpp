// The region graph as the merging plug-ins receive it: arguments 1 to 3.
#pragma once

#include "mex_host.hpp"

#include <regionfuse/merge_scan.hpp>
#include <regionfuse/region_graph.hpp>

namespace regionfuse::host {

// The leading arguments of every merging plug-in; each plug-in's own
// arguments follow from IN_GRAPH_COUNT on.
enum RegionGraphArgument : int { IN_EDGES, IN_NODES, IN_NODESPARENTS, IN_GRAPH_COUNT };

// Checks (a) to (e) of the merging plug-ins, in their order: argument count,
// columns of EDGES and NODES, element count of NODESPARENTS, classes. Then the
// checks that keep the scan inside the arrays.
inline void checkRegionGraphArguments(const Call& call)
{
    call.requireArgumentCount();
    call.refuseIf(regionGraphShapeRefusal(call.shape(IN_EDGES), call.shape(IN_NODES), call.shape(IN_NODESPARENTS)));
    call.requireClasses();

    for (int k = IN_EDGES; k < IN_GRAPH_COUNT; ++k) call.requireDenseAndCountable(k);
    for (int k = IN_EDGES; k < IN_GRAPH_COUNT; ++k) call.requireReal(k);
}

// The three arrays, refused where they overlap whatever the scalars say,
// before anything is read.
inline RegionGraph regionGraphOf(const Call& call)
{
    const RegionGraph graph{mxGetPr(call[IN_EDGES]), call.rows(IN_EDGES),    mxGetPr(call[IN_NODES]),
                            call.rows(IN_NODES),     call.columns(IN_NODES), mxGetPr(call[IN_NODESPARENTS])};
    call.raiseIfFailed(checkRegionGraphSharing(graph));
    return graph;
}

}  // namespace regionfuse::host
