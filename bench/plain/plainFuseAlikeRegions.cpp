// plainFuseAlikeRegions(EDGES, NODES, NODESPARENTS, SCALE, MIN_NODES,
// OVERLAP_ONLY), written the straightforward way for the benchmark only.
#include "plain_region_graph.hpp"

namespace {

struct Alike {
    double scale;
    bool overlapOnly;

    // This rule has no limit of its own: the scan ends at MIN_NODES or after the last edge.
    bool stop() const { return false; }
    bool accept(const plain::Graph& g, int32_t a, int32_t b, int32_t i) const
    {
        // Both time bounds are inclusive, so touching counts as overlap: 1 to 4 and 4 to 6 pass, 1
        // to 4 and 5 to 6 are refused.
        if (overlapOnly && (g.node(b, 7) > g.node(a, 8) || g.node(a, 7) > g.node(b, 8))) return false;
        const double sizeA = g.node(a, 1);
        const double sizeB = g.node(b, 1);
        const double durationA = (g.node(a, 8) - g.node(a, 7)) + 1.0;
        const double durationB = (g.node(b, 8) - g.node(b, 7)) + 1.0;
        if (sizeA == 0.0 || sizeB == 0.0 || durationA == 0.0 || durationB == 0.0) {
            mexPrintf("Edge %u (zero-based index)", static_cast<unsigned>(i));
            mexErrMsgTxt("Invalid node properties ! (zero size or duration)");
        }
        const double w = g.edges[2 * static_cast<ptrdiff_t>(g.E) + i];
        // A weight of zero or less merges whatever the sizes.
        if (0.0 >= w) return true;
        // Both regions must tolerate the weight. The slack above column 0 shrinks with the mean
        // size per time step: scale 1, size 200 and duration 4 allow 1 / 50 = 0.02.
        return w <= scale / (sizeA / durationA) + g.node(a, 0) && w <= scale / (sizeB / durationB) + g.node(b, 0);
    }
    void united() {}
};

}  // namespace

void mexFunction(int, mxArray*[], int nrhs, const mxArray* prhs[])
{
    if (nrhs < 6) mexErrMsgTxt("Wrong number of input arguments !");
    const plain::Graph g = plain::graphOf(prhs);
    Alike rule{mxGetPr(prhs[3])[0], mxGetLogicals(prhs[5])[0] != 0};
    plain::mergeScan(g, mxGetPr(prhs[4])[0], rule);
}
