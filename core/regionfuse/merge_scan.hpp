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

// Whether the two id columns of EDGES share memory with what a union writes.
inline bool idsShareMemory(const RegionGraph& g)
{
    const size_t ids = 2 * static_cast<size_t>(g.edgeRows);
    const size_t rows = static_cast<size_t>(g.nodeRows);
    const size_t columns = static_cast<size_t>(g.nodeColumns < 0 ? 0 : g.nodeColumns);
    return overlaps(g.edges, ids, g.nodes, rows * columns) || overlaps(g.edges, ids, g.parents, rows);
}

// A rule supplies the three points where the deliverables differ:
//   bool stopBefore() const               further stop test before each row
//   Verdict judge(g, a, b, row) const     criterion on two distinct roots
//   void afterUnion()                     bookkeeping once a union is made
//
// MIN_NODES is compared with the running node count, which starts at the row
// count of NODES in every call. Ordered comparisons: NaN never stops the scan.
template <class Rule>
Outcome mergeScan(const RegionGraph& g, double minNodes, Rule& rule)
{
    int32_t nodeCount = g.nodeRows;
    auto stopsBefore = [&] { return minNodes >= static_cast<double>(nodeCount) || rule.stopBefore(); };

    // A scan that stops before its first row touches nothing, whatever the ids.
    if (g.edgeRows <= 0 || stopsBefore()) return succeeded();
    if (const Outcome ids = checkNodeIds(g); ids.failed()) return ids;

    double* const firstIds = g.edges;
    double* const secondIds = g.edges + g.edgeRows;
    // The caller may pass one array as both EDGES and NODES, or as EDGES and
    // NODESPARENTS: a union then writes sizes, weights or parents over the ids
    // of later rows, so each id is checked again right before it is followed.
    // Where the ids share no memory with either, only the scan writes them,
    // and only with ids of roots.
    const bool recheck = idsShareMemory(g);
    for (int32_t i = 0; i < g.edgeRows; ++i) {
        if (i > 0 && stopsBefore()) break;

        if (recheck && !isOneBasedIndex(firstIds[i], g.nodeRows))
            return outOfRange(Status::badEdgeId, i, edgecol::first, g.nodeRows);
        const int32_t p = findRoot(g.parents, g.nodeRows, toZeroBased(firstIds[i]));
        if (p == kNoRoot) return failure(Status::parentCycle, i, edgecol::first);
        if (recheck && !isOneBasedIndex(secondIds[i], g.nodeRows))
            return outOfRange(Status::badEdgeId, i, edgecol::second, g.nodeRows);
        const int32_t q = findRoot(g.parents, g.nodeRows, toZeroBased(secondIds[i]));
        if (q == kNoRoot) return failure(Status::parentCycle, i, edgecol::second);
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

}  // namespace regionfuse
