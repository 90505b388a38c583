// The checks that keep the loops inside the caller's arrays and out of
// endless lookups: what they accept at the edges of the ranges, what they
// report first, and that a refusal writes nothing where nothing is promised.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "graph_fixture.hpp"
#include <regionfuse/link_weights.hpp>
#include <regionfuse/merge_rules.hpp>
#include <regionfuse/one_based_index.hpp>
#include <regionfuse/scatter_add.hpp>

namespace regionfuse {
namespace {

using testing::GraphFixture;
using testing::sameBits;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// The smallest positive double: greater than zero, yet it truncates to 0 and is no index.
constexpr double kDenormal = std::numeric_limits<double>::denorm_min();

bool sameBits(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

TEST(OneBasedIndex, AcceptsExactlyWhatTruncatesIntoOneToCount)
{
    struct Case {
        double v;
        int64_t count;
        bool valid;
    };
    // The greatest double below 1. Rounding to nearest would make it 1, truncation makes it 0, so
    // it must be refused.
    const double justBelowOne = std::nextafter(1.0, 0.0);
    // The bounds apply to the truncated value: 1.999 is index 1 of 1, and 2147483647.5 still
    // truncates to the greatest 32-bit integer, while 2147483648 is one too many. With a count of
    // 0 not even 1 is valid.
    for (Case c : {Case{1, 1, true}, Case{1.999, 1, true}, Case{2, 1, false}, Case{justBelowOne, 5, false},
                   Case{0, 5, false}, Case{-0.0, 5, false}, Case{kDenormal, 5, false}, Case{-0.5, 5, false},
                   Case{kNaN, 5, false}, Case{kInf, 5, false}, Case{-kInf, 5, false}, Case{1, 0, false},
                   Case{2147483647.0, kInt32Max, true}, Case{2147483647.5, kInt32Max, true},
                   Case{2147483648.0, kInt32Max, false}, Case{1e300, kInt32Max, false}}) {
        EXPECT_EQ(isOneBasedIndex(c.v, c.count), c.valid) << c.v << " of " << c.count;
        // Converting a NaN or a value out of range to an integer is undefined, so the conversion
        // is tried on accepted values alone.
        if (c.valid) {
            EXPECT_EQ(toZeroBased(c.v), static_cast<int32_t>(std::trunc(c.v)) - 1) << c.v;
        }
    }
}

TEST(OneBasedIndex, FitsInt32IsTheRangeWhoseTruncationIsDefined)
{
    struct Case {
        double v;
        bool fits;
    };
    // Truncation moves toward zero, so the range is open at both ends: above -2147483649 and below
    // 2147483648. That is why -2147483648.9 fits, as -2147483648, and -2147483649 does not.
    for (Case c : {Case{0, true}, Case{-0.0, true}, Case{2147483647.9, true}, Case{2147483648.0, false},
                   Case{-2147483648.9, true}, Case{-2147483649.0, false}, Case{kNaN, false}, Case{kInf, false},
                   Case{-kInf, false}, Case{3e9, false}, Case{-3e9, false}})
        EXPECT_EQ(fitsInt32(c.v), c.fits) << c.v;
}

TEST(CheckNodeIds, ReportsTheFirstBadIdInColumnThenRowOrderAndParentsLast)
{
    struct Case {
        const char* what;
        std::vector<double> edgeIds;  // column-major, 3 rows x 2 columns
        std::vector<double> parents;
        Status status;
        int32_t row;
        int32_t column;
    };
    // Several cases hold two bad values to settle which is named. In the second, column 2 has a 9
    // in row 1, yet the 0 in row 3 of column 1 is reported, because column 1 is finished first.
    // The last shows that a parent is checked even when no edge leads to its node.
    for (const Case& c : std::vector<Case>{
             {"all valid", {1, 2, 3, 2, 3, 1}, {1, 1, 3}, Status::ok, 0, 0},
             {"column 1 before column 2", {1, 2, 0, 9, 3, 1}, {1, 1, 3}, Status::badEdgeId, 2, 0},
             {"rows in order", {1, kNaN, -1, 2, 3, 1}, {1, 1, 3}, Status::badEdgeId, 1, 0},
             {"column 2", {1, 2, 3, 2, 3, 3.5e9}, {1, 1, 3}, Status::badEdgeId, 2, 1},
             {"edges before parents", {1, 2, 3, 2, kInf, 1}, {0, 1, 3}, Status::badEdgeId, 1, 1},
             {"parents in order", {1, 2, 3, 2, 3, 1}, {1, 4, kNaN}, Status::badParentId, 1, 0},
             {"an unreached parent", {1, 1, 1, 1, 1, 1}, {1, 2, -kInf}, Status::badParentId, 2, 0},
         }) {
        GraphFixture f = GraphFixture::singletons(3);
        // The ids are listed column by column but the fixture takes rows, so elements 0 and 3 form
        // the first edge, 1 and 4 the second, 2 and 5 the third.
        f.withEdges({{c.edgeIds[0], c.edgeIds[3], 0}, {c.edgeIds[1], c.edgeIds[4], 0}, {c.edgeIds[2], c.edgeIds[5], 0}});
        f.parents = c.parents;
        const Outcome o = checkNodeIds(f.view());
        EXPECT_EQ(o.status, c.status) << c.what;
        EXPECT_EQ(o.row, c.row) << c.what;
        EXPECT_EQ(o.column, c.column) << c.what;
    }
}

TEST(CheckNodeIds, NoNodesMeansNoValidId)
{
    // Without nodes the valid range is empty and even id 1 is refused. Once the edges are gone
    // too, there is no id left to refuse.
    GraphFixture f = GraphFixture::singletons(0);
    f.withEdges({{1, 1, 0}});
    EXPECT_EQ(checkNodeIds(f.view()).status, Status::badEdgeId);
    f.withEdges({});
    EXPECT_FALSE(checkNodeIds(f.view()).failed());
}

// findRoot on chains of n nodes: the longest chain a forest can hold has
// n - 1 steps, and anything that needs more is a cycle.
TEST(FindRoot, StepLimitSeparatesLongChainsFromCycles)
{
    struct Case {
        const char* what;
        std::vector<double> parents;
        int32_t start;
        int32_t root;  // kNoRoot for a chain that never ends
    };
    // The first case climbs from node 6 to node 1 in five steps, the most that six nodes allow.
    // The entries 1.5 and 4.25 name their own node after truncation but are not exactly its id, so
    // the lookup stays there until the limit ends it. The last two cases share one array: whether
    // a cycle matters depends on the start.
    for (const Case& c : std::vector<Case>{
             {"longest chain", {1, 1, 2, 3, 4, 5}, 5, 0},
             {"start is the root", {1, 1, 2}, 0, 0},
             {"cycle through all", {2, 3, 4, 5, 6, 1}, 0, kNoRoot},
             {"chain into a cycle", {2, 3, 4, 5, 6, 5}, 0, kNoRoot},
             {"self entry of one node", {1.5}, 0, kNoRoot},
             {"self entry reached late", {2, 3, 4, 4.25}, 0, kNoRoot},
             {"two-cycle beside a root", {1, 3, 2}, 1, kNoRoot},
             {"root beside a two-cycle", {1, 3, 2}, 0, 0},
         }) {
        std::vector<double> parents = c.parents;
        // Kept for the comparison below, since findRoot writes into the array it is given.
        const std::vector<double> before = parents;
        const int32_t n = static_cast<int32_t>(parents.size());
        EXPECT_EQ(findRoot(parents.data(), n, c.start), c.root) << c.what;
        if (c.root == kNoRoot) {
            EXPECT_TRUE(sameBits(parents, before)) << c.what << ": a failed lookup re-points nothing";
        } else {
            // The start now names the root directly. For a start that is the root itself, this is
            // the id it had already.
            EXPECT_EQ(parents[c.start], c.root + 1.0) << c.what;
        }
    }
}

TEST(MergeScan, EveryRuleReportsACycleWithTheRowAndColumnItWasMetFrom)
{
    // A fractional self-parent (4.5 at node 4) is reported at its own place.
    struct Case {
        std::vector<double> parents;
        Status status;
        int32_t row;
        int32_t column;
    };
    // In the first case nodes 1 and 2 name each other, met at once from EDGES(1,1). In the second,
    // row 1 unites nodes 1 and 2 and the loop is met from EDGES(2,1). In the third, the row is
    // that of node 4 in the parents, not that of the edge which led there.
    for (const Case& c : {Case{{2, 1, 3, 4}, Status::parentCycle, 0, 0}, Case{{1, 2, 4, 3}, Status::parentCycle, 1, 0},
                          Case{{1, 2, 3, 4.5}, Status::fractionalSelfParent, 3, 0}}) {
        // The rule comes by value and the graph is built anew, so no scan sees what an earlier one
        // has changed.
        auto scan = [&](auto rule) {
            GraphFixture f = GraphFixture::singletons(4);
            f.withEdges({{1, 2, 0}, {3, 4, 0}});
            f.parents = c.parents;
            const Outcome o = mergeScan(f.view(), 0, rule);
            EXPECT_EQ(o.status, c.status);
            EXPECT_EQ(o.row, c.row);
            EXPECT_EQ(o.column, c.column);
            // Picks the cases in which node 1 starts as a root, where row 1 succeeds before row 2
            // fails. The ranks are equal, so node 2 goes under node 1. A failure in a later row
            // does not undo earlier unions.
            if (c.parents[0] == 1) {
                EXPECT_EQ(f.parents[1], 1.0) << "the union of row 1 stays";
                EXPECT_EQ(f.edge(1, 0), 3.0) << "the failing row is not rewritten";
            }
        };
        // The limits are wide enough for every rule to unite the two singletons of row 1; a
        // stricter one would break the check of that union.
        scan(QuotaRule{kInf});
        scan(AlikeRule{1.0, false});
        scan(MinorRule{2, 2, 2, 2});
    }
}

TEST(MergeScan, ALongCycleEndsTheCallInsteadOfLooping)
{
    constexpr int32_t n = 200000;
    GraphFixture f = GraphFixture::singletons(n);
    // Each node names the next, and the remainder sends the last back to the first, so one loop
    // runs through all 200000 nodes and no node is a root. The lookup has to give up by its step
    // limit.
    for (int32_t k = 0; k < n; ++k) f.parents[k] = (k + 1) % n + 1.0;
    f.withEdges({{1, 2, 0}});
    QuotaRule rule{kInf};
    EXPECT_EQ(mergeScan(f.view(), 0, rule).status, Status::parentCycle);
}

// Every pair of EDGES, NODES and NODESPARENTS that shares a double is refused,
// naming the two: a scan writes all three. One buffer holds all three, placed
// next to each other, overlapping by one double, or apart. Of EDGES the scan
// touches the first three columns only.
TEST(MergeScan, OverlapOfAnyTwoArraysIsRefusedAndNamed)
{
    // Large enough for the farthest placement below, parents at 100 and 101. NODES at 50 reaches
    // up to 75.
    std::vector<double> buffer(200, 1.0);
    double* base = buffer.data();
    // At offset 0 these are elements 0 to 11, so an array placed at 12 is merely adjacent and one
    // placed at 11 shares the last weight.
    const int32_t E = 4;  // three columns: 12 doubles
    const int32_t R = 2;  // NODES: 26 doubles, parents: 2
    using A = ArgumentRole;
    struct Case {
        const char* what;
        ptrdiff_t edges, nodes, parents;
        Status status;
        A first, second;
    };
    const Status ok = Status::ok, shared = Status::sharedMemory;
    // The offsets come in pairs one double apart, on either side of the border between touching
    // and sharing. When all three arrays coincide, EDGES and NODES are the pair named. The roles
    // in the accepted cases are fillers that are not compared.
    for (const Case& c : std::vector<Case>{
             {"apart", 0, 50, 100, ok, A::edges, A::edges},
             {"NODES right after EDGES(:,3)", 0, 12, 100, ok, A::edges, A::edges},
             {"NODES right before EDGES", 26, 0, 100, ok, A::edges, A::edges},
             {"NODES over the last weight", 0, 11, 100, shared, A::edges, A::nodes},
             {"NODES over the first id", 25, 0, 100, shared, A::edges, A::nodes},
             {"parents right after EDGES(:,3)", 0, 50, 12, ok, A::edges, A::edges},
             {"parents over the last weight", 0, 50, 11, shared, A::edges, A::parents},
             {"parents right before EDGES", 2, 50, 0, ok, A::edges, A::edges},
             {"parents over the first id", 1, 50, 0, shared, A::edges, A::parents},
             {"parents right after NODES", 0, 50, 76, ok, A::edges, A::edges},
             {"parents over the last of NODES", 0, 50, 75, shared, A::nodes, A::parents},
             {"parents right before NODES", 0, 50, 48, ok, A::edges, A::edges},
             {"parents as NODES(2:3), the reported case", 0, 50, 51, shared, A::nodes, A::parents},
             {"one array as all three", 0, 0, 0, shared, A::edges, A::nodes},
         }) {
        const RegionGraph g{base + c.edges, E, base + c.nodes, R, kMinNodeColumns, base + c.parents};
        const Outcome o = checkRegionGraphSharing(g);
        EXPECT_EQ(o.status, c.status) << c.what;
        // For shared memory, row and column hold the roles of the two arguments instead of a
        // place.
        if (o.status == shared) {
            EXPECT_EQ(o.row, static_cast<int32_t>(c.first)) << c.what;
            EXPECT_EQ(o.column, static_cast<int32_t>(c.second)) << c.what;
        }
    }
    // A fourth column of EDGES over NODES is never touched.
    const RegionGraph wide{base, E, base + 12, R, kMinNodeColumns, base + 100};
    // NODES starts at element 12, where a fourth column of the four edge rows would start. The
    // graph is accepted, because the check spans three columns of EDGES whatever the caller's
    // array holds beyond them.
    EXPECT_FALSE(checkRegionGraphSharing(wide).failed());
}

// The reported case: NODESPARENTS as the run of NODES after its first
// element, with valid ids. Each union would write sizes and weights into the
// parents. Refused before anything is read or written, even by a scan that
// would stop before its first row.
TEST(MergeScan, ParentsInsideNodesAreRefusedBeforeAnyWrite)
{
    constexpr int32_t R = 6;
    GraphFixture f = GraphFixture::singletons(R);
    f.nodes.push_back(0.0);  // room for the parents' last element
    // Read from its second element on, the first column of NODES now gives the parents 1, 2, 3, 4,
    // 5. These nodes look like proper roots, so a check of ids alone would not notice the overlap.
    for (int32_t k = 1; k < R; ++k) f.node(k, nodecol::maxWeight) = k;  // NODES(2:R, 1) = 1:R-1
    f.node(0, nodecol::size) = R;
    f.withEdges({{3, 4, 1e8}, {2, 1, 0}});
    const RegionGraph g{f.edges.data(), f.edgeRows, f.nodes.data(), R, kMinNodeColumns, f.nodes.data() + 1};
    // Copies of the state before the scan. The parents lie inside NODES, so comparing the nodes
    // covers them as well.
    const std::vector<double> nodes = f.nodes, edges = f.edges;
    // A minimum of 10 exceeds the six nodes, so this scan would have no row to work on. It must be
    // refused all the same, which puts the sharing check ahead of the stop condition.
    for (const double minNodes : {0.0, 10.0}) {
        QuotaRule rule{10};
        const Outcome o = mergeScan(g, minNodes, rule);
        EXPECT_EQ(o.status, Status::sharedMemory);
        EXPECT_EQ(o.row, static_cast<int32_t>(ArgumentRole::nodes));
        EXPECT_EQ(o.column, static_cast<int32_t>(ArgumentRole::parents));
        EXPECT_EQ(f.nodes, nodes);
        EXPECT_EQ(f.edges, edges);
    }
}

// A fractional entry that truncates to its own node's id never passes the
// root test: reported as such, not as a loop, wherever the chain meets it.
TEST(MergeScan, FractionalSelfParentIsReportedAsSuch)
{
    struct Case {
        const char* what;
        std::vector<double> parents;
        Status status;
        int32_t row;
    };
    // In the second case row 1 meets the entry from node 2, whose parent is 4, yet the place named
    // is still that of node 4. In the last, 3.5 stands at node 4 and truncates to 3, another node,
    // so it closes an ordinary loop between 3 and 4.
    for (const Case& c : std::vector<Case>{
             {"4.9 at node 4, met at once", {1, 2, 3, 4.9}, Status::fractionalSelfParent, 3},
             {"4.9 at node 4, met through node 2", {1, 4, 3, 4.9}, Status::fractionalSelfParent, 3},
             {"a loop of two", {1, 2, 4, 3}, Status::parentCycle, 0},
             {"a loop through 3.5", {1, 2, 4, 3.5}, Status::parentCycle, 0},
         }) {
        GraphFixture f = GraphFixture::singletons(4).withEdges({{1, 2, 0}, {2, 4, 0}});
        f.parents = c.parents;
        QuotaRule rule{kInf};
        const Outcome o = mergeScan(f.view(), 0, rule);
        EXPECT_EQ(o.status, c.status) << c.what;
        // A loop is reported at the edge row that met it. Row 1 joins nodes 1 and 2, and node 4 of
        // row 2 runs into the loop, hence index 1. A fractional self entry is reported at its own
        // node instead.
        EXPECT_EQ(o.row, c.status == Status::parentCycle ? 1 : c.row) << c.what;
    }
}

// A NaN in a column that the merge compares would let the comparison pass
// without a word: refused with the ids, before anything is written. The
// union compares the sizes in every merge; the rules compare their own
// columns. Other columns may hold NaN.
TEST(MergeScan, NaNInAComparedColumnIsRefusedBeforeAnyWrite)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The values index refused below, so their order must match the order of the flags in each
    // case.
    enum Merge { quota, alike, minor };
    struct Case {
        int32_t column;
        bool refused[3];
    };
    // The flags read quota, alike, minor. A NaN in the size column stops all three, a NaN in
    // maxWeight stops alike alone, and the span columns matter to minor alone.
    for (const Case& c : std::vector<Case>{
             {nodecol::size, {true, true, true}},
             {nodecol::maxWeight, {false, true, false}},
             {nodecol::timeMin, {false, true, true}},
             {nodecol::timeMax, {false, true, true}},
             {nodecol::span1Min, {false, false, true}},
             {nodecol::span1Max, {false, false, true}},
             {nodecol::span2Min, {false, false, true}},
             {nodecol::span2Max, {false, false, true}},
             {nodecol::rank, {false, false, false}},
             {nodecol::attrMax, {false, false, false}},
             {4, {false, false, false}},
             {nodecol::firstFeature, {false, false, false}},
         }) {
        for (const Merge m : {quota, alike, minor}) {
            // The one extra column makes room for firstFeature. The single edge joins nodes 1 and
            // 2.
            GraphFixture f = GraphFixture::singletons(3, kMinNodeColumns + 1).withEdges({{1, 2, 0}});
            // The NaN goes into node 3, which no edge touches: the check covers the whole column
            // up front, not just the nodes about to be united.
            f.node(2, c.column) = nan;
            const std::vector<double> nodes = f.nodes;
            QuotaRule q{kInf};
            AlikeRule a{1.0, false};
            MinorRule n{5, 5, 5, 5};
            // The rules are of different types, so each needs a call of its own; a common variable
            // could not hold them.
            const Outcome o = m == quota ? mergeScan(f.view(), 0, q)
                              : m == alike ? mergeScan(f.view(), 0, a)
                                           : mergeScan(f.view(), 0, n);
            EXPECT_EQ(o.status, c.refused[m] ? Status::nanNodeValue : Status::ok)
                << "column " << c.column << ", merge " << m;
            if (c.refused[m]) {
                EXPECT_EQ(o.row, 2);
                EXPECT_EQ(o.column, c.column);
                // Nodes 1 and 2 would have been united by the only edge, so parents that still
                // name themselves show that the refusal came first.
                EXPECT_EQ(f.parents, (std::vector<double>{1, 2, 3}));
            }
        }
    }
}

TEST(ReadHistogramRun, ChecksValuesThenCountThenLimitThenColumns)
{
    struct Case {
        double first;
        double last;
        Status status;
        int32_t column;     // of HIST_COLUMNS, for the statuses that name one
        int32_t binCount;   // of an accepted run
    };
    // More columns than the 400 bins that a run may have, so a run can break the bin limit while
    // staying inside NODES: 1 to 401 is too big, though column 401 exists.
    constexpr int32_t columns = 500;
    // The count is last - (first - 1) on truncated values: 1.9 to 3.9 gives 3 - 0 = 3 bins, and -7
    // to -2147483648 gives -2147483648 + 8 = -2147483640. Both steps must stay within 32 bits, so
    // a first of -2147483648 fails at first - 1 whatever the last is. A count of zero or less is
    // accepted without looking at the columns, which is why 1000 to 999 passes with 500 columns.
    for (Case c : {
             Case{1, 3, Status::ok, 0, 3},
             Case{1.9, 3.9, Status::ok, 0, 3},
             Case{1, 400, Status::ok, 0, 400},
             Case{101, 500, Status::ok, 0, 400},
             Case{1, 401, Status::histogramsTooBig, 0, 0},
             Case{0, 400, Status::histogramsTooBig, 0, 0},  // 401 bins: the limit is named first
             Case{1, 2147483647, Status::histogramsTooBig, 0, 0},
             Case{5, 4, Status::ok, 0, 0},
             Case{1000, 999, Status::ok, 0, 0},           // no bin: the columns are never read
             Case{-7, -2147483648.0, Status::ok, 0, -2147483640},
             Case{0, 3, Status::badHistColumn, 0, 0},
             Case{-0.9, 3, Status::badHistColumn, 0, 0},  // truncates to 0
             Case{-5, 2, Status::badHistColumn, 0, 0},
             Case{498, 501, Status::badHistColumn, 1, 0},
             Case{501, 501, Status::badHistColumn, 1, 0},
             Case{kNaN, 3, Status::badHistValue, 0, 0},
             Case{1, kNaN, Status::badHistValue, 1, 0},
             Case{kInf, 3, Status::badHistValue, 0, 0},
             Case{1, -kInf, Status::badHistValue, 1, 0},
             Case{2147483648.0, 3, Status::badHistValue, 0, 0},
             Case{1, -2147483649.0, Status::badHistValue, 1, 0},
             Case{kNaN, kNaN, Status::badHistValue, 0, 0},
             Case{-2147483648.0, 5, Status::binCountOverflow, 0, 0},  // first - 1 leaves 32 bits
             Case{-2147483648.0, -10, Status::binCountOverflow, 0, 0},  // ... though the count would fit
             Case{-2147483648.0, -2147483648.0, Status::binCountOverflow, 0, 0},
             Case{-2147483647.0, 2147483647, Status::binCountOverflow, 0, 0},
             Case{2147483647, -2147483648.0, Status::binCountOverflow, 0, 0},
             Case{-2147483647.0, -2147483648.0, Status::ok, 0, 0},
         }) {
        // Row 2 of three; rows 1 and 3 are never looked at.
        const double hist[] = {kNaN, c.first, kNaN, kNaN, c.last, kNaN};
        // Starts with values that no accepted case expects, so a run that was never filled in
        // would show.
        HistogramRun run{-1, -1};
        const Outcome o = readHistogramRun(hist, 3, 1, columns, run);
        EXPECT_EQ(o.status, c.status) << c.first << " .. " << c.last;
        if (o.failed()) {
            EXPECT_EQ(o.row, 1) << c.first << " .. " << c.last;
            // The other failures concern the run as a whole, so their column is not compared.
            if (c.status == Status::badHistValue || c.status == Status::badHistColumn) {
                EXPECT_EQ(o.column, c.column) << c.first << " .. " << c.last;
            }
        } else {
            EXPECT_EQ(run.binCount, c.binCount) << c.first << " .. " << c.last;
            // The first column is stored zero-based, also for a run without bins: 1000 to 999
            // gives 999.
            EXPECT_EQ(run.firstColumn, static_cast<int32_t>(c.first) - 1) << c.first;
        }
    }
}

// NODES 2 x 3 (one histogram over its three columns), three edges with old
// weights 7; each case spoils one input, and EDGES must come back bit for bit.
TEST(CheckLinkWeightInput, RefusesBeforeTheFirstWeightIsStored)
{
    struct Case {
        const char* what;
        std::vector<double> edges;  // 3 x 3, column-major
        std::vector<double> hist;   // H x 2, column-major
        Status status;
        int32_t row;
        int32_t column;
    };
    const std::vector<double> goodHist = {1, 3};
    // Where two inputs are bad, the case settles the order: the 0 that starts the second histogram
    // row is reported, although the first edge id is NaN. A bad id is refused even without a
    // histogram, when no column of NODES would be compared. The row that is too long comes second,
    // so all rows must be checked before any weight is stored.
    for (const Case& c : std::vector<Case>{
             {"first id 0 in the last row", {1, 2, 0, 2, 1, 2, 7, 7, 7}, goodHist, Status::badEdgeId, 2, 0},
             {"second id NaN", {1, 2, 1, 2, kNaN, 2, 7, 7, 7}, goodHist, Status::badEdgeId, 1, 1},
             {"second id 3 of 2 nodes", {1, 2, 1, 3, 1, 2, 7, 7, 7}, goodHist, Status::badEdgeId, 0, 1},
             {"column 1 before column 2", {1, 2, -1, kInf, 1, 2, 7, 7, 7}, goodHist, Status::badEdgeId, 2, 0},
             {"bad id with no histogram", {1, 2, 1, 2, 1, 9, 7, 7, 7}, {}, Status::badEdgeId, 2, 1},
             {"histogram rows before ids", {kNaN, 2, 1, 2, 1, 2, 7, 7, 7}, {1, 0, 3, 3}, Status::badHistColumn, 1, 0},
             {"a later over-long row", {1, 2, 1, 2, 1, 2, 7, 7, 7}, {1, 1, 3, 401}, Status::histogramsTooBig, 1, 0},
             {"last beyond the columns", {1, 2, 1, 2, 1, 2, 7, 7, 7}, {2, 4}, Status::badHistColumn, 0, 1},
             {"an infinite first", {1, 2, 1, 2, 1, 2, 7, 7, 7}, {-kInf, 3}, Status::badHistValue, 0, 0},
             {"a count past 32 bits", {1, 2, 1, 2, 1, 2, 7, 7, 7}, {-2147483648.0, 1}, Status::binCountOverflow, 0, 0},
         }) {
        std::vector<double> edges = c.edges;
        const std::vector<double> nodes = {1, 2, 3, 4, 5, 6};
        // The run list holds H firsts followed by H lasts, so its length is halved; an empty list
        // gives H = 0.
        const int32_t H = static_cast<int32_t>(c.hist.size() / 2);
        const Outcome o = scoreLinks(edges.data(), 3, nodes.data(), 2, 3, c.hist.data(), H);
        EXPECT_EQ(o.status, c.status) << c.what;
        EXPECT_EQ(o.row, c.row) << c.what;
        EXPECT_EQ(o.column, c.column) << c.what;
        // One case has a NaN among its ids, which ordinary vector equality would report as
        // changed; the comparison of bytes does not.
        EXPECT_TRUE(sameBits(edges, c.edges)) << c.what;
    }
}

TEST(CheckLinkWeightInput, WithoutEdgeRowsNothingIsRead)
{
    // Two runs with nothing valid in them, and null pointers for EDGES with no rows: success means
    // that the check returned before it looked at either.
    const double hist[] = {kNaN, -5, 1e300, 0};
    HistogramTable table;
    EXPECT_FALSE(checkLinkWeightInput(nullptr, 0, 0, 0, hist, 2, table).failed());
}

TEST(ScatterAdd, PositionsOutsideTargetAreRefusedBeforeTheFirstAddition)
{
    // TARGET has four elements, so 5 is the first whole position past its end. 0.5 and -0.5 both
    // truncate to 0, one below the first position.
    const double bad[] = {0, -0.0, 0.5, -0.5, 5, kNaN, kInf, -kInf, 2147483648.0, 3e9, -3e9};
    for (double p : bad) {
        std::vector<double> target = {1, 2, 3, 4};
        // Two good positions come first, 1 and 4.99, which truncates to 4. Adding while checking
        // would leave 11 and 14 in TARGET before the third is refused; the test wants 1 and 4
        // still there.
        const double indices[] = {1, 4.99, p};
        const double values[] = {10, 20, 30};
        const Outcome o = scatterAdd(target.data(), target.size(), indices, values, 3);
        EXPECT_EQ(o.status, Status::badPosition) << p;
        EXPECT_EQ(o.row, 2) << p;
        EXPECT_EQ(target, (std::vector<double>{1, 2, 3, 4})) << p;
    }
    // An empty TARGET has no valid position, so position 1 is refused and the null pointer is
    // never written through. The temporary vectors live until the end of the full expression, long
    // enough for the call.
    EXPECT_EQ(scatterAdd(nullptr, 0, std::vector<double>{1}.data(), std::vector<double>{1}.data(), 1).status,
              Status::badPosition);
}

TEST(ScatterAdd, PositionsBeyond32BitsAreRefusedWhateverTheTargetSize)
{
    EXPECT_EQ(addressablePositions(6), 6);
    EXPECT_EQ(addressablePositions(static_cast<size_t>(kInt32Max)), kInt32Max);
    // One element past the 32-bit limit no longer raises the number of positions, so a larger
    // array is accepted but its tail cannot be addressed.
    EXPECT_EQ(addressablePositions(static_cast<size_t>(kInt32Max) + 1), kInt32Max);
    EXPECT_EQ(addressablePositions(std::numeric_limits<size_t>::max()), kInt32Max);
}

TEST(ScatterAdd, OverlapIsJudgedOnAddresses)
{
    const double block[6] = {};
    // Ranges exclude their end: elements 0 to 2 and 3 to 5 touch without sharing, while a first
    // range of four reaches element 3 and overlaps.
    EXPECT_FALSE(overlaps(block, 3, block + 3, 3));
    EXPECT_TRUE(overlaps(block, 4, block + 3, 3));
    EXPECT_TRUE(overlaps(block + 5, 1, block, 6));
    // An empty range holds no element and so shares none, even when its address lies inside the
    // other.
    EXPECT_FALSE(overlaps(block, 0, block, 6));
    EXPECT_FALSE(overlaps(block + 2, 0, block, 6));  // empty, inside another
    EXPECT_FALSE(overlaps(block, 6, block + 2, 0));
}

// TARGET sharing memory with INDICES or INCREMENTVALUES: each step reads its
// operands after the previous sum is stored, and a position that an addition
// has spoilt is refused when it is read; what was added before stays.
TEST(ScatterAdd, SharedOperandsAreReadStepByStepAndCheckedAsRead)
{
    struct Case {
        const char* what;
        std::vector<double> target;
        std::vector<double> other;  // the operand not shared, if any
        // Names the operands that are TARGET itself; other supplies the remaining one and stays
        // empty when both are shared.
        enum { indices, values, both } shared;
        Status status;
        int32_t row;
        std::vector<double> after;
    };
    // In the third case step 2 adds 2 to element 3, making it 4, and step 3 then reads 4 as a
    // position of three elements. In the last, step 1 makes element 2 equal 2, step 2 adds that 2
    // to element 1 for 3, and step 3 adds 1 for 4; values read up front would give 3.
    for (const Case& c : std::vector<Case>{
             {"position 2 turns NaN", {2, 1}, {kNaN, 0}, Case::indices, Status::badPosition, 1, {2, kNaN}},
             {"position 2 turns negative", {2, 1, 1}, {-3, 0, 0}, Case::indices, Status::badPosition, 1, {2, -2, 1}},
             {"position 3 grows past 3 at step 2", {1, 3, 2}, {0, 2, 0}, Case::indices, Status::badPosition, 2, {1, 3, 4}},
             {"all three shared, position 2 grows", {2, 1}, {}, Case::both, Status::badPosition, 1, {2, 3}},
             {"all three shared, staying valid", {1, 2}, {}, Case::both, Status::ok, 0, {2, 4}},
             {"values read after the previous sum", {1, 1, 1}, {2, 1, 1}, Case::values, Status::ok, 0, {4, 2, 1}},
         }) {
        std::vector<double> target = c.target;
        std::vector<double> other = c.other;
        const int32_t n = static_cast<int32_t>(target.size());
        // INDICES is TARGET unless the values alone are shared, and the next line mirrors this for
        // the values. With both shared, the two pointers are equal and other is never used.
        const double* indices = c.shared == Case::values ? other.data() : target.data();
        const double* values = c.shared == Case::indices ? other.data() : target.data();
        const Outcome o = scatterAdd(target.data(), target.size(), indices, values, n);
        EXPECT_EQ(o.status, c.status) << c.what;
        // For a refusal this is the step that read the spoilt position, counted from 0, so the
        // steps before it have taken effect and show in the expected result.
        EXPECT_EQ(o.row, c.row) << c.what;
        ASSERT_EQ(target.size(), c.after.size());
        // Bits are compared, but two NaNs count as equal whatever their bits, since an addition
        // need not preserve the sign or payload of a NaN.
        for (size_t k = 0; k < target.size(); ++k)
            EXPECT_TRUE(sameBits(target[k], c.after[k]) || (std::isnan(target[k]) && std::isnan(c.after[k])))
                << c.what << " at " << k << ": " << target[k];
    }
}

}  // namespace
}  // namespace regionfuse
