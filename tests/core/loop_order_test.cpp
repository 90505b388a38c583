// The fast loops against the order they must keep: the histogram passes of
// scoreLinks against the edge order, and the in-order fallback when arrays
// share memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <cstdio>
#include <random>
#include <string>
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
// may be shared between EDGES and NODES. The product and the half distance
// pass through volatile doubles, so that even a build that fuses multiplies
// and adds cannot fuse them here: a path that fuses 1 - P * f then differs.
void weightsInWrittenOrder(double* edges, int32_t E, const double* nodes, int32_t R, const double* hist, int32_t H)
{
    double x[kMaxHistBins];
    double y[kMaxHistBins];
    for (int32_t i = 0; i < E; ++i) {
        const int32_t a = static_cast<int32_t>(edges[i]) - 1;
        const int32_t b = static_cast<int32_t>(edges[E + i]) - 1;
        volatile double P = 1.0;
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
            const volatile double half = S * 0.5;
            P = P * (1.0 - half);
        }
        edges[2 * static_cast<ptrdiff_t>(E) + i] = 1.0 - P;
    }
}

// Bins of full precision over many magnitudes, so that a regrouped sum or a
// fused product shows in the last bits, with zeros, NaN and negative bins
// mixed in, so that sums of 0, NaN factors and factors of exactly 1 occur too;
// and now and then a node with mostly empty bins, as a count histogram has.
std::vector<double> drawNodes(std::mt19937& rng, int32_t R, int32_t C)
{
    std::vector<double> nodes(static_cast<size_t>(R) * C);
    std::uniform_real_distribution<double> bin(0.0, 1.0);
    std::uniform_int_distribution<int> odd(0, 40);
    std::uniform_int_distribution<int> scale(-20, 20);
    for (double& v : nodes) {
        const int pick = odd(rng);
        v = pick == 0 ? kNaN : pick == 1 ? -0.5 : pick < 5 ? 0.0 : pick < 12 ? std::ldexp(bin(rng), scale(rng)) : bin(rng);
    }
    for (int32_t r = 0; r < R; r += 3)
        for (int32_t c = 0; c < C; ++c)
            if (c % 5 != 0) nodes[static_cast<size_t>(c) * R + r] = 0.0;
    return nodes;
}

std::vector<double> drawEdges(std::mt19937& rng, int32_t E, int32_t R)
{
    std::vector<double> edges(3 * static_cast<size_t>(E), -7.0);
    std::uniform_int_distribution<int> node(1, R);
    for (int32_t i = 0; i < 2 * E; ++i) edges[i] = node(rng);
    for (int32_t i = 0; i < E; i += 10) edges[E + i] = edges[i];  // self-loops
    edges[0] = 1.9;                                               // fractional, and the extreme rows
    edges[E] = R + 0.5;
    return edges;
}

std::string describe(const LinkPlan& plan)
{
    const char* orders[] = {"edge order", "histogram passes", "row bands"};
    return std::string(orders[static_cast<int>(plan.order)]) + ", " + std::to_string(plan.lanes) + " lanes, " +
           (plan.prefetching ? "prefetching" : "no prefetch") + ", " + std::to_string(plan.bandsPerSide) +
           " bands a side";
}

