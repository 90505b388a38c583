/*
 * Checks the scan that unites graph regions along edges, and the criteria that decide whether two
 * regions may join. The scan takes the edge rows in order, finds the root of both ends through the
 * parents, writes the roots back into the row and unites them if the rule agrees. Edges, nodes and
 * parents are changed in place, so the tests read the outcome from the same fixture they passed
 * in. The pair tests leave the scan out and ask a criterion for a single verdict. Invalid ids are
 * refused before any write, whereas errors met during the scan keep what earlier rows wrote.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "graph_fixture.hpp"
#include <regionfuse/merge_rules.hpp>

namespace regionfuse {
namespace {

using testing::GraphFixture;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Ten singletons joined in a chain 1-2, 2-3, ..., 9-10.
GraphFixture chainOfTen()
{
    GraphFixture f = GraphFixture::singletons(10);
    f.withEdges({{1, 2, 0}, {2, 3, 0}, {3, 4, 0}, {4, 5, 0}, {5, 6, 0},
                 {6, 7, 0}, {7, 8, 0}, {8, 9, 0}, {9, 10, 0}});
    return f;
}

// Valid for graphs in which each node began as its own root: a union then turns exactly one root
// into a non-root, so counting non-roots counts unions. Parents hold 1-based ids, hence the
// comparison with k + 1.
int unionsMade(const GraphFixture& f)
{
    int n = 0;
    for (int32_t k = 0; k < f.nodeRows; ++k) n += f.parents[k] != k + 1.0;
    return n;
}

TEST(QuotaRule, QuotaAndMinNodesBoundTheUnions)
{
    struct Case {
        double quota;
        double minNodes;
        int unions;
    };
    // A quota allows its whole part in unions: 2.5 gives 2 and 0.99 none. The scan also stops once
    // the region count is no longer above minNodes. From 10 regions, 7.5 allows 3 unions, since 8
    // is still above it and 7 is not, while 6.5 allows 4. Whichever bound is met first wins, as in
    // {5, 7} and {2, 7}. A NaN on either side bounds nothing, so all 9 edges unite.
    for (Case c : {Case{2.5, 0, 2}, Case{3, 0, 3}, Case{0.99, 0, 0}, Case{0, 0, 0}, Case{-1, 0, 0},
                   Case{kNaN, 0, 9}, Case{kInf, 0, 9}, Case{5, 7, 3}, Case{2, 7, 2}, Case{kInf, 7.5, 3},
                   Case{kInf, 6.5, 4}, Case{kInf, kNaN, 9}, Case{kInf, 10, 0}, Case{kInf, -3, 9}}) {
        GraphFixture f = chainOfTen();
        QuotaRule rule{c.quota};
        ASSERT_FALSE(mergeScan(f.view(), c.minNodes, rule).failed());
        EXPECT_EQ(unionsMade(f), c.unions) << "quota " << c.quota << " minNodes " << c.minNodes;
        // the row after the last union is never rewritten
        if (c.unions < 9) {
            // With 2 unions, the third row must still read {3, 4}; a visit would have replaced the
            // 3 by root 1.
            EXPECT_EQ(f.edge(c.unions, 0), c.unions + 1.0);
            EXPECT_EQ(f.edge(c.unions, 1), c.unions + 2.0);
        }
    }
}

TEST(QuotaRule, ARowWithinOneRegionUsesNoQuotaButIsRewritten)
{
    GraphFixture f = GraphFixture::singletons(4);
    f.parents = {1, 1, 2, 4};  // node 3 -> 2 -> 1
    // The id 2.9 is read as node 2, whose root is 1, the same as that of node 3.
    f.withEdges({{2.9, 3, 0}, {3, 4, 0}, {4, 1, 0}});
    // A quota of 1 makes the difference visible: had row 1 spent it, node 4 would still be its own
    // parent.
    QuotaRule rule{1};
    ASSERT_FALSE(mergeScan(f.view(), 0, rule).failed());
    EXPECT_EQ(f.edge(0, 0), 1.0);  // both ends already in region 1
    EXPECT_EQ(f.edge(0, 1), 1.0);
    EXPECT_EQ(f.parents[2], 1.0);  // start node re-pointed
    EXPECT_EQ(f.parents[3], 1.0);  // united along row 2
    EXPECT_EQ(f.edge(2, 0), 4.0);  // quota used up: row 3 untouched
    EXPECT_EQ(f.edge(2, 1), 1.0);
}

TEST(MergeScan, SizeErrorKeepsWhatWasWritten)
{
    GraphFixture f = GraphFixture::singletons(4);
    // Row 1 unites nodes 1 and 2 and raises the rank of node 1 to 1. Row 2 then follows 3 -> 2 ->
    // 1 and meets node 4, also of rank 1, so the tie raises node 1 to rank 2 before the size 0.5
    // is rejected. The checks below depend on this order of steps.
    f.node(3, nodecol::size) = 0.5;
    f.node(3, nodecol::rank) = 1;  // ties with the survivor of row 1
    f.parents = {1, 2, 2, 4};
    f.withEdges({{1, 2, 0}, {3, 4, 0}, {1, 4, 0}});
    QuotaRule rule{kInf};
    const Outcome o = mergeScan(f.view(), 0, rule);
    EXPECT_EQ(o.status, Status::nodeSizeBelowOne);
    // Counted from 0, so this is the second edge row.
    EXPECT_EQ(o.row, 1);
    EXPECT_EQ(f.parents[1], 1.0);              // union of row 1 stays
    EXPECT_EQ(f.edge(1, 0), 1.0);              // row 2 holds the roots found
    EXPECT_EQ(f.edge(1, 1), 4.0);
    EXPECT_EQ(f.parents[2], 1.0);              // node 3 re-pointed to its root
    EXPECT_EQ(f.node(0, nodecol::rank), 2.0);  // raised by the tie before the check
    EXPECT_EQ(f.edge(2, 0), 1.0);              // later rows not visited
    EXPECT_EQ(f.edge(2, 1), 4.0);
}

TEST(MergeScan, CycleIsReportedWithTheEarlierRowsKept)
{
    GraphFixture f = GraphFixture::singletons(4);
    // The cycle lies off the path of row 1 and is met only when row 2 looks up node 3. It is
    // therefore found during the scan, after the first union has been written.
    f.parents = {1, 2, 4, 3};  // 3 -> 4 -> 3
    f.withEdges({{1, 2, 0}, {1, 3, 0}});
    QuotaRule rule{kInf};
    const Outcome o = mergeScan(f.view(), 0, rule);
    EXPECT_EQ(o.status, Status::parentCycle);
    EXPECT_EQ(o.row, 1);
    EXPECT_EQ(f.parents[1], 1.0);
}

TEST(MergeScan, InvalidIdsAreRefusedBeforeAnyWriteButNotOnANoOp)
{
    GraphFixture f = GraphFixture::singletons(3);
    f.parents = {1, 1, 2};
    // Row 1 is valid and would be rewritten to root 1, also re-pointing node 3; only row 2 is bad,
    // as 4 exceeds the 3 nodes. Unchanged arrays thus show that the ids of later rows are checked
    // before the first row is processed.
    f.withEdges({{3, 2, 0}, {1, 4, 0}});
    const GraphFixture before = f;
    QuotaRule rule{kInf};
    EXPECT_EQ(mergeScan(f.view(), 0, rule).status, Status::badEdgeId);
    EXPECT_EQ(f.edges, before.edges);
    EXPECT_EQ(f.parents, before.parents);
    EXPECT_FALSE(mergeScan(f.view(), 3, rule).failed());  // MIN_NODES >= rows: nothing to do
    // A quota below 1 allows no union, so the call succeeds without complaining about id 4.
    QuotaRule none{0.5};
    EXPECT_FALSE(mergeScan(f.view(), 0, none).failed());
}

// Two singletons joined by one edge, for the criteria.
struct PairCase {
    GraphFixture f = GraphFixture::singletons(2);
    PairCase(double weight) { f.withEdges({{1, 2, weight}}); }
    void times(double min0, double max0, double min1, double max1)
    {
        f.node(0, nodecol::timeMin) = min0;
        f.node(0, nodecol::timeMax) = max0;
        f.node(1, nodecol::timeMin) = min1;
        f.node(1, nodecol::timeMax) = max1;
    }
    // Asks the criterion directly about node rows 0 and 1 and edge row 0. No root lookup,
    // rewriting or union takes place, so a case shows the verdict alone.
    template <class Rule>
    Verdict judge(const Rule& rule)
    {
        return rule.judge(f.view(), 0, 1, 0);
    }
};

TEST(AlikeRule, WeightTest)
{
    // size 2 over duration 1 with maxWeight 0.25: threshold SCALE / 2 + 0.25
    struct Case {
        double scale;
        double weight;
        Verdict verdict;
    };
    // Scale 1 gives the threshold 0.75: equality unites and the next larger double does not. Scale
    // -5 gives -2.25, yet a weight of 0 of either sign still unites, so a zero weight does not
    // depend on the threshold. The same holds for a NaN scale, which passes over the positive
    // weight 0.1.
    for (Case c : {Case{1, 0.75, Verdict::unite}, Case{1, 0.7500000000000001, Verdict::passOver},
                   Case{-5, 0, Verdict::unite}, Case{-5, -0.0, Verdict::unite}, Case{-5, -kInf, Verdict::unite},
                   Case{1, kNaN, Verdict::passOver}, Case{kNaN, 0.1, Verdict::passOver},
                   Case{kNaN, 0, Verdict::unite}, Case{kInf, 1e300, Verdict::unite}}) {
        PairCase p(c.weight);
        for (int32_t n : {0, 1}) {
            p.f.node(n, nodecol::size) = 2;
            p.f.node(n, nodecol::maxWeight) = 0.25;
        }
        EXPECT_EQ(p.judge(AlikeRule{c.scale, false}), c.verdict) << "scale " << c.scale << " w " << c.weight;
    }
}

TEST(AlikeRule, EitherThresholdCanRefuse)
{
    PairCase p(0.5);
    p.f.node(1, nodecol::maxWeight) = -1;  // threshold of b: 0.4 / 1 - 1 < 0.5
    EXPECT_EQ(p.judge(AlikeRule{0.4, false}), Verdict::passOver);
    // 0.4 + 0.1 rounds to exactly 0.5 in doubles, so this really tests equality with the weight.
    p.f.node(0, nodecol::maxWeight) = 0.1;  // 0.4 + 0.1 = 0.5 for both: equal passes
    p.f.node(1, nodecol::maxWeight) = 0.1;
    EXPECT_EQ(p.judge(AlikeRule{0.4, false}), Verdict::unite);
}

TEST(AlikeRule, OverlapGateAndZeroCheck)
{
    struct Case {
        double min0, max0, min1, max1;
        bool overlapOnly;
        Verdict verdict;
    };
    // Durations count both end points, so 5..4 lasts 4 - 5 + 1 = 0. Against 10..12 the same region
    // is passed over when overlap is required and refused when it is not, which shows the gate
    // running ahead of the zero check.
    for (Case c : {Case{1, 5, 5, 9, true, Verdict::unite},      // a shared end point overlaps
                   Case{1, 4, 5, 9, true, Verdict::passOver},   // disjoint
                   Case{6, 9, 1, 5, true, Verdict::passOver},
                   Case{1, 4, 5, 9, false, Verdict::unite},
                   Case{1, kNaN, 5, 9, true, Verdict::unite},   // NaN never makes ranges disjoint
                   Case{5, 4, 1, 9, true, Verdict::refuse},     // duration 0
                   Case{5, 4, 10, 12, true, Verdict::passOver}, // gate first: no zero check
                   Case{5, 4, 10, 12, false, Verdict::refuse}}) {
        PairCase p(kNaN);  // the zero check comes before the weight
        p.times(c.min0, c.max0, c.min1, c.max1);
        // A NaN weight would be passed over, so the uniting cases need a real one; 0 unites
        // whatever the thresholds are.
        if (c.verdict == Verdict::unite) p.f.edge(0, edgecol::weight) = 0.0;
        EXPECT_EQ(p.judge(AlikeRule{1, c.overlapOnly}), c.verdict)
            << c.min0 << ".." << c.max0 << " / " << c.min1 << ".." << c.max1;
    }
    for (double zero : {0.0, -0.0}) {
        PairCase p(0);
        // The edge weight 0 would unite by itself, so a refusal shows that a zero size, of either
        // sign, is tested first.
        p.f.node(1, nodecol::size) = zero;
        EXPECT_EQ(p.judge(AlikeRule{1, false}), Verdict::refuse);
    }
}

TEST(MinorRule, EachMinimumAloneUnitesAndEqualityDoesNot)
{
    // Singletons: mean size 1, spans 1, duration 1; all ranges 1..1 overlap.
    struct Case {
        MinorRule rule;
        Verdict verdict;
    };
    const Verdict U = Verdict::unite, P = Verdict::passOver;
    // A quantity must lie strictly below its minimum: 1 < 1.5 unites, 1 < 1 does not. No
    // comparison with NaN holds, so NaN minimums absorb nothing.
    for (Case c : {Case{{1.5, 0, 0, 0}, U}, Case{{0, 1.5, 0, 0}, U}, Case{{0, 0, 1.5, 0}, U},
                   Case{{1, 1, 1, 0}, P}, Case{{0, 0, 0, 5}, P},  // duration unused when overlapping
                   Case{{kNaN, kNaN, kNaN, kNaN}, P}}) {
        PairCase p(0);
        EXPECT_EQ(p.judge(c.rule), c.verdict)
            << c.rule.minMeanSize << " " << c.rule.minSpan1 << " " << c.rule.minSpan2;
    }
    for (int32_t which : {0, 1}) {  // one short region of the pair is enough
        PairCase p(0);
        // Spans count both ends as durations do: 0.5 - 1 + 1 = 0.5, below the minimum of 1.
        p.f.node(which, nodecol::span2Max) = 0.5;  // span2 length 0.5
        EXPECT_EQ(p.judge(MinorRule{0, 0, 1, 0}), Verdict::unite);
    }
}

TEST(MinorRule, DisjointPairsAreJudgedByDurationAlone)
{
    struct Case {
        double max0;  // region a covers 1..max0, region b 10..12 (duration 3)
        double minDuration;
        Verdict verdict;
    };
    // Region a lasts max0 - 1 + 1, that is max0. Either region may be the short one: 2 < 3 unites
    // through a, and with a minimum of 3.5 both are short, whereas 3 against 3 is not below.
    for (Case c : {Case{3, 3, Verdict::passOver}, Case{2, 3, Verdict::unite}, Case{3, 3.5, Verdict::unite},
                   Case{0, 0.5, Verdict::unite},  // duration 0
                   Case{3, kNaN, Verdict::passOver}}) {
        PairCase p(0);
        p.times(1, c.max0, 10, 12);
        // With minimums of 100, this pair would unite if mean size or spans were consulted, so a
        // pass-over proves they are not.
        p.f.node(0, nodecol::size) = 0.001;  // mean size and spans do not count here
        EXPECT_EQ(p.judge(MinorRule{100, 100, 100, c.minDuration}), c.verdict) << c.max0 << " " << c.minDuration;
    }
}

TEST(MinorRule, DegenerateDurationsInOverlappingPairs)
{
    struct Case {
        double size, timeMin, timeMax;
        double minMeanSize;
        Verdict verdict;
    };
    // The range 2..1 gives the duration 1 - 2 + 1 = 0 and 3..1 gives -1. In the third case the
    // duration is 1, so the mean size is 0 / 1 = 0, below 0.5.
    for (Case c : {Case{3, 2, 1, 1e300, Verdict::passOver},  // duration 0: mean size +Inf
                   Case{0, 2, 1, 1e300, Verdict::passOver},  // 0 / 0 is NaN
                   Case{0, 1, 1, 0.5, Verdict::unite},       // mean size 0
                   Case{3, 3, 1, 0, Verdict::unite}}) {      // negative duration: mean size -3
        PairCase p(0);
        p.times(c.timeMin, c.timeMax, 1, 1);
        p.f.node(0, nodecol::size) = c.size;
        EXPECT_EQ(p.judge(MinorRule{c.minMeanSize, 0, 0, 0}), c.verdict) << c.size << " " << c.minMeanSize;
    }
}

TEST(MinorRule, EarlyReturnOnlyWhenNoMinimumExceedsOne)
{
    // The comparison is strict, so minimums of 1 cannot absorb a region whose quantities are all
    // 1.
    EXPECT_TRUE((MinorRule{1, 1, 1, 1}.nothingToAbsorb()));
    EXPECT_TRUE((MinorRule{-kInf, 0, 0.5, 1}.nothingToAbsorb()));
    EXPECT_FALSE((MinorRule{1, 1, 1, 2}.nothingToAbsorb()));
    // NaN is not <= 1, so the shortcut is not taken, although judge() finds nothing below a NaN
    // minimum.
    EXPECT_FALSE((MinorRule{kNaN, 0, 0, 0}.nothingToAbsorb()));
}

TEST(MinorRule, SecondCallCountsFromTheRowsOfNodesAgain)
{
    GraphFixture f = chainOfTen();
    MinorRule rule{2, 0, 0, 0};  // every singleton has mean size 1 < 2
    ASSERT_FALSE(mergeScan(f.view(), 7, rule).failed());
    EXPECT_EQ(unionsMade(f), 3);
    // Ten rows minus 7 allows 3 more unions, though only 7 regions are left; the second call ends
    // with 4. Counting actual roots would have stopped it at once.
    ASSERT_FALSE(mergeScan(f.view(), 7, rule).failed());
    EXPECT_EQ(unionsMade(f), 6);
}

}  // namespace
}  // namespace regionfuse
