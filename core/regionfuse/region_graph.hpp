// The region graph: EDGES, NODES and NODESPARENTS as the caller's column-major
// double arrays, the union-find lookup and the union step.
#pragma once

#include <cstddef>
#include <cstdint>

#include <regionfuse/one_based_index.hpp>
#include <regionfuse/prefetch.hpp>
#include <regionfuse/status.hpp>

namespace regionfuse {

// Zero-based columns of NODES.
namespace nodecol {
inline constexpr int32_t maxWeight = 0;
inline constexpr int32_t size = 1;
inline constexpr int32_t rank = 2;
inline constexpr int32_t attrMax = 3;
// columns 4 to 6 are carried along untouched
inline constexpr int32_t timeMin = 7;
inline constexpr int32_t timeMax = 8;
inline constexpr int32_t span1Min = 9;
inline constexpr int32_t span1Max = 10;
inline constexpr int32_t span2Min = 11;
inline constexpr int32_t span2Max = 12;
inline constexpr int32_t firstFeature = 13;
}  // namespace nodecol

// Zero-based columns of EDGES.
namespace edgecol {
inline constexpr int32_t first = 0;
inline constexpr int32_t second = 1;
inline constexpr int32_t weight = 2;
}  // namespace edgecol

inline constexpr int32_t kMinEdgeColumns = 3;
inline constexpr int32_t kMinNodeColumns = 13;

// How NODES lies in memory: the offset of node n's column c in an array of
// `rows` nodes of `columns` columns each.
// The plug-ins' and the module's arrays: each column contiguous.
struct ColumnMajorNodes {
    // A node's columns lie a column apart: too many lines to fetch ahead.
    static constexpr bool fetchAhead = false;
    static ptrdiff_t offset(int32_t n, int32_t column, int32_t rows, int32_t /*columns*/)
    {
        return static_cast<ptrdiff_t>(column) * rows + n;
    }
};
// Each node's columns side by side: a union then reads and writes the few
// cache lines of two nodes, not one line a column. For callers that own their
// NODES (the segmentation's voxel walk); the plug-ins' layout stays column-major.
struct InterleavedNodes {
    // A node's columns lie on two or three cache lines: worth fetching ahead.
    static constexpr bool fetchAhead = true;
    static ptrdiff_t offset(int32_t n, int32_t column, int32_t /*rows*/, int32_t columns)
    {
        return static_cast<ptrdiff_t>(n) * columns + column;
    }
};

// A view of the caller's three arrays; nothing is owned. NODES holds
// nodeRows * nodeColumns doubles in the order Layout gives.
template <class Layout>
struct BasicRegionGraph {
    double* edges;
    int32_t edgeRows;
    double* nodes;
    int32_t nodeRows;
    int32_t nodeColumns;
    double* parents;  // nodeRows entries, read linearly