// Every strategy, forced on small inputs, against the loop as written: the
// edge order, the histogram passes at each lane width with and without
// prefetch, and the row bands with one chain, a few and many. Runs long
// enough that only narrower lanes fit the buffers (400, 200, 100 and 50
// bins), runs of no bins and below that, repeated and overlapping runs; edge
// counts that leave a remainder at every width; few rows, so that successive
// edges join rows near each other, and many, so that they lie far apart.
TEST(ScoreLinksOrder, EveryPlanGivesTheBitsOfTheWrittenOrder)
{
    std::mt19937 rng(7);
    const int32_t C = 400;
    const std::vector<std::vector<double>> tables = {
        {},
        {1, 12},
        {1, 5, 4, 9},
        {3, 7, 7, 2, 9, 6},
        {1, 4, 2, 6, 12, 9},
        {1, 1, 2, 3, 12, 1, 1, 4, 12, 12},
        {1, 17, 33, 16, 32, 48},
        {1, 101, 50, 100, 150, 99},
        {1, 5, 150, 1, 9, 3, 200, 204, 349, 200, 8, 12},
        {2, 1, 385, 384},
        {1, 7, 400, 2},
    };
    std::vector<LinkPlan> plans = {{LinkOrder::edgeOrder, 1, false, 0}};
    for (const int32_t lanes : {1, 2, 4, 8})
        for (const bool prefetching : {false, true}) plans.push_back({LinkOrder::histogramPasses, lanes, prefetching, 0});
    for (const int32_t lanes : {1, 2, 8})
        for (const int32_t perSide : {1, 3, 100}) plans.push_back({LinkOrder::rowBands, lanes, true, perSide});

    std::printf("lanes this processor runs: up to %d\n", static_cast<int>(widestLanes()));
    for (const int32_t R : {9, 3000}) {
        const std::vector<double> nodes = drawNodes(rng, R, C);
        for (const int32_t E : {1, 7, 203}) {
            const std::vector<double> edges = drawEdges(rng, E, R);
            for (const std::vector<double>& hist : tables) {
                const int32_t H = static_cast<int32_t>(hist.size() / 2);
                std::vector<double> want = edges;
                weightsInWrittenOrder(want.data(), E, nodes.data(), R, hist.data(), H);
                for (const LinkPlan& plan : plans) {
                    std::vector<double> got = edges;
                    ASSERT_FALSE(scoreLinksWithPlan(plan, got.data(), E, nodes.data(), R, C, hist.data(), H).failed());
                    EXPECT_TRUE(sameBits(got, want)) << describe(plan) << "; " << R << " rows, " << E << " edges, "
                                                     << H << " histograms";
                }
                std::vector<double> chosen = edges;
                ASSERT_FALSE(scoreLinks(chosen.data(), E, nodes.data(), R, C, hist.data(), H).failed());
                EXPECT_TRUE(sameBits(chosen, want)) << R << " rows, " << E << " edges, " << H << " histograms";
            }
        }
    }
}

// The choice: bands only for edges that join rows far apart, where a pass
// would span far more than the caches, with enough edges per pair of bands and reads per page;
// else the histogram passes, at the widest lanes, prefetching only for
// scattered edges: not for a grid, nor for a list sorted by its first ids.
TEST(ScoreLinksOrder, ChoosesBandsOnlyWhereTheyPay)
{
    std::mt19937 rng(5);
    const CacheSizes caches{int64_t{1} << 20};
    struct Case {
        int32_t R;
        int32_t E;
        std::vector<double> hist;  // {first..., last...}
        int grid;  // 0: random ids, 1: neighbours on a grid, 2: sorted by the first id
        LinkOrder order;
    };
    const std::vector<Case> cases = {
        {30000, 20000, {1, 5, 150, 1, 9, 3, 200, 204, 349, 200, 8, 12}, 0, LinkOrder::rowBands},
        {30000, 20000, {2, 1, 385, 384}, 0, LinkOrder::rowBands},
        {30000, 2000, {1, 7, 400, 2}, 0, LinkOrder::histogramPasses},  // too few edges for 8 bands a side
        {30000, 20000, {1, 9, 20, 12}, 0, LinkOrder::histogramPasses},   // a pass within the caches
        {30000, 20000, {}, 0, LinkOrder::histogramPasses},
        {30000, 20000, {1, 5, 150, 1, 9, 3, 200, 204, 349, 200, 8, 12}, 1, LinkOrder::histogramPasses},
        {30000, 20000, {1, 5, 150, 1, 9, 3, 200, 204, 349, 200, 8, 12}, 2, LinkOrder::histogramPasses},
        {300000, 20000, {1, 16}, 0, LinkOrder::histogramPasses},  // too few reads per page
    };
    for (const Case& c : cases) {
        std::vector<double> edges = drawEdges(rng, c.E, c.R);
        if (c.grid == 1)
            for (int32_t i = 0; i < c.E; ++i) {
                edges[i] = 1 + i / 4 % (c.R - 1);
                edges[c.E + i] = edges[i] + 1;
            }
        if (c.grid == 2) std::sort(edges.begin(), edges.begin() + c.E);  // the second ids stay scattered
        const int32_t H = static_cast<int32_t>(c.hist.size() / 2);
        HistogramTable table;
        ASSERT_FALSE(HistogramTable::check(c.hist.data(), H, 400, table).failed());
        const LinkPlan plan = chooseLinkPlan(edges.data(), c.E, c.R, table, caches, 4);
        EXPECT_EQ(plan.order, c.order) << c.R << " rows, " << H << " histograms, grid " << c.grid;
        if (plan.order == LinkOrder::histogramPasses) {
            EXPECT_EQ(plan.lanes, 4);
            EXPECT_EQ(plan.prefetching, c.grid == 0);
        }
    }
}

