// plainScatterAdd(TARGET, INDICES, INCREMENTVALUES): the accumulation loop
// written the straightforward way, for the benchmark only. No prefetch and no
// validation: the benchmark's positions are valid.
#include <cstddef>
#include <cstdint>

#include "mex.h"

void mexFunction(int, mxArray*[], int nrhs, const mxArray* prhs[])
{
    if (nrhs < 3) mexErrMsgTxt("Wrong number of input arguments !");
    const int32_t n = static_cast<int32_t>(mxGetM(prhs[1]) * mxGetN(prhs[1]));
    double* target = mxGetPr(prhs[0]);
    const double* indices = mxGetPr(prhs[1]);
    const double* values = mxGetPr(prhs[2]);
    for (int32_t k = 0; k < n; ++k) {
        const int32_t p = static_cast<int32_t>(indices[k]);
        target[p - 1] = target[p - 1] + values[k];
    }
}
