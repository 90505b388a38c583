// scoreLinks on any EDGES, NODES and HIST_COLUMNS, EDGES possibly passed as
// NODES too, with the strategy chosen or forced: no read outside NODES, no
// write but column 3, the bits of the edge order, and a refused call leaves
// EDGES bit for bit.
#include "fuzz_input.hpp"
#include <regionfuse/link_weights.hpp>

using namespace regionfuse;
using fuzz::Input;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input in(data, size);
    const bool shared = in.count(3) == 0;
    // Now and then NODES wide enough for runs at the 400-bin limit.
    const bool wide = in.count(3) == 0;
    int32_t R = in.count(wide ? 3 : 16);
    int32_t C = wide ? 395 + in.count(10) : in.count(24);
    int32_t E = in.count(40);
    int32_t edgeColumns = kMinEdgeColumns + in.count(1);
    const int32_t H = in.count(6);
    if (shared) {
        if (C < kMinEdgeColumns) C = kMinEdgeColumns;
        E = R;
        edgeColumns = C;
    }
    const size_t nodeCount = static_cast<size_t>(R) * static_cast<size_t>(C);

    std::vector<double> nodes(nodeCount);
    for (double& x : nodes) x = in.flag() ? static_cast<double>(in.count(5)) : in.value();
    std::vector<double> edges = shared ? nodes : std::vector<double>(static_cast<size_t>(E) * static_cast<size_t>(edgeColumns));
    for (size_t k = 0; k < edges.size(); ++k) {
        const bool id = k < 2 * static_cast<size_t>(E);
        if (id || !shared) edges[k] = id ? in.number(R) : in.value();
    }
    std::vector<double> hist(2 * static_cast<size_t>(H));
    for (int32_t j = 0; j < H; ++j) {
        const size_t first = static_cast<size_t>(j);
        const size_t last = static_cast<size_t>(H + j);
        hist[first] = in.number(C);
        // Mostly a run of a few bins after first, sometimes any value at all.
        hist[last] = in.flag() ? std::trunc(hist[first]) + in.count(wide ? 410 : 6) - 1.0 : in.number(C);
    }
    if (shared) nodes.clear();
    const double* nodeData = shared ? edges.data() : nodes.data();

    const std::vector<double> edgesBefore = edges;
    const std::vector<double> nodesBefore = nodes;
    const std::vector<double> histBefore = hist;
    // The strategy the call chooses, or one forced, so that every strategy
    // meets these small inputs: each must give the bits of the edge order.
    const int32_t strategy = in.count(5);
    const LinkPlan plans[] = {
        {LinkOrder::edgeOrder, 1, false, 0},        {LinkOrder::histogramPasses, 1, true, 0},
        {LinkOrder::histogramPasses, 2, false, 0},  {LinkOrder::histogramPasses, 8, true, 0},
        {LinkOrder::rowBands, in.flag() ? 8 : 1, true, 1 + in.count(4)},
    };
    const Outcome o = strategy == 5 ? scoreLinks(edges.data(), E, nodeData, R, C, hist.data(), H)
                                    : scoreLinksWithPlan(plans[strategy], edges.data(), E, nodeData, R, C,
                                                         hist.data(), H);
    if (!shared && !o.failed()) {
        std::vector<double> inEdgeOrder = edgesBefore;
        FUZZ_REQUIRE(!scoreLinksInEdgeOrder(inEdgeOrder.data(), E, nodeData, R, C, hist.data(), H).failed());
        FUZZ_REQUIRE(fuzz::sameBits(edges, inEdgeOrder));
    }

    FUZZ_REQUIRE(fuzz::sameBits(hist, histBefore));
    FUZZ_REQUIRE(fuzz::sameBits(nodes, nodesBefore));
    if (o.failed()) {
        FUZZ_REQUIRE(fuzz::sameBits(edges, edgesBefore));
        FUZZ_REQUIRE(E > 0);
    } else if (!shared) {
        // Only the weights change.
        const size_t weights = 2 * static_cast<size_t>(E);
        for (size_t k = 0; k < edges.size(); ++k)
            if (k < weights || k >= weights + static_cast<size_t>(E))
                FUZZ_REQUIRE(std::memcmp(&edges[k], &edgesBefore[k], sizeof(double)) == 0);
    }
    return 0;
}
