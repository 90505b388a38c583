// scatterAdd(TARGET, INDICES, INCREMENTVALUES)
// TARGET(INDICES(k)) += INCREMENTVALUES(k) for every k, in order, in place.
#include "mex_host.hpp"

#include <regionfuse/scatter_add.hpp>

using namespace regionfuse;
using namespace regionfuse::host;

namespace {

// Validates the three arrays, then hands their raw data pointers to the core scatterAdd, which
// writes into the memory of TARGET. Any failure it reports becomes a host error through
// raiseIfFailed.
enum Argument : int { IN_TARGET, IN_INDICES, IN_INCREMENTVALUES };

constexpr Parameter kParameters[] = {
    {"TARGET", mxDOUBLE_CLASS}, {"INDICES", mxDOUBLE_CLASS}, {"INCREMENTVALUES", mxDOUBLE_CLASS}};

}  // namespace

void mexFunction(int nlhs, mxArray*[], int nrhs, const mxArray* prhs[])
{
    const Call call("scatterAdd", kParameters, nlhs, nrhs, prhs);
    call.requireNoOutputs();
    call.requireArgumentCount();
    call.refuseIf(scatterShapeRefusal(call.shape(IN_INDICES), call.shape(IN_INCREMENTVALUES)));
    call.requireClasses();
    // TARGET needs no 32-bit limit on its rows and columns, because its length is passed on as a
    // size_t, while the length of INDICES is passed as an int32_t.
    call.requireDense(IN_TARGET);
    call.requireDenseAndCountable(IN_INDICES);
    call.requireDenseAndCountable(IN_INCREMENTVALUES);
    for (int k = IN_TARGET; k <= IN_INCREMENTVALUES; ++k) call.requireReal(k);

    double* target = mxGetPr(call[IN_TARGET]);
    const double* indices = mxGetPr(call[IN_INDICES]);
    const double* values = mxGetPr(call[IN_INCREMENTVALUES]);
    const size_t targetCount = mxGetNumberOfElements(call[IN_TARGET]);
    // One count serves both vectors, so it depends on the shape check above having matched their
    // sizes.
    const int32_t count = elementCount32(call.shape(IN_INDICES));

    call.raiseIfFailed(scatterAdd(target, targetCount, indices, values, count));
}
