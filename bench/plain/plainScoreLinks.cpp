// plainScoreLinks(EDGES, NODES, HIST_COLUMNS): the weighting loop written the
// straightforward way, for the benchmark only. No prefetch and no validation:
// the benchmark's inputs are valid.
#include <cstddef>
#include <cstdint>

#include "mex.h"

void mexFunction(int, mxArray*[], int nrhs, const mxArray* prhs[])
{
    if (nrhs < 3) mexErrMsgTxt("Wrong number of input arguments !");
    const int32_t E = static_cast<int32_t>(mxGetM(prhs[0]));
    const int32_t R = static_cast<int32_t>(mxGetM(prhs[1]));
    const int32_t H = static_cast<int32_t>(mxGetM(prhs[2]));
    double* edges = mxGetPr(prhs[0]);
    const double* nodes = mxGetPr(prhs[1]);
    const double* hist = mxGetPr(prhs[2]);

    // Scratch for one histogram of each region, reused for every edge; the check on c comes before
    // the first write.
    double x[400];
    double y[400];
    for (int32_t i = 0; i < E; ++i) {
        const int32_t a = static_cast<int32_t>(edges[i]) - 1;
        const int32_t b = static_cast<int32_t>(edges[E + i]) - 1;
        double P = 1.0;
        for (int32_t j = 0; j < H; ++j) {
            const int32_t first = static_cast<int32_t>(hist[j]);
            const int32_t last = static_cast<int32_t>(hist[H + j]);
            // Both column numbers are one-based and inclusive: 14 to 29 gives 29 - 13 = 16 bins.
            const int32_t c = last - (first - 1);
            if (c > 400) mexErrMsgTxt("Histograms too big !");
            double sA = 0.0;
            double sB = 0.0;
            for (int32_t k = 0; k < c; ++k) {
                // NODES is stored column by column, so successive bins of a region lie R doubles
                // apart.
                const ptrdiff_t column = static_cast<ptrdiff_t>(first - 1 + k) * R;
                x[k] = nodes[column + a];
                y[k] = nodes[column + b];
                sA = sA + x[k];
                sB = sB + y[k];
            }
            // A second pass, since the division needs the complete sums. An all-zero histogram
            // becomes NaN here.
            for (int32_t k = 0; k < c; ++k) {
                x[k] = x[k] / sA;
                y[k] = y[k] / sB;
            }
            double S = 0.0;
            for (int32_t k = 0; k < c; ++k) {
                const double t = x[k] + y[k];
                // Skips bins empty on both sides, and NaN too, as it fails the comparison: an
                // all-zero histogram thus leaves S at 0 and the factor at 1.
                if (t > 0.0) {
                    const double d = x[k] - y[k];
                    const double dd = d * d;
                    S = S + dd / t;
                }
            }
            // Equal histograms give 1, disjoint ones 0: (1, 0) against (0, 1) sums to S = 2.
            const double f = 1.0 - S * 0.5;
            P = P * f;
        }
        // The factors multiply, so a single disjoint histogram already makes the weight 1. It goes
        // straight into the third column of EDGES.
        edges[2 * static_cast<ptrdiff_t>(E) + i] = 1.0 - P;
    }
}
