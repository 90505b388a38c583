// The merge scan: one pass over the edge rows in the caller's order, uniting
// the two roots of an edge when the rule's criterion accepts them.
#pragma once

#include <cstddef>
#include <cstdint>

#include <regionfuse/overlap.hpp>
#include <regionfuse/region_graph.hpp>
#include <regionfuse/status.hpp>

namespace regionfuse {

enum class Verdict {
    passOver,  // leave the pair apart and go on
    unite,
    refuse,    // end the call: the pair has a zero size or duration
};

// A scan writes all three arrays (the ids of EDGES, the rows of NODES that a
// union changes, the parents) and reads each after writing the others, so
// arrays that overlap would change one another under the scan and could send
// a lookup outside them. Of EDGES only the first three columns are touched.
template <class Layout>
Outcome checkRegionGraphSharing(const BasicRegionGraph<Layout>& g)
{
    const size_t edgeRows = static_cast<size_t>(g.edgeRows < 0 ? 0 : g.edgeRows);
    const size_t nodeRows = static_cast<size_t>(g.nodeRows < 0 ? 0 : g.nodeRows);
    const size_t nodeColumns = static_cast<size_t>(g.nodeColumns < 0 ? 0 : g.nodeColumns);
    const size_t edgeCount = kMinEdgeColumns * edgeRows;
    if (overlaps(g.edges, edgeCount, g.nodes, nodeRows * nodeColumns))
        return sharing(ArgumentRole::edges, ArgumentRole::nodes);
    if (overlaps(g.edges, edgeCount, g.parents, nodeRows)) return sharing(ArgumentRole::edges, ArgumentRole::parents);
    if (overlaps(g.nodes, nodeRows * nodeColumns, g.parents, nodeRows))
        return sharing(ArgumentRole::nodes, ArgumentRole::parents);
    return succeeded();
}

// One bit for each of the first 32 columns of NODES.
constexpr uint32_t columnBit(int32_t column) { return uint32_t{1} << column; }

// A union compares the two sizes with 1, in every merge.
inline constexpr uint32_t kUnionComparedColumns = columnBit(nodecol::size);

// No NaN in the columns of NODES that the merge compares (the bits of
// `columns`), which would let a comparison pass without a word. Checked with
// the ids, before anything is written. The first NaN of the lowest such
// column is reported, in either layout.
inline Outcome checkComparedColumns(const RegionGraph& g, uint32_t columns)
{
    for (int32_t c = 0; c < kMinNodeColumns; ++c) {
        if (!(columns & columnBit(c))) continue;
        const double* values = g.nodes + static_cast<ptrdiff_t>(c) * g.nodeRows;
        if (const int32_t r = firstNaN(values, g.nodeRows); r >= 0) return failure(Status::nanNodeValue, r, c);
    }
    return succeeded();
}

// Interleaved rows: one pass over the nodes, testing the compared columns of
// each without branches; only when a NaN is seen is its place searched, column
// by column as above.
inline Outcome checkComparedColumns(const InterleavedRegionGraph& g, uint32_t columns)
{
    int32_t compared[kMinNodeColumns];
    int32_t count = 0;
    for (int32_t c = 0; c < kMinNodeColumns; ++c)
        if (columns & columnBit(c)) compared[count++] = c;
    bool nan = false;
    for (int32_t r = 0; r < g.nodeRows; ++r) {
        const double* row = &g.node(r, 0);
        for (int32_t k = 0; k < count; ++k) nan |= row[compared[k]] != row[compared[k]];
    }
    if (!nan) return succeeded();
    for (int32_t k = 0; k < count; ++k)
        for (int32_t r = 0; r < g.nodeRows; ++r)
            if (g.node(r, compared[k]) != g.node(r, compared[k])) return failure(Status::nanNodeValue, r, compared[k]);
    return succeeded();
}

// A rule supplies the points where the deliverables differ:
//   bool stopBefore() const               further stop test before each row
//   Verdict judge(g, a, b, row) const     criterion on two distinct roots
//   void afterUnion()                     bookkeeping once a union is made
//   uint32_t comparedColumns              the columns of NODES that judge compares
//
// MIN_NODES is compared with the running node count, which starts at the row
// count of NODES in every call. Ordered comparisons: NaN never stops the scan.

// Rows ahead of the walk whose parents it fetches; the nodes those parents
// name are fetched half as far ahead, once the parents have arrived.
inline constexpr int32_t kFetchDistance = 16;

// The walk over the rows, once every check has passed: the arrays share no
// memory, so only the walk writes the ids, and only with ids of roots: each
// id stays valid as checked.
template <class Layout, class Rule>
Outcome walkRows(const BasicRegionGraph<Layout>& g, double minNodes, Rule& rule)
{
    int32_t nodeCount = g.nodeRows;
    double* const firstIds = g.edges;
    double* const secondIds = g.edges + g.edgeRows;
    for (int32_t i = 0; i < g.edgeRows; ++i) {
        // Hints only, written here in the walk: GCC 12 takes a function of
        // prefetches alone for one without effects and drops its calls. The
        // ids read are valid (all are checked, and the walk writes only ids
        // of roots); a union before the walk reaches the row only makes the
        // guess old.
        if constexpr (Layout::fetchAhead) {
            const int32_t last = g.edgeRows - 1;
            const int32_t far = i + kFetchDistance < last ? i + kFetchDistance : last;
            const int32_t near = i + kFetchDistance / 2 < last ? i + kFetchDistance / 2 : last;
            const double* const ends[] = {firstIds, secondIds};
            for (const double* ids : ends) {
                prefetch(&g.parents[toZeroBased(ids[far])]);
                const int32_t next = toZeroBased(g.parents[toZeroBased(ids[near])]);
                prefetch(&g.parents[next]);
                prefetch(&g.node(next, 0));
                prefetch(&g.node(next, kMinNodeColumns - 1));
            }
        }
        if (minNodes >= static_cast<double>(nodeCount) || rule.stopBefore()) break;

        const int32_t p = findRoot(g.parents, g.nodeRows, toZeroBased(firstIds[i]));
        if (p == kNoRoot) return chainFailure(g, i, edgecol::first);
        const int32_t q = findRoot(g.parents, g.nodeRows, toZeroBased(secondIds[i]));
        if (q == kNoRoot) return chainFailure(g, i, edgecol::second);
        firstIds[i] = static_cast<double>(p + 1);
        secondIds[i] = static_cast<double>(q + 1);
        if (p == q) continue;

        switch (rule.judge(g, p, q, i)) {
        case Verdict::passOver: continue;
        case Verdict::refuse: return failure(Status::zeroSizeOrDuration, i);
        case Verdict::unite: break;
        }
        if (const Status s = uniteRoots(p, q, i, g); s != Status::ok) return failure(s, i);
        --nodeCount;
        rule.afterUnion();
    }
    return succeeded();
}

template <class Layout, class Rule>
Outcome mergeScan(const BasicRegionGraph<Layout>& g, double minNodes, Rule& rule)
{
    auto stopsBefore = [&] { return minNodes >= static_cast<double>(g.nodeRows) || rule.stopBefore(); };

    if (const Outcome shared = checkRegionGraphSharing(g); shared.failed()) return shared;
    // A scan that stops before its first row touches nothing, whatever the ids.
    if (g.edgeRows <= 0 || stopsBefore()) return succeeded();
    if (const Outcome ids = checkNodeIds(g); ids.failed()) return ids;
    if (const Outcome nan = checkComparedColumns(g, kUnionComparedColumns | Rule::comparedColumns); nan.failed())
        return nan;
    return walkRows(g, minNodes, rule);
}

// mergeScan for a caller that owns NODES and NODESPARENTS and hands them to
// scan after scan with the same rule (the segmentation's voxel walk, in
// blocks of edges); the plug-ins and the module never call it. It checks what
// the new rows bring, the sharing and the edge ids, but not the nodes and
// parents again: they passed mergeScan's checks in the first call, and since
// then only scans wrote them, with ids of roots and with values formed from
// checked ones (sums, minimums, maximums; a NaN weight reaches maxWeight only
// through a union, which AlikeRule, the one rule comparing it, never makes on
// a NaN weight). Costs O(rows), not O(nodes), so the blocks can stay small.
template <class Layout, class Rule>
Outcome mergeScanOnCheckedNodes(const BasicRegionGraph<Layout>& g, double minNodes, Rule& rule)
{
    if (const Outcome shared = checkRegionGraphSharing(g); shared.failed()) return shared;
    if (g.edgeRows <= 0) return succeeded();
    if (const Outcome ids = checkEdgeIds(g); ids.failed()) return ids;
    return walkRows(g, minNodes, rule);
}

}  // namespace regionfuse
