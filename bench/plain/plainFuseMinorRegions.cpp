// plainFuseMinorRegions(EDGES, NODES, NODESPARENTS, MIN_MEAN_SIZE, MIN_SPAN1,
// MIN_SPAN2, MIN_DURATION, MIN_NODES), written the straightforward way for the
// benchmark only.
#include "plain_region_graph.hpp"

namespace {

struct Minor {
    double minMeanSize;
    double minSpan1;
    double minSpan2;
    double minDuration;

    bool stop() const { return false; }
    bool accept(const plain::Graph& g, int32_t a, int32_t b, int32_t) const
    {
        const double durationA = (g.node(a, 8) + 1.0) - g.node(a, 7);
        const double durationB = (g.node(b, 8) + 1.0) - g.node(b, 7);
        // Regions disjoint in time are judged by duration alone: 1 to 3 and 5 to 9 last 3 and 5,
        // so a minimum of 4 accepts them.
        if (g.node(b, 7) > g.node(a, 8) || g.node(a, 7) > g.node(b, 8))
            return minDuration > durationA || minDuration > durationB;
        // With overlap, one measure below its minimum in either region is enough, and duration
        // only serves to divide the size. Spans are inclusive: 4 to 6 measures 3.
        return minMeanSize > g.node(a, 1) / durationA || minMeanSize > g.node(b, 1) / durationB ||
               minSpan1 > (g.node(a, 10) + 1.0) - g.node(a, 9) || minSpan1 > (g.node(b, 10) + 1.0) - g.node(b, 9) ||
               minSpan2 > (g.node(a, 12) + 1.0) - g.node(a, 11) || minSpan2 > (g.node(b, 12) + 1.0) - g.node(b, 11);
    }
    void united() {}
};

}  // namespace

void mexFunction(int, mxArray*[], int nrhs, const mxArray* prhs[])
{
    if (nrhs < 8) mexErrMsgTxt("Wrong number of input arguments !");
    const plain::Graph g = plain::graphOf(prhs);
    Minor rule{mxGetPr(prhs[3])[0], mxGetPr(prhs[4])[0], mxGetPr(prhs[5])[0], mxGetPr(prhs[6])[0]};
    // An inclusive span with its maximum not below its minimum is at least 1, which no threshold
    // up to 1 exceeds. Returning here also leaves the edge ids and parent links as they were.
    if (rule.minMeanSize <= 1.0 && rule.minSpan1 <= 1.0 && rule.minSpan2 <= 1.0 && rule.minDuration <= 1.0) return;
    plain::mergeScan(g, mxGetPr(prhs[7])[0], rule);
}