    double& node(int32_t n, int32_t column) const
    {
        return nodes[Layout::offset(n, column, nodeRows, nodeColumns)];
    }
    double& edge(int32_t row, int32_t column) const
    {
        return edges[static_cast<ptrdiff_t>(column) * edgeRows + row];
    }
};

using RegionGraph = BasicRegionGraph<ColumnMajorNodes>;
using InterleavedRegionGraph = BasicRegionGraph<InterleavedNodes>;

// Returned by findRoot when the chain from the start node never reaches a root.
inline constexpr int32_t kNoRoot = -1;

// Root of `start`, re-pointing only `start` at it. A chain longer than the
// node count must revisit a node, so it is reported instead of followed.
// Every entry must already be a valid id (see checkNodeIds).
inline int32_t findRoot(double* parents, int32_t nodeCount, int32_t start)
{
    int32_t j = start;
    for (int32_t steps = 0; !(parents[j] - 1.0 == static_cast<double>(j)); ++steps) {
        if (steps == nodeCount) return kNoRoot;
        j = toZeroBased(parents[j]);
    }
    parents[start] = static_cast<double>(j + 1);
    return j;
}

// Why the chain from the id EDGES(row, column) never reached a root: a loop,
// or an entry such as 4.9 at node 4, which truncates to its own node's id
// without passing the root test. Such an entry ends every chain that meets
// it, so the walk that gave up stands on it.
template <class Layout>
Outcome chainFailure(const BasicRegionGraph<Layout>& g, int32_t row, int32_t column)
{
    int32_t j = toZeroBased(g.edge(row, column));
    for (int32_t steps = 0; steps <= g.nodeRows; ++steps) {
        const int32_t next = toZeroBased(g.parents[j]);
        if (next == j) return failure(Status::fractionalSelfParent, j);
        j = next;
    }
    return failure(Status::parentCycle, row, column);
}

// The ids of both ends of every edge name rows of NODES.
template <class Layout>
Outcome checkEdgeIds(const BasicRegionGraph<Layout>& g)
{
    for (int32_t c = edgecol::first; c <= edgecol::second; ++c) {
        const double* ids = g.edges + static_cast<ptrdiff_t>(c) * g.edgeRows;
        if (const int32_t i = firstNonIndex(ids, g.edgeRows, g.nodeRows); i >= 0)
            return outOfRange(Status::badEdgeId, i, c, g.nodeRows);
    }
    return succeeded();
}

// Every id the scan will follow must name a row of NODES, so that no lookup
// leaves NODESPARENTS or NODES. Checked before the scan writes anything.
template <class Layout>
Outcome checkNodeIds(const BasicRegionGraph<Layout>& g)
{
    if (const Outcome edges = checkEdgeIds(g); edges.failed()) return edges;
    if (const int32_t k = firstNonIndex(g.parents, g.nodeRows, g.nodeRows); k >= 0)
        return outOfRange(Status::badParentId, k, 0, g.nodeRows);
    return succeeded();
}

// Unites the distinct roots a and b along edge `row`. On equal (or NaN) ranks
// a survives, so the caller's column order is part of the result.
template <class Layout>
Status uniteRoots(int32_t a, int32_t b, int32_t row, const BasicRegionGraph<Layout>& g)
{
    int32_t s = a;
    int32_t t = b;
    const double rankA = g.node(a, nodecol::rank);
    const double rankB = g.node(b, nodecol::rank);
    if (rankA > rankB) {
    } else if (rankB > rankA) {
        s = b;
        t = a;
    } else {
        g.node(a, nodecol::rank) = rankA + 1.0;
    }

    const double w = g.edge(row, edgecol::weight);
    const double ns = g.node(s, nodecol::size);
    const double nt = g.node(t, nodecol::size);
    if (1.0 > ns || 1.0 > nt) return Status::nodeSizeBelowOne;

    g.node(s, nodecol::size) = nt + ns;
    g.node(t, nodecol::size) = 0.0;

    double& xw = g.node(s, nodecol::maxWeight);
    const double m = xw > g.node(t, nodecol::maxWeight) ? xw : g.node(t, nodecol::maxWeight);
    xw = m > w ? m : w;

    // The survivor keeps its value only when it strictly wins; ties and NaN
    // take the absorbed root's value.
    auto minRule = [&](int32_t c) {
        double& x = g.node(s, c);
        const double y = g.node(t, c);
        x = y > x ? x : y;
    };
    auto maxRule = [&](int32_t c) {
        double& x = g.node(s, c);
        const double y = g.node(t, c);
        x = x > y ? x : y;
    };
    minRule(nodecol::timeMin);
    maxRule(nodecol::timeMax);
    minRule(nodecol::span1Min);
    maxRule(nodecol::span1Max);
    minRule(nodecol::span2Min);
    maxRule(nodecol::span2Max);
    maxRule(nodecol::attrMax);

    g.parents[s] = static_cast<double>(s + 1);
    g.parents[t] = static_cast<double>(s + 1);

    // Size-weighted mean with the sizes from before the union: two products,
    // one sum, one division, each rounded on its own.
    const double total = nt + ns;
    for (int32_t c = nodecol::firstFeature; c < g.nodeColumns; ++c) {
        double& x = g.node(s, c);
        x = (nt * g.node(t, c) + ns * x) / total;
    }

    g.edge(row, edgecol::first) = static_cast<double>(s + 1);
    g.edge(row, edgecol::second) = static_cast<double>(s + 1);
    return Status::ok;
}

}  // namespace regionfuse
