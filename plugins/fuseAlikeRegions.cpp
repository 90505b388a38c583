// fuseAlikeRegions(EDGES, NODES, NODESPARENTS, SCALE, MIN_NODES, OVERLAP_ONLY)
// Unites the regions of an edge whose weight lies within both regions' merge
// threshold, in row order.
#include "mex_host.hpp"

#include <regionfuse/merge_rules.hpp>
#include "region_graph_argument.hpp"

using namespace regionfuse;

void mexFunction(int, mxArray*[], int nrhs, const mxArray* prhs[])
{
    static const mxClassID classes[] = {mxDOUBLE_CLASS, mxDOUBLE_CLASS, mxDOUBLE_CLASS,
                                        mxDOUBLE_CLASS, mxDOUBLE_CLASS, mxLOGICAL_CLASS};
    host::checkRegionGraphArguments(nrhs, prhs, classes, 6);
    host::requireScalar(prhs[3], "SCALE");
    host::requireScalar(prhs[4], "MIN_NODES");
    host::requireScalar(prhs[5], "OVERLAP_ONLY");

    const RegionGraph graph = host::regionGraphOf(prhs);
    AlikeRule rule{host::readScalar(prhs[3]), false};
    const double minNodes = host::readScalar(prhs[4]);
    rule.overlapOnly = host::readSwitch(prhs[5]);

    host::raiseIfFailed(mergeScan(graph, minNodes, rule), host::boundsOf(graph));
}
