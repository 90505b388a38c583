// limit = machineLimits(WHAT, SIZE): this machine's limits for the benchmark,
// measured when called.
//   'update', N   ns per random read-modify-write of a double over N doubles
//   'load', B     ns per independent random load over B bytes
//   'read'        GB/s of sequential reads
//   'divide', L   ns per double divided, L lanes at a time (1, 2, 4 or 8)
//   'lanes'       the widest lanes this processor runs
#include <cstring>

#include "mex.h"

#include "machine_limits.hpp"

using namespace regionfuse;

void mexFunction(int, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    char what[16] = {};
    if (nrhs < 1 || mxGetString(prhs[0], what, sizeof what) != 0) mexErrMsgTxt("machineLimits(WHAT, SIZE) !");
    const double size = nrhs > 1 ? mxGetScalar(prhs[1]) : 0.0;
    double limit = 0.0;
    if (std::strcmp(what, "update") == 0) limit = bench::randomUpdateNs(static_cast<size_t>(size));
    else if (std::strcmp(what, "load") == 0) limit = bench::randomLoadNs(static_cast<size_t>(size));
    else if (std::strcmp(what, "read") == 0) limit = bench::sequentialReadGBs();
    else if (std::strcmp(what, "divide") == 0) limit = bench::divisionNs(static_cast<int32_t>(size));
    else if (std::strcmp(what, "lanes") == 0) limit = widestLanes();
    else mexErrMsgTxt("machineLimits: WHAT is update, load, read, divide or lanes !");
    plhs[0] = mxCreateDoubleScalar(limit);
}
