// The region graph as the merging plug-ins receive it: arguments 1 to 3.
#pragma once

#include "mex_host.hpp"

#include <regionfuse/region_graph.hpp>

namespace regionfuse::host {

inline RegionGraph regionGraphOf(const mxArray* prhs[])
{
    return RegionGraph{mxGetPr(prhs[0]), rowsOf(prhs[0]), mxGetPr(prhs[1]),
                       rowsOf(prhs[1]), columnsOf(prhs[1]), mxGetPr(prhs[2])};
}

inline Bounds boundsOf(const RegionGraph& g) { return Bounds{g.nodeRows, g.nodeColumns, 0}; }

}  // namespace regionfuse::host
