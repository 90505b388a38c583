// scoreLinks(EDGES, NODES, HIST_COLUMNS)
// Sets column 3 of EDGES to 1 - prod(1 - chi2) over the histograms that the
// rows of HIST_COLUMNS name.
#include "mex_host.hpp"

#include <regionfuse/link_weights.hpp>

using namespace regionfuse;
using namespace regionfuse::host;

namespace {

// Checks the three arrays and passes their data and dimensions to the core scoreLinks, which fills
// in the edge weights. No parent array is involved, so the region graph helpers of the merging
// plug-ins are not used.
enum Argument : int { IN_EDGES, IN_NODES, IN_HIST_COLUMNS };

constexpr Parameter kParameters[] = {
    {"EDGES", mxDOUBLE_CLASS}, {"NODES", mxDOUBLE_CLASS}, {"HIST_COLUMNS", mxDOUBLE_CLASS}};

}  // namespace

void mexFunction(int nlhs, mxArray*[], int nrhs, const mxArray* prhs[])
{
    const Call call("scoreLinks", kParameters, nlhs, nrhs, prhs);
    call.requireNoOutputs();
    call.requireArgumentCount();
    // narrow() wraps counts that do not fit 32 bits, but these values reach the core only after
    // requireDenseAndCountable has refused dimensions above 2147483647. They can be taken only
    // once requireArgumentCount has confirmed that the arguments exist.
    const int32_t edgeRows = call.rows(IN_EDGES);
    const int32_t nodeRows = call.rows(IN_NODES);
    const int32_t histRows = call.rows(IN_HIST_COLUMNS);
    call.refuseIf(linkShapeRefusal(call.shape(IN_EDGES), call.shape(IN_HIST_COLUMNS)));
    call.requireClasses();
    for (int k = IN_EDGES; k <= IN_HIST_COLUMNS; ++k) call.requireDenseAndCountable(k);
    for (int k = IN_EDGES; k <= IN_HIST_COLUMNS; ++k) call.requireReal(k);

    double* edges = mxGetPr(call[IN_EDGES]);
    const double* nodes = mxGetPr(call[IN_NODES]);
    const double* histColumns = mxGetPr(call[IN_HIST_COLUMNS]);
    const int32_t nodeColumns = call.columns(IN_NODES);

    call.raiseIfFailed(scoreLinks(edges, edgeRows, nodes, nodeRows, nodeColumns, histColumns, histRows));
}
