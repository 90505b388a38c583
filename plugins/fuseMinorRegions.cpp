// fuseMinorRegions(EDGES, NODES, NODESPARENTS, MIN_MEAN_SIZE, MIN_SPAN1,
//                  MIN_SPAN2, MIN_DURATION, MIN_NODES)
// Absorbs regions that are too small, too narrow or too short into a
// neighbour, in row order.
#include "mex_host.hpp"

#include <regionfuse/merge_rules.hpp>
#include "region_graph_argument.hpp"

using namespace regionfuse;

void mexFunction(int, mxArray*[], int nrhs, const mxArray* prhs[])
{
    static const mxClassID classes[] = {mxDOUBLE_CLASS, mxDOUBLE_CLASS, mxDOUBLE_CLASS, mxDOUBLE_CLASS,
                                        mxDOUBLE_CLASS, mxDOUBLE_CLASS, mxDOUBLE_CLASS, mxDOUBLE_CLASS};
    static const char* const scalarNames[] = {"MIN_MEAN_SIZE", "MIN_SPAN1", "MIN_SPAN2", "MIN_DURATION",
                                              "MIN_NODES"};
    host::checkRegionGraphArguments(nrhs, prhs, classes, 8);
    for (int k = 0; k < 5; ++k) host::requireScalar(prhs[3 + k], scalarNames[k]);

    const RegionGraph graph = host::regionGraphOf(prhs);
    MinorRule rule{host::readScalar(prhs[3]), host::readScalar(prhs[4]), host::readScalar(prhs[5]),
                   host::readScalar(prhs[6])};
    const double minNodes = host::readScalar(prhs[7]);
    if (rule.nothingToAbsorb()) return;

    host::raiseIfFailed(mergeScan(graph, minNodes, rule), host::boundsOf(graph));
}
