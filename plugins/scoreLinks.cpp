// scoreLinks(EDGES, NODES, HIST_COLUMNS)
// Sets column 3 of EDGES to 1 - prod(1 - chi2) over the histograms that the
// rows of HIST_COLUMNS name.
#include "mex_host.hpp"

#include <regionfuse/link_weights.hpp>

using namespace regionfuse;

void mexFunction(int, mxArray*[], int nrhs, const mxArray* prhs[])
{
    static const mxClassID classes[] = {mxDOUBLE_CLASS, mxDOUBLE_CLASS, mxDOUBLE_CLASS};
    host::requireArgumentCount(nrhs, 3);
    const int32_t edgeRows = host::rowsOf(prhs[0]);
    const int32_t nodeRows = host::rowsOf(prhs[1]);
    const int32_t histRows = host::rowsOf(prhs[2]);
    if (host::columnsOf(prhs[0]) < 3) host::raise("EDGES must be of dimensions Nx3 !");
    if (host::columnsOf(prhs[2]) != 2) host::raise("HIST_COLUMNS must be of dimensions Nx2 !");
    host::requireClasses(prhs, classes, 3);
    host::requireDenseAndCountable(prhs[0], "EDGES");
    host::requireDenseAndCountable(prhs[1], "NODES");
    host::requireDenseAndCountable(prhs[2], "HIST_COLUMNS");
    host::requireReal(prhs[0], "EDGES");

    double* edges = mxGetPr(prhs[0]);
    const double* nodes = mxGetPr(prhs[1]);
    const double* histColumns = mxGetPr(prhs[2]);
    const int32_t nodeColumns = host::columnsOf(prhs[1]);

    host::raiseIfFailed(scoreLinks(edges, edgeRows, nodes, nodeRows, nodeColumns, histColumns, histRows),
                        host::Bounds{nodeRows, nodeColumns, 0});
}
