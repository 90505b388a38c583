// scoreLinks on any EDGES, NODES and HIST_COLUMNS, separate or placed in one
// block of memory, apart, side by side or overlapping, with the strategy
// chosen or forced: column 3 of EDGES over NODES or HIST_COLUMNS is refused
// and only that, no read outside NODES, no write but column 3, the bits of
// the edge order, and a refused call leaves every array bit for bit.
#include <algorithm>

#include "fuzz_input.hpp"
#include <regionfuse/link_weights.hpp>

using namespace regionfuse;
using fuzz::Input;

namespace {

bool meet(size_t a, size_t n, size_t b, size_t m) { return n > 0 && m > 0 && a < b + m && b < a + n; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input in(data, size);
    const bool oneBlock = in.count(2) == 0;
    // Now and then NODES wide enough for runs at the 400-bin limit.
    const bool wide = in.count(3) == 0;
    const int32_t R = in.count(wide ? 3 : 16);
    const int32_t C = wide ? 395 + in.count(10) : in.count(24);
    const int32_t E = in.count(40);
    const int32_t edgeColumns = kMinEdgeColumns + in.count(1);
    const int32_t H = in.count(6);
    const size_t nodeCount = static_cast<size_t>(R) * static_cast<size_t>(C);
    const size_t edgeCount = static_cast<size_t>(E) * static_cast<size_t>(edgeColumns);
    const size_t histCount = 2 * static_cast<size_t>(H);

    std::vector<double> nodes(nodeCount);
    for (double& x : nodes) x = in.flag() ? static_cast<double>(in.count(5)) : in.value();
    std::vector<double> edges(edgeCount);
    for (size_t k = 0; k < edges.size(); ++k) edges[k] = k < 2 * static_cast<size_t>(E) ? in.number(R) : in.value();
    std::vector<double> hist(histCount);
    for (int32_t j = 0; j < H; ++j) {
        const size_t first = static_cast<size_t>(j);
        const size_t last = static_cast<size_t>(H + j);
        hist[first] = in.number(C);
        // Mostly a run of a few bins after first, sometimes any value at all.
        hist[last] = in.flag() ? std::trunc(hist[first]) + in.count(wide ? 410 : 6) - 1.0 : in.number(C);
    }

    // One block: each array starts anywhere up to the total length, copied in
    // order, a later one over an earlier one, as slices of one array are.
    size_t atEdges = 0, atNodes = 0, atHist = 0;
    std::vector<double> block;
    if (oneBlock) {
        const int32_t total = static_cast<int32_t>(edgeCount + nodeCount + histCount);
        atEdges = static_cast<size_t>(in.count(total));
        atNodes = static_cast<size_t>(in.count(total));
        atHist = static_cast<size_t>(in.count(total));
        block.assign(std::max({atEdges + edgeCount, atNodes + nodeCount, atHist + histCount}), 0.0);
        std::copy(edges.begin(), edges.end(), block.begin() + static_cast<ptrdiff_t>(atEdges));
        std::copy(nodes.begin(), nodes.end(), block.begin() + static_cast<ptrdiff_t>(atNodes));
        std::copy(hist.begin(), hist.end(), block.begin() + static_cast<ptrdiff_t>(atHist));
        edges.clear();
        nodes.clear();
        hist.clear();
    }
    double* edgeData = oneBlock ? block.data() + atEdges : edges.data();
    const double* nodeData = oneBlock ? block.data() + atNodes : nodes.data();
    const double* histData = oneBlock ? block.data() + atHist : hist.data();
    const size_t weights = 2 * static_cast<size_t>(E);
    const bool refusedShared = oneBlock && (meet(atEdges + weights, static_cast<size_t>(E), atNodes, nodeCount) ||
                                            meet(atEdges + weights, static_cast<size_t>(E), atHist, histCount));

    const std::vector<double> edgesBefore(edgeData, edgeData + edgeCount);
    const std::vector<double> nodesBefore(nodeData, nodeData + nodeCount);
    const std::vector<double> histBefore(histData, histData + histCount);
    const std::vector<double> blockBefore = block;
    // The strategy the call chooses, or one forced, so that every strategy
    // meets these small inputs: each must give the bits of the edge order.
    const int32_t strategy = in.count(5);
    const LinkPlan plans[] = {
        {LinkOrder::edgeOrder, 1, false, 0},        {LinkOrder::histogramPasses, 1, true, 0},
        {LinkOrder::histogramPasses, 2, false, 0},  {LinkOrder::histogramPasses, 8, true, 0},
        {LinkOrder::rowBands, in.flag() ? 8 : 1, true, 1 + in.count(4)},
    };
    const Outcome o = strategy == 5 ? scoreLinks(edgeData, E, nodeData, R, C, histData, H)
                                    : scoreLinksWithPlan(plans[strategy], edgeData, E, nodeData, R, C, histData, H);
    FUZZ_REQUIRE((o.status == Status::sharedMemory) == refusedShared);
    const std::vector<double> edgesAfter(edgeData, edgeData + edgeCount);

    if (o.failed()) {
        FUZZ_REQUIRE(fuzz::sameBits(edgesAfter, edgesBefore));
        FUZZ_REQUIRE(fuzz::sameBits(block, blockBefore));
        FUZZ_REQUIRE(E > 0);
    } else {
        // The bits of the edge order on copies of what is read: nothing read
        // was written.
        std::vector<double> inEdgeOrder = edgesBefore;
        FUZZ_REQUIRE(!scoreLinksInEdgeOrder(inEdgeOrder.data(), E, nodesBefore.data(), R, C, histBefore.data(), H)
                          .failed());
        FUZZ_REQUIRE(fuzz::sameBits(edgesAfter, inEdgeOrder));
        // Only the weights change, and NODES and HIST_COLUMNS stay.
        for (size_t k = 0; k < edgeCount; ++k)
            if (k < weights || k >= weights + static_cast<size_t>(E))
                FUZZ_REQUIRE(std::memcmp(&edgesAfter[k], &edgesBefore[k], sizeof(double)) == 0);
        FUZZ_REQUIRE(fuzz::sameBits(std::vector<double>(nodeData, nodeData + nodeCount), nodesBefore));
        FUZZ_REQUIRE(fuzz::sameBits(std::vector<double>(histData, histData + histCount), histBefore));
    }
    return 0;
}
