// scatterAdd(TARGET, INDICES, INCREMENTVALUES)
// TARGET(INDICES(k)) += INCREMENTVALUES(k) for every k, in order, in place.
#include "mex_host.hpp"

#include <regionfuse/scatter_add.hpp>

using namespace regionfuse;
using namespace regionfuse::host;

namespace {

enum Argument : int { IN_TARGET, IN_INDICES, IN_INCREMENTVALUES };

constexpr Parameter kParameters[] = {
    {"TARGET", mxDOUBLE_CLASS}, {"INDICES", mxDOUBLE_CLASS}, {"INCREMENTVALUES", mxDOUBLE_CLASS}};

// rows x columns as 32-bit integers, as the size check compares them.
int32_t elementCount(const Call& call, int k)
{
    return static_cast<int32_t>(static_cast<uint32_t>(call.rows(k)) * static_cast<uint32_t>(call.columns(k)));
}

bool isVector(const Call& call, int k) { return call.rows(k) == 1 || call.columns(k) == 1; }

}  // namespace

void mexFunction(int nlhs, mxArray*[], int nrhs, const mxArray* prhs[])
{
    const Call call("scatterAdd", kParameters, nlhs, nrhs, prhs);
    call.requireNoOutputs();
    call.requireArgumentCount();
    const int32_t count = elementCount(call, IN_INDICES);
    if (count != elementCount(call, IN_INCREMENTVALUES)) call.refuse(Refusal::sizeMismatch);
    if (!isVector(call, IN_INDICES)) call.refuse(Refusal::indicesNotVector);
    if (!isVector(call, IN_INCREMENTVALUES)) call.refuse(Refusal::incrementValuesNotVector);
    call.requireClasses();
    call.requireDense(IN_TARGET);
    call.requireDenseAndCountable(IN_INDICES);
    call.requireDenseAndCountable(IN_INCREMENTVALUES);
    for (int k = IN_TARGET; k <= IN_INCREMENTVALUES; ++k) call.requireReal(k);

    double* target = mxGetPr(call[IN_TARGET]);
    const double* indices = mxGetPr(call[IN_INDICES]);
    const double* values = mxGetPr(call[IN_INCREMENTVALUES]);
    const size_t targetCount = mxGetNumberOfElements(call[IN_TARGET]);

    call.raiseIfFailed(scatterAdd(target, targetCount, indices, values, count));
}
