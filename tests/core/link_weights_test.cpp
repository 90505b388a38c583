/*
 * Checks two array routines on small hand-made inputs: one weights each edge by how far the
 * histograms of its two nodes differ, the other adds values at listed 1-based positions. For the
 * weights, readable row lists become column-major arrays, the call overwrites the third edge
 * column in place, and the tests read the result back from there, mostly comparing bits. For the
 * additions, the inputs are chosen so that a changed order of steps, or indices read ahead of
 * time, would give other numbers. Both parts also pin what the arrays hold after a refusal.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "graph_fixture.hpp"
#include <regionfuse/link_weights.hpp>
#include <regionfuse/scatter_add.hpp>

namespace regionfuse {
namespace {

using testing::sameBits;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// NODES rows hold one histogram per node from column 1 on; `hist` rows are
// {first, last} pairs, `edges` rows {a, b, old weight}.
struct WeightCase {
    int32_t nodeRows;
    int32_t nodeColumns;
    std::vector<double> nodes;  // column-major
    std::vector<double> hist;   // column-major, H x 2
    std::vector<double> edges;  // column-major, E x 3

    static WeightCase rows(std::vector<std::vector<double>> nodeRowsIn, std::vector<std::pair<double, double>> runs,
                           std::vector<std::pair<double, double>> ids)
    {
        WeightCase w;
        w.nodeRows = static_cast<int32_t>(nodeRowsIn.size());
        // The first row fixes the column count, so there must be at least one row and no later row
        // may be shorter.
        w.nodeColumns = static_cast<int32_t>(nodeRowsIn[0].size());
        w.nodes.assign(static_cast<size_t>(w.nodeRows) * w.nodeColumns, 0.0);
        for (int32_t r = 0; r < w.nodeRows; ++r)
            for (int32_t c = 0; c < w.nodeColumns; ++c) w.nodes[static_cast<size_t>(c) * w.nodeRows + r] = nodeRowsIn[r][c];
        // Two passes over the pairs put the first bins before the last bins, as a column-major H x
        // 2 array needs: runs {1, 2}, {3, 4} become 1, 3, 2, 4.
        for (auto [first, last] : runs) w.hist.push_back(first);
        for (auto [first, last] : runs) w.hist.push_back(last);
        for (auto [a, b] : ids) w.edges.push_back(a);
        for (auto [a, b] : ids) w.edges.push_back(b);
        for (size_t i = 0; i < ids.size(); ++i) w.edges.push_back(-7.0);  // former weight, never read
        return w;
    }
    int32_t E() const { return static_cast<int32_t>(edges.size() / 3); }
    int32_t H() const { return static_cast<int32_t>(hist.size() / 2); }
    Outcome run() { return scoreLinks(edges.data(), E(), nodes.data(), nodeRows, nodeColumns, hist.data(), H()); }
    // The weights follow the two id columns, so they start at 2 * E; before run() this returns the
    // filler -7.
    double weight(int32_t i) const { return edges[2 * static_cast<size_t>(E()) + i]; }
};

TEST(ScoreLinks, WorkedExamples)
{
    struct Case {
        const char* what;
        std::vector<std::vector<double>> nodes;
        std::vector<std::pair<double, double>> runs;
        double weight;
    };
    // Each histogram is scaled to sum 1, and its distance is half the sum of (p - q)^2 / (p + q).
    // For {1, 3} against {3, 1} that is (0.25 + 0.25) / 2 = 0.25; two such histograms give 1 -
    // 0.75 * 0.75 = 0.4375. A distance of 1 makes the product 0, so the second histogram no longer
    // matters. Bins where p + q is 0 or NaN add nothing.
    for (const Case& c : std::vector<Case>{
             {"one histogram", {{1, 3}, {3, 1}}, {{1, 2}}, 0.25},
             {"two histograms", {{1, 3, 1, 3}, {3, 1, 3, 1}}, {{1, 2}, {3, 4}}, 0.4375},
             {"disjoint bins", {{1, 0, 5, 5}, {0, 1, 1, 9}}, {{1, 2}, {3, 4}}, 1.0},
             {"no histograms", {{1, 3}, {3, 1}}, {}, 0.0},
             {"empty and negative runs", {{1, 3}, {3, 1}}, {{2, 1}, {2, -5}}, 0.0},
             {"bins 0 in both", {{1, 0, 3}, {3, 0, 1}}, {{1, 3}}, 0.25},
             {"all-zero histogram", {{0, 0}, {3, 1}}, {{1, 2}}, 0.0},
             {"NaN bin", {{kNaN, 1}, {3, 1}}, {{1, 2}}, 0.0},
             {"fractional run bounds", {{1, 3}, {3, 1}}, {{1.9, 2.99}}, 0.25},
         }) {
        WeightCase w = WeightCase::rows(c.nodes, c.runs, {{1, 2}});
        ASSERT_FALSE(w.run().failed()) << c.what;
        EXPECT_TRUE(sameBits(w.weight(0), c.weight)) << c.what << ": " << w.weight(0);
    }
}

TEST(ScoreLinks, SwappedIdsAndSelfLoopsAndFractionalIds)
{
    // Ids are truncated, so {2.5, 2.5} is a self-loop on node 2 and {1.99, 2.01} is the pair {1,
    // 2}.
    WeightCase w = WeightCase::rows({{0.1, 0.7, 0.2}, {0.3, 0.3, 0.4}}, {{1, 3}, {2, 3}},
                                    {{1, 2}, {2, 1}, {2.5, 2.5}, {1.99, 2.01}});
    ASSERT_FALSE(w.run().failed());
    EXPECT_TRUE(sameBits(w.weight(0), w.weight(1)));
    EXPECT_TRUE(sameBits(w.weight(2), 0.0));
    EXPECT_TRUE(sameBits(w.weight(3), w.weight(0)));
}

TEST(ScoreLinks, BinLimitLeavesEdgesUnchanged)
{
    std::vector<double> wide(401, 1.0);
    // The limit of 400 bins holds for one run, not for the sum: 1..2 and 1..400 pass with 402 bins
    // together.
    for (auto [last, ok] : {std::pair{400.0, true}, std::pair{401.0, false}}) {
        WeightCase w = WeightCase::rows({wide, wide}, {{1, 2}, {1, last}}, {{1, 2}, {2, 1}});
        const std::vector<double> before = w.edges;
        const Outcome o = w.run();
        EXPECT_EQ(o.failed(), !ok);
        if (ok) {
            EXPECT_TRUE(sameBits(w.weight(0), 0.0));
        } else {
            EXPECT_EQ(o.status, Status::histogramsTooBig);
            EXPECT_EQ(w.edges, before);
        }
    }
    // with no edge rows nothing is looked at
    std::vector<double> nodes(2, 1.0);
    // Run 1..1000 reaches far beyond the single column of NODES, yet zero edges must still
    // succeed.
    std::vector<double> hist = {1, 1000};
    EXPECT_FALSE(scoreLinks(nullptr, 0, nodes.data(), 2, 1, hist.data(), 1).failed());
}

TEST(ScatterAdd, RepeatedPositionsAccumulateInOrder)
{
    // 1e16 + 1 + 1 rounds back each time, 1e16 + 2 does not: order shows.
    std::vector<double> target = {0, 1e16, 0};
    // All three truncate to position 2. Adding the 2 first would end at 1e16 + 4 instead of 1e16 +
    // 2.
    const double indices[] = {2, 2.9, 2};
    const double values[] = {1, 1, 2};
    ASSERT_FALSE(scatterAdd(target.data(), target.size(), indices, values, 3).failed());
    EXPECT_EQ(target[1], ((1e16 + 1) + 1) + 2);
    EXPECT_EQ(target[0], 0.0);
    EXPECT_EQ(target[2], 0.0);
}

TEST(ScatterAdd, TargetPassedAsIndicesIsReadStepByStep)
{
    // TARGET and INDICES are one array: the first addition changes the
    // second position from 1 to 2 before it is read.
    std::vector<double> shared = {2, 1, 5};
    const std::vector<double> values = {1, 10};
    ASSERT_FALSE(scatterAdd(shared.data(), 3, shared.data(), values.data(), 2).failed());
    EXPECT_EQ(shared, (std::vector<double>{2, 12, 5}));

    std::vector<double> grows = {2, 1};
    const std::vector<double> big = {5, 1};  // the second position becomes 6, beyond TARGET
    const Outcome o = scatterAdd(grows.data(), 2, grows.data(), big.data(), 2);
    EXPECT_EQ(o.status, Status::badPosition);
    // Rows count from 0, so this is the second step; the first addition is not undone.
    EXPECT_EQ(o.row, 1);
    EXPECT_EQ(grows, (std::vector<double>{2, 6}));
}

}  // namespace
}  // namespace regionfuse
