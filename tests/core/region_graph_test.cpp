/*
 * Tests the union-find core on small hand-built graphs: the root lookup, the union of two roots
 * and the check of ids that guards both. findRoot works on a bare parents array, while uniteRoots
 * and checkNodeIds take the view of a fixture, so a test edits nodes and parents first and calls
 * last. Ids stored in the arrays count from 1, but nodes, rows and columns passed or returned
 * count from 0; a parent of 1.0 therefore means root 0. The expectations also pin down what a
 * union or a failed call leaves alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "graph_fixture.hpp"
#include <regionfuse/merge_rules.hpp>
#include <regionfuse/region_graph.hpp>

namespace regionfuse {
namespace {

using testing::GraphFixture;
using testing::sameBits;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(FindRoot, RepointsOnlyTheStartNode)
{
    // Node 4 leads through 3 and 2 to the root 1. Afterwards entry 3 holds 1, while node 3 still
    // names 2: the nodes passed on the way are not shortened.
    double parents[] = {1, 1, 2, 3};
    EXPECT_EQ(findRoot(parents, 4, 3), 0);
    EXPECT_EQ(parents[3], 1.0);
    EXPECT_EQ(parents[2], 2.0);
    EXPECT_EQ(parents[1], 1.0);
}

TEST(FindRoot, FractionalEntriesAreTruncatedButNeverPassTheRootTest)
{
    double parents[] = {1, 1.7, 2.9};  // 1.7 names node 1, 2.9 names node 2
    // From node 3 the lookup goes to node 2 and on to node 1, whose entry is exactly its own id.
    // Node 2 keeps its 1.7, as it is not the start.
    EXPECT_EQ(findRoot(parents, 3, 2), 0);
    EXPECT_EQ(parents[2], 1.0);
    EXPECT_EQ(parents[1], 1.7);
}

TEST(FindRoot, ReportsChainsThatNeverReachARoot)
{
    double cycle[] = {2, 3, 1};
    EXPECT_EQ(findRoot(cycle, 3, 0), kNoRoot);
    EXPECT_EQ(cycle[0], 2.0);  // nothing re-pointed
    double selfButNotRoot[] = {1, 2, 3.5};  // 3.5 truncates to node 3 but 2.5 != 2
    EXPECT_EQ(findRoot(selfButNotRoot, 3, 2), kNoRoot);
}

// Unites nodes 1 and 2 along one edge of weight w, for the uniteRoots cases.
struct UnionCase {
    // Fifteen columns leave two beyond the thirteen fixed ones, so column 13 can serve as a
    // feature.
    GraphFixture f = GraphFixture::singletons(2, 15);
    // Takes zero-based roots and writes them plus one into the single edge row. Node values must
    // be set before the call; the status comes back unchecked.
    Status unite(double w = 0.5, int32_t a = 0, int32_t b = 1)
    {
        f.withEdges({{a + 1.0, b + 1.0, w}});
        return uniteRoots(a, b, 0, f.view());
    }
};

TEST(UniteRoots, EqualRanksLetTheFirstRootSurviveWithRankRaised)
{
    UnionCase u;
    ASSERT_EQ(u.unite(), Status::ok);
    EXPECT_EQ(u.f.node(0, nodecol::rank), 1.0);
    EXPECT_EQ(u.f.node(1, nodecol::rank), 0.0);
    // The survivor takes the sum of the sizes, and the absorbed root is left with 0.
    EXPECT_EQ(u.f.node(0, nodecol::size), 2.0);
    EXPECT_EQ(u.f.node(1, nodecol::size), 0.0);
    EXPECT_EQ(u.f.parents[0], 1.0);
    EXPECT_EQ(u.f.parents[1], 1.0);
    // Both id columns of the edge row are overwritten with the surviving root, here node 1.
    EXPECT_EQ(u.f.edge(0, 0), 1.0);
    EXPECT_EQ(u.f.edge(0, 1), 1.0);

    // With equal ranks the order of the arguments decides, not the lower node number: node 2
    // passed first survives.
    UnionCase swapped;
    ASSERT_EQ(swapped.unite(0.5, 1, 0), Status::ok);
    EXPECT_EQ(swapped.f.parents[0], 2.0);
    EXPECT_EQ(swapped.f.node(1, nodecol::rank), 1.0);
}

TEST(UniteRoots, HigherRankSurvivesUnchanged)
{
    UnionCase u;
    u.f.node(0, nodecol::rank) = 1;
    u.f.node(1, nodecol::rank) = 2;
    ASSERT_EQ(u.unite(), Status::ok);
    EXPECT_EQ(u.f.parents[0], 2.0);
    EXPECT_EQ(u.f.node(0, nodecol::rank), 1.0);
    // The rank rises on a tie alone, so 1 against 2 leaves 2.
    EXPECT_EQ(u.f.node(1, nodecol::rank), 2.0);
}

TEST(UniteRoots, NaNRankCountsAsATie)
{
    UnionCase u;
    // Comparisons with NaN are false in both directions, so neither rank counts as higher and the
    // first root survives with its rank raised from 0 to 1.
    u.f.node(1, nodecol::rank) = kNaN;
    ASSERT_EQ(u.unite(), Status::ok);
    EXPECT_EQ(u.f.parents[1], 1.0);
    EXPECT_EQ(u.f.node(0, nodecol::rank), 1.0);
}

TEST(UniteRoots, MaxWeightIsTheGreatestOfBothAndTheEdge)
{
    // An edge of 0.3 lies below the greater node value 0.5, which stays; an edge of 0.7 exceeds
    // both and replaces it.
    for (auto [w, want] : {std::pair{0.3, 0.5}, std::pair{0.7, 0.7}}) {
        UnionCase u;
        u.f.node(0, nodecol::maxWeight) = 0.2;
        u.f.node(1, nodecol::maxWeight) = 0.5;
        ASSERT_EQ(u.unite(w), Status::ok);
        EXPECT_EQ(u.f.node(0, nodecol::maxWeight), want) << "w = " << w;
    }
}

TEST(UniteRoots, MinAndMaxRulesGiveTiesAndNaNToTheAbsorbedRoot)
{
    UnionCase u;
    u.f.node(0, nodecol::timeMin) = 5;   // tie: absorbed value
    u.f.node(1, nodecol::timeMin) = 5;
    u.f.node(0, nodecol::timeMax) = 9;   // survivor strictly greater: kept
    u.f.node(1, nodecol::timeMax) = 7;
    u.f.node(0, nodecol::span1Min) = 2;  // survivor strictly smaller: kept
    u.f.node(1, nodecol::span1Min) = 4;
    u.f.node(0, nodecol::span1Max) = kNaN;  // NaN: absorbed value
    u.f.node(1, nodecol::span1Max) = 3;
    u.f.node(0, nodecol::attrMax) = 1;
    u.f.node(1, nodecol::attrMax) = kNaN;
    u.f.node(0, 5) = 11;  // carried-along columns are never touched
    u.f.node(1, 5) = 12;
    ASSERT_EQ(u.unite(), Status::ok);
    EXPECT_EQ(u.f.node(0, nodecol::timeMin), 5.0);
    EXPECT_EQ(u.f.node(0, nodecol::timeMax), 9.0);
    EXPECT_EQ(u.f.node(0, nodecol::span1Min), 2.0);
    EXPECT_EQ(u.f.node(0, nodecol::span1Max), 3.0);
    // 1 > NaN is false, so the survivor's 1 gives way to the absorbed NaN.
    EXPECT_TRUE(std::isnan(u.f.node(0, nodecol::attrMax)));
    EXPECT_EQ(u.f.node(0, 5), 11.0);
    EXPECT_EQ(u.f.node(1, 5), 12.0);
}

TEST(UniteRoots, FeaturesBecomeSizeWeightedMeans)
{
    UnionCase u;
    u.f.node(0, nodecol::size) = 3;
    u.f.node(0, 13) = 2;
    u.f.node(1, nodecol::size) = 1;
    u.f.node(1, 13) = 6;
    ASSERT_EQ(u.unite(), Status::ok);
    EXPECT_EQ(u.f.node(0, nodecol::size), 4.0);
    // (3 * 2 + 1 * 6) / (3 + 1) = 3. The absorbed root keeps its own 6.
    EXPECT_EQ(u.f.node(0, 13), 3.0);
    EXPECT_EQ(u.f.node(1, 13), 6.0);
    EXPECT_EQ(u.f.node(1, nodecol::size), 0.0);
}

// 3 * (1/3) rounds to 1 and 3 * (-1/3) to -1, so the rounded products cancel
// exactly; a fused multiply-add keeps the residue of one product and does not.
TEST(UniteRoots, FeatureMeanRoundsEachProductOnItsOwn)
{
    UnionCase u;
    // volatile keeps the compiler from working out the products ahead of time, so the arithmetic
    // of the library at run time is what gets tested.
    volatile double third = 1.0 / 3.0;
    u.f.node(0, nodecol::size) = 3;
    u.f.node(0, 13) = -third;
    u.f.node(1, nodecol::size) = 3;
    u.f.node(1, 13) = third;
    ASSERT_EQ(u.unite(), Status::ok);
    EXPECT_TRUE(sameBits(u.f.node(0, 13), 0.0)) << u.f.node(0, 13);
}

TEST(UniteRoots, SizeBelowOneFailsAfterTheRankIsRaised)
{
    for (double size : {0.0, 0.5}) {
        UnionCase u;
        u.f.node(1, nodecol::size) = size;
        EXPECT_EQ(u.unite(), Status::nodeSizeBelowOne);
        // The failure comes midway through the union: the rank is already 1, but the parent and
        // the sizes are still as before.
        EXPECT_EQ(u.f.node(0, nodecol::rank), 1.0);
        EXPECT_EQ(u.f.parents[1], 2.0);
        EXPECT_EQ(u.f.node(0, nodecol::size), 1.0);
    }
    UnionCase nanSize;
    // NaN < 1 is false, so uniteRoots lets a NaN size through. mergeScan refuses such a size
    // before it unites.
    nanSize.f.node(1, nodecol::size) = kNaN;
    EXPECT_EQ(nanSize.unite(), Status::ok);
}

TEST(UniteRoots, ThirteenColumnsTouchNoFeature)
{
    GraphFixture f = GraphFixture::singletons(2);
    f.withEdges({{1, 2, 0.5, 7.0}}, 4);
    ASSERT_EQ(uniteRoots(0, 1, 0, f.view()), Status::ok);
    EXPECT_EQ(f.nodes.size(), 26u);
    EXPECT_EQ(f.edge(0, 3), 7.0);  // columns beyond 3 keep their values
}

TEST(CheckNodeIds, RefusesIdsOutsideTheNodes)
{
    struct Case {
        double id;
        bool valid;
    };
    // Ids count by their truncated value: 3.9 is node 3 of 3, 0.99 is 0 and refused.
    for (Case c : {Case{1, true}, Case{3.9, true}, Case{0.99, false}, Case{0, false}, Case{-1, false},
                   Case{4, false}, Case{kNaN, false}, Case{kInf, false}, Case{-kInf, false}, Case{3e9, false}}) {
        GraphFixture edgeCase = GraphFixture::singletons(3);
        edgeCase.withEdges({{1, 2, 0}, {2, c.id, 0}});
        const Outcome o = checkNodeIds(edgeCase.view());
        EXPECT_EQ(o.failed(), !c.valid) << c.id;
        if (!c.valid) {
            EXPECT_EQ(o.status, Status::badEdgeId);
            EXPECT_EQ(o.row, 1);
            EXPECT_EQ(o.column, 1);
        }

        GraphFixture parentCase = GraphFixture::singletons(3);
        // The edges must be valid here, or the check would stop at them and never reach the
        // parents.
        parentCase.withEdges({{1, 2, 0}});
        parentCase.parents[2] = c.id;
        const Outcome p = checkNodeIds(parentCase.view());
        EXPECT_EQ(p.failed(), !c.valid) << c.id;
        if (!c.valid) {
            EXPECT_EQ(p.status, Status::badParentId);
        }
    }
}

}  // namespace
}  // namespace regionfuse
