// fuseAlikeRegions(EDGES, NODES, NODESPARENTS, SCALE, MIN_NODES, OVERLAP_ONLY)
// Unites the regions of an edge whose weight lies within both regions' merge
// threshold, in row order.
#include "mex_host.hpp"

#include <regionfuse/merge_rules.hpp>
#include "region_graph_argument.hpp"

using namespace regionfuse;
using namespace regionfuse::host;

namespace {

// Passes the host's arguments through the Call checks, views the first three as a region graph and
// has mergeScan apply an AlikeRule to it. The graph takes indices 0 to 2, so this plug-in's own
// arguments start at IN_GRAPH_COUNT, which is 3.
enum Argument : int { IN_SCALE = IN_GRAPH_COUNT, IN_MIN_NODES, IN_OVERLAP_ONLY };

constexpr Parameter kParameters[] = {{"EDGES", mxDOUBLE_CLASS},        {"NODES", mxDOUBLE_CLASS},
                                     {"NODESPARENTS", mxDOUBLE_CLASS}, {"SCALE", mxDOUBLE_CLASS},
                                     {"MIN_NODES", mxDOUBLE_CLASS},    {"OVERLAP_ONLY", mxLOGICAL_CLASS}};

}  // namespace

void mexFunction(int nlhs, mxArray*[], int nrhs, const mxArray* prhs[])
{
    const Call call("fuseAlikeRegions", kParameters, nlhs, nrhs, prhs);
    call.requireNoOutputs();
    checkRegionGraphArguments(call);
    call.requireScalar(IN_SCALE);
    call.requireScalar(IN_MIN_NODES);
    call.requireScalar(IN_OVERLAP_ONLY);

    const RegionGraph graph = regionGraphOf(call);
    AlikeRule rule{call.scalar(IN_SCALE), false};
    const double minNodes = call.scalar(IN_MIN_NODES);
    // readSwitch takes element 0 of the logical data unchecked, so it relies on requireClasses
    // having confirmed the class and requireScalar having confirmed an element.
    rule.overlapOnly = readSwitch(call[IN_OVERLAP_ONLY]);

    call.raiseIfFailed(mergeScan(graph, minNodes, rule));
}