// Every row falls in a band of its own side's count, the bands in the order
// of the rows, for row counts that do not divide and for the largest count.
TEST(ScoreLinksOrder, RowBandsCoverEveryRowInOrder)
{
    for (const int32_t R : {1, 8, 9, 1000, 3001, 200000, 2147483647}) {
        const RowBands bands = rowBandsFor(R, 2147483647);
        ASSERT_GE(bands.perSide, 1) << R;
        ASSERT_LE(bands.perSide, R < 100 ? R : 100) << R;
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

// Column 3 of EDGES is written: where it overlaps NODES or HIST_COLUMNS a
// stored weight would change what later edges read, so the call is refused,
// naming the two, before anything is written. The id columns are only read
// and may share memory with NODES.
TEST(ScoreLinksOrder, WeightsOverWhatIsReadAreRefused)
{
    std::mt19937 rng(11);
    const int32_t R = 12;
    const int32_t C = 6;
    std::vector<double> shared = drawNodes(rng, R, C);
    std::uniform_int_distribution<int> node(1, R);
    for (int32_t i = 0; i < 2 * R; ++i) shared[i] = node(rng);
    const std::vector<double> before = shared;
    std::vector<double> hist = {3, 2, 3, 6, 4, 5};  // runs 3..6, 2..4, 3..5

    Outcome o = scoreLinks(shared.data(), R, shared.data(), R, C, hist.data(), 3);
    EXPECT_EQ(o.status, Status::sharedMemory);
    EXPECT_EQ(o.row, static_cast<int32_t>(ArgumentRole::edges));
    EXPECT_EQ(o.column, static_cast<int32_t>(ArgumentRole::nodes));
    EXPECT_TRUE(sameBits(shared, before));

    // HIST_COLUMNS as the first two weights: a row [1 3].
    const std::vector<double> nodes = drawNodes(rng, 3, C);
    std::vector<double> block = {1, 2, 3, 1, 2, 3, 1, 3, 0};  // ids of three edges, then their weights
    const std::vector<double> blockBefore = block;
    o = scoreLinks(block.data(), 3, nodes.data(), 3, C, block.data() + 6, 1);
    EXPECT_EQ(o.status, Status::sharedMemory);
    EXPECT_EQ(o.column, static_cast<int32_t>(ArgumentRole::histColumns));
    EXPECT_TRUE(sameBits(block, blockBefore));

    // NODES as the two id columns, R x 2, one histogram over both: the
    // weights are those of a copy of NODES.
    std::vector<double> idsAsNodes(3 * static_cast<size_t>(R), 0.0);
    for (int32_t i = 0; i < 2 * R; ++i) idsAsNodes[i] = node(rng);
    const std::vector<double> nodesCopy(idsAsNodes.begin(), idsAsNodes.begin() + 2 * R);
    const std::vector<double> run = {1, 2};
    std::vector<double> want = idsAsNodes;
    weightsInWrittenOrder(want.data(), R, nodesCopy.data(), R, run.data(), 1);
    ASSERT_FALSE(scoreLinks(idsAsNodes.data(), R, idsAsNodes.data(), R, 2, run.data(), 1).failed());
    EXPECT_TRUE(sameBits(idsAsNodes, want));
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

// The NaN test of the compared columns, blocks and lanes against the plain
// test: a NaN of either sign or payload at every place of a lane and of a
// block's tail is found first, the infinities and zeros are not NaN.
TEST(MergeScanOrder, BlockNaNTestAgreesWithThePlainTest)
{
    const double inf = std::numeric_limits<double>::infinity();
    uint64_t payloadBits = 0x7ff0000000000001u;  // a signalling NaN
    double payload;
    std::memcpy(&payload, &payloadBits, sizeof payload);
    for (const double v : {kNaN, -kNaN, payload, inf, -inf, 0.0, -0.0, 1e300}) {
        for (const int32_t at : {0, 1, 2, 3, 4, 511, 512, 513, 700, 1023, 1026}) {
            std::vector<double> values(1027, 1.0);
            values[static_cast<size_t>(at)] = v;
            if (v != v) values[1026] = kNaN;  // a later NaN must not hide the first
            EXPECT_EQ(firstNaN(values.data(), 1027), v == v ? -1 : at) << v << " at " << at;
            EXPECT_EQ(firstNaN(values.data(), at + 1), v == v ? -1 : at) << v << " at " << at;
        }
    }
    EXPECT_EQ(firstNaN(nullptr, 0), -1);
}

}  // namespace
}  // namespace regionfuse
