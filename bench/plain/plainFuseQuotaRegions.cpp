// plainFuseQuotaRegions(EDGES, NODES, NODESPARENTS, MAX_MERGES, MIN_NODES),
// written the straightforward way for the benchmark only.
#include "plain_region_graph.hpp"

namespace {

struct Quota {
    double quota;
    bool stop() const { return 1.0 > quota; }
    bool accept(const plain::Graph&, int32_t, int32_t, int32_t) const { return true; }
    void united() { quota = quota - 1.0; }
};

}  // namespace

void mexFunction(int, mxArray*[], int nrhs, const mxArray* prhs[])
{
    if (nrhs < 5) mexErrMsgTxt("Wrong number of input arguments !");
    const plain::Graph g = plain::graphOf(prhs);
    Quota rule{mxGetPr(prhs[3])[0]};
    plain::mergeScan(g, mxGetPr(prhs[4])[0], rule);
}
