// The fast loops against the order they must keep: the histogram passes of
// scoreLinks against the edge order, and the in-order fallback when arrays
// share memory.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include <regionfuse/link_weights.hpp>
#include <regionfuse/scatter_add.hpp>

namespace regionfuse {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool sameBits(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// The weighting loop as written, one edge after the other, on raw data that
// may be shared between EDGES and NODES.
void weightsInWrittenOrder(double* edges, int32_t E, const double* nodes, int32_t R, const double* hist, int32_t H)
{
    double x[kMaxHistBins];
    double y[kMaxHistBins];
    for (int32_t i = 0; i < E; ++i) {
        const int32_t a = static_cast<int32_t>(edges[i]) - 1;
        const int32_t b = static_cast<int32_t>(edges[E + i]) - 1;
        double P = 1.0;
        for (int32_t j = 0; j < H; ++j) {
            const int32_t first = static_cast<int32_t>(hist[j]);
            const int32_t c = static_cast<int32_t>(hist[H + j]) - (first - 1);
            double sA = 0.0;
            double sB = 0.0;
            for (int32_t k = 0; k < c; ++k) {
                x[k] = nodes[static_cast<ptrdiff_t>(first - 1 + k) * R + a];
                y[k] = nodes[static_cast<ptrdiff_t>(first - 1 + k) * R + b];
                sA = sA + x[k];
                sB = sB + y[k];
            }
            double S = 0.0;
            for (int32_t k = 0; k < c; ++k) {
                const double p = x[k] / sA;
                const double q = y[k] / sB;
                const double t = p + q;
                if (t > 0.0) {
                    const double d = p - q;
                    const double dd = d * d;
                    S = S + dd / t;
                }
            }
            const double half = S * 0.5;
            P = P * (1.0 - half);
        }
        edges[2 * static_cast<ptrdiff_t>(E) + i] = 1.0 - P;
    }
}

// Bins of full precision, so that the order of the products shows in the
// last bits, with zeros, NaN and negative bins mixed in, so that sums of 0,
// NaN factors and factors of exactly 1 occur too.
std::vector<double> drawNodes(std::mt19937& rng, int32_t R, int32_t C)
{
    std::vector<double> nodes(static_cast<size_t>(R) * C);
    std::uniform_real_distribution<double> bin(0.0, 1.0);
    std::uniform_int_distribution<int> odd(0, 40);
    for (double& v : nodes) {
        const int pick = odd(rng);
        v = pick == 0 ? kNaN : pick == 1 ? -0.5 : pick < 5 ? 0.0 : bin(rng);
    }
    return nodes;
}

TEST(ScoreLinksOrder, HistogramPassesGiveTheBitsOfTheEdgeOrder)
{
    std::mt19937 rng(7);
    const int32_t C = 12;
    const int32_t E = 200;
    // Each table: HIST_COLUMNS as {first..., last...}. Runs of no bins and
    // below that, a full-width run, repeated and overlapping runs, and three
    // runs of many bins, whose products show their order.
    const std::vector<std::vector<double>> tables = {
        {},
        {1, 12},
        {1, 5, 4, 9},
        {3, 7, 7, 2, 9, 6},
        {1, 4, 2, 6, 12, 9},
        {1, 1, 2, 3, 12, 1, 1, 4, 12, 12},
    };
    // Few rows, so that successive edges join rows near each other; many, so
    // that they join rows far apart and the passes prefetch.
    for (const int32_t R : {9, 3000}) {
        for (const std::vector<double>& hist : tables) {
            const int32_t H = static_cast<int32_t>(hist.size() / 2);
            const std::vector<double> nodes = drawNodes(rng, R, C);
            std::vector<double> edges(3 * static_cast<size_t>(E), -7.0);
            std::uniform_int_distribution<int> node(1, R);
            for (int32_t i = 0; i < 2 * E; ++i) edges[i] = node(rng);
            std::vector<double> inEdgeOrder = edges;

            ASSERT_FALSE(scoreLinks(edges.data(), E, nodes.data(), R, C, hist.data(), H).failed());
            ASSERT_FALSE(scoreLinksInEdgeOrder(inEdgeOrder.data(), E, nodes.data(), R, C, hist.data(), H).failed());
            EXPECT_TRUE(sameBits(edges, inEdgeOrder)) << R << " rows, " << H << " histograms";
        }
    }
}

// Enough edges, joining rows far apart, and enough bins that they are weighted
// by pairs of bands of rows and chained through column 3. The chain heads get
// the buffers past a run of 200 bins, or only what two runs of 384 bins leave,
// which still makes 8 bands a side. Runs of 400 bins leave no heads, and short
// runs read too little for bands to pay: the histogram passes take over.
TEST(ScoreLinksOrder, EdgesWeightedByRowBandsGiveTheBitsOfTheEdgeOrder)
{
    std::mt19937 rng(5);
    const int32_t R = 3000;
    const int32_t C = 400;
    const int32_t E = 20000;
    struct Case {
        std::vector<double> hist;  // {first..., last...}
        bool banded;
    };
    const std::vector<Case> cases = {
        {{1, 5, 150, 1, 9, 3, 200, 204, 349, 200, 8, 12}, true},
        {{2, 1, 385, 384}, true},
        {{1, 7, 400, 2}, false},
        {{1, 9, 5, 12}, false},
        {{}, false},
    };
    const std::vector<double> nodes = drawNodes(rng, R, C);
    std::vector<double> edges(3 * static_cast<size_t>(E), -7.0);
    std::uniform_int_distribution<int> node(1, R);
    for (int32_t i = 0; i < 2 * E; ++i) edges[i] = node(rng);
    for (int32_t i = 0; i < E; i += 10) edges[E + i] = edges[i];  // self-loops
    edges[0] = 1.9;                                               // fractional, and the extreme rows
    edges[E] = R + 0.5;
    for (const Case& c : cases) {
        const int32_t H = static_cast<int32_t>(c.hist.size() / 2);
        std::vector<double> inEdgeOrder = edges;
        ASSERT_FALSE(scoreLinksInEdgeOrder(inEdgeOrder.data(), E, nodes.data(), R, C, c.hist.data(), H).failed());

        std::vector<double> banded = edges;
        double bufferA[kMaxHistBins];
        double bufferB[kMaxHistBins];
        ASSERT_EQ(scoreLinksByRowBands(banded.data(), E, nodes.data(), R, C, c.hist.data(), H, bufferA, bufferB),
                  c.banded) << H << " histograms";
        if (c.banded) EXPECT_TRUE(sameBits(banded, inEdgeOrder)) << H << " histograms";
        else EXPECT_TRUE(sameBits(banded, edges)) << "refused the bands, yet wrote";

        std::vector<double> weighted = edges;
        ASSERT_FALSE(scoreLinks(weighted.data(), E, nodes.data(), R, C, c.hist.data(), H).failed());
        EXPECT_TRUE(sameBits(weighted, inEdgeOrder)) << H << " histograms";
    }
}

// Every row falls in a band of its own side's count, the bands in the order
// of the rows, for row counts that do not divide and for the largest count.
TEST(ScoreLinksOrder, RowBandsCoverEveryRowInOrder)
{
    for (const int32_t R : {1, 8, 9, 1000, 3001, 200000, 2147483647}) {
        const RowBands bands = rowBandsFor(R, 2147483647, 1600);
        ASSERT_GE(bands.perSide, 1) << R;
        ASSERT_LE(bands.perSide, R < 40 ? R : 40) << R;
        int32_t previous = 0;
        const int32_t step = R > 1000000 ? 997 : 1;
        for (int64_t r = 0; r < R; r += step) {
            const int32_t band = bands.of(static_cast<int32_t>(r));
            ASSERT_GE(band, previous) << R << " rows, row " << r;
            ASSERT_LT(band, bands.perSide) << R << " rows, row " << r;
            previous = band;
        }
    }
}

// One array passed as EDGES and NODES, with HIST_COLUMNS naming column 3: each
// edge must read the weights that earlier edges stored, and none of the
// running products of later histograms.
TEST(ScoreLinksOrder, EdgesPassedAsNodesReadTheWeightsStoredBefore)
{
    std::mt19937 rng(11);
    const int32_t R = 12;
    const int32_t C = 6;
    std::vector<double> shared = drawNodes(rng, R, C);
    std::uniform_int_distribution<int> node(1, R);
    for (int32_t i = 0; i < 2 * R; ++i) shared[i] = node(rng);
    for (int32_t i = 2 * R; i < 3 * R; ++i) shared[i] = i % 3;  // weights, also bins
    const std::vector<double> hist = {3, 2, 3, 6, 4, 5};      // runs 3..6, 2..4, 3..5

    std::vector<double> want = shared;
    weightsInWrittenOrder(want.data(), R, want.data(), R, hist.data(), 3);
    std::vector<double> unshared = shared;
    const std::vector<double> nodesCopy = shared;
    weightsInWrittenOrder(unshared.data(), R, nodesCopy.data(), R, hist.data(), 3);
    ASSERT_FALSE(sameBits(want, unshared)) << "the fixture must depend on the sharing";

    ASSERT_FALSE(scoreLinks(shared.data(), R, shared.data(), R, C, hist.data(), 3).failed());
    EXPECT_TRUE(sameBits(shared, want));
}

// Many more steps than the prefetch distance, onto few elements, so that
// every element takes its values in a long chain whose order shows.
TEST(ScatterAddOrder, PrefetchingLoopAddsInTheOrderOfIndices)
{
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> position(1, 40);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    for (const int32_t n : {1, kScatterPrefetchAhead, kScatterPrefetchAhead + 1, 5000}) {
        std::vector<double> indices(n);
        std::vector<double> values(n);
        for (int32_t k = 0; k < n; ++k) {
            indices[k] = position(rng) + 0.75;  // truncated toward zero
            values[k] = value(rng);
        }
        std::vector<double> target(40, 0.5);
        std::vector<double> want = target;
        for (int32_t k = 0; k < n; ++k) {
            double& element = want[static_cast<size_t>(indices[k]) - 1];
            element = element + values[k];
        }
        ASSERT_FALSE(scatterAdd(target.data(), target.size(), indices.data(), values.data(), n).failed());
        EXPECT_TRUE(sameBits(target, want)) << n << " values";
    }
}

// The branch-free count of the position check against the plain test, on the
// values at and around its bounds and on the ones no comparison orders.
TEST(ScatterAddOrder, BlockCheckAgreesWithThePositionTest)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double tiny = std::numeric_limits<double>::denorm_min();
    for (const int64_t limit : {int64_t{1}, int64_t{6}, int64_t{kInt32Max}}) {
        const double top = static_cast<double>(limit) + 1.0;
        for (const double v : {1.0, std::nextafter(1.0, 0.0), 0.0, -0.0, tiny, -1.0, 2.9, top,
                               std::nextafter(top, 0.0), std::nextafter(top, inf), inf, -inf, kNaN, -kNaN,
                               static_cast<double>(limit), 1e300}) {
            // The value alone, and at index 700 among valid positions, in the
            // second block.
            std::vector<double> indices(900, 1.0);
            indices[700] = v;
            const int32_t want = isOneBasedIndex(v, limit) ? -1 : 700;
            EXPECT_EQ(firstNonIndex(&v, 1, limit), want < 0 ? -1 : 0) << v << " of " << limit;
            EXPECT_EQ(firstNonIndex(indices.data(), 900, limit), want) << v << " of " << limit;
        }
    }
}

}  // namespace
}  // namespace regionfuse
