// fuseQuotaRegions(EDGES, NODES, NODESPARENTS, MAX_MERGES, MIN_NODES)
// Unites the regions of the edges in row order, at most MAX_MERGES times.
#include "mex_host.hpp"

#include <regionfuse/merge_rules.hpp>
#include "region_graph_argument.hpp"

using namespace regionfuse;

void mexFunction(int, mxArray*[], int nrhs, const mxArray* prhs[])
{
    static const mxClassID classes[] = {mxDOUBLE_CLASS, mxDOUBLE_CLASS, mxDOUBLE_CLASS, mxDOUBLE_CLASS,
                                        mxDOUBLE_CLASS};
    host::checkRegionGraphArguments(nrhs, prhs, classes, 5);
    host::requireScalar(prhs[3], "MAX_MERGES");
    host::requireScalar(prhs[4], "MIN_NODES");

    const RegionGraph graph = host::regionGraphOf(prhs);
    QuotaRule rule{host::readScalar(prhs[3])};
    const double minNodes = host::readScalar(prhs[4]);

    host::raiseIfFailed(mergeScan(graph, minNodes, rule), host::boundsOf(graph));
}
