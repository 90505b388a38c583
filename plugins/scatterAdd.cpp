// scatterAdd(TARGET, INDICES, INCREMENTVALUES)
// TARGET(INDICES(k)) += INCREMENTVALUES(k) for every k, in order, in place.
#include "mex_host.hpp"

#include <regionfuse/scatter_add.hpp>

using namespace regionfuse;

namespace {

// rows x columns as 32-bit integers, as the size check compares them.
int32_t elementCount(const mxArray* a)
{
    return static_cast<int32_t>(static_cast<uint32_t>(host::rowsOf(a)) * static_cast<uint32_t>(host::columnsOf(a)));
}

bool isVector(const mxArray* a) { return host::rowsOf(a) == 1 || host::columnsOf(a) == 1; }

}  // namespace

void mexFunction(int, mxArray*[], int nrhs, const mxArray* prhs[])
{
    static const mxClassID classes[] = {mxDOUBLE_CLASS, mxDOUBLE_CLASS, mxDOUBLE_CLASS};
    host::requireArgumentCount(nrhs, 3);
    const int32_t count = elementCount(prhs[1]);
    if (count != elementCount(prhs[2])) host::raise("INDICES and INCREMENTVALUES must be of the same size !");
    if (!isVector(prhs[1])) host::raise("INDICES must be a vector (1xN or Nx1) !");
    if (!isVector(prhs[2])) host::raise("INCREMENTVALUES must be a vector (1xN or Nx1) !");
    host::requireClasses(prhs, classes, 3);
    host::requireDense(prhs[0], "TARGET");
    host::requireDenseAndCountable(prhs[1], "INDICES");
    host::requireDenseAndCountable(prhs[2], "INCREMENTVALUES");
    host::requireReal(prhs[0], "TARGET");

    double* target = mxGetPr(prhs[0]);
    const double* indices = mxGetPr(prhs[1]);
    const double* values = mxGetPr(prhs[2]);
    const size_t targetCount = mxGetNumberOfElements(prhs[0]);

    host::raiseIfFailed(scatterAdd(target, targetCount, indices, values, count),
                        host::Bounds{0, 0, addressablePositions(targetCount)});
}
