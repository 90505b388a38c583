// One fuzz run of the merge scan under a rule: a region graph of any shape
// and content, its arrays separate or placed in one block of memory, apart,
// side by side or overlapping, as a caller can pass slices of one array.
#pragma once

#include <algorithm>

#include "fuzz_input.hpp"
#include <regionfuse/merge_rules.hpp>

namespace regionfuse::fuzz {

// Where the three arrays start in one block, in doubles.
struct Placement {
    size_t edges = 0, nodes = 0, parents = 0;
};

struct FuzzGraph {
    bool oneBlock = false;
    Placement at;
    int32_t edgeRows = 0;
    int32_t edgeColumns = kMinEdgeColumns;
    int32_t nodeRows = 0;
    int32_t nodeColumns = kMinNodeColumns;
    // Separate arrays are allocations of their own, exactly as long as they
    // must be, and so is one block, so that AddressSanitizer sees any step
    // outside them.
    std::vector<double> edges, nodes, parents, block;

    size_t edgeCount() const { return static_cast<size_t>(edgeRows) * static_cast<size_t>(edgeColumns); }
    size_t nodeCount() const { return static_cast<size_t>(nodeRows) * static_cast<size_t>(nodeColumns); }

    RegionGraph view()
    {
        if (!oneBlock)
            return RegionGraph{edges.data(), edgeRows, nodes.data(), nodeRows, nodeColumns, parents.data()};
        double* b = block.data();
        return RegionGraph{b + at.edges, edgeRows, b + at.nodes, nodeRows, nodeColumns, b + at.parents};
    }

    // Whether two of the arrays share a double of the block, judged on
    // positions in it: of EDGES the three columns a scan touches.
    bool overlapping() const
    {
        if (!oneBlock) return false;
        auto meet = [](size_t a, size_t n, size_t b, size_t m) { return n > 0 && m > 0 && a < b + m && b < a + n; };
        const size_t e = static_cast<size_t>(kMinEdgeColumns) * static_cast<size_t>(edgeRows);
        const size_t r = static_cast<size_t>(nodeRows);
        return meet(at.edges, e, at.nodes, nodeCount()) || meet(at.edges, e, at.parents, r) ||
               meet(at.nodes, nodeCount(), at.parents, r);
    }

    std::vector<double> memory() const { return oneBlock ? block : edges; }
};

inline FuzzGraph makeGraph(Input& in)
{
    FuzzGraph g;
    g.oneBlock = in.count(2) == 0;
    // Now and then a graph large enough for long chains and cycles.
    const int32_t maxNodes = in.count(7) == 0 ? 3000 : 24;
    g.nodeRows = in.count(maxNodes);
    g.nodeColumns = kMinNodeColumns + in.count(3);
    g.edgeRows = in.count(24);
    g.edgeColumns = kMinEdgeColumns + in.count(1);
    const int32_t R = g.nodeRows;

    g.nodes.assign(static_cast<size_t>(R) * static_cast<size_t>(g.nodeColumns), 0.0);
    for (int32_t c = 0; c < g.nodeColumns; ++c)
        for (int32_t r = 0; r < R; ++r) {
            double& x = g.nodes[static_cast<size_t>(c) * static_cast<size_t>(R) + static_cast<size_t>(r)];
            // Sizes mostly 1 or more, so that unions happen.
            x = c == nodecol::size && in.flag() ? 1.0 + in.count(3) : in.value();
        }

    // Most graphs hold only valid ids, so that the scan gets to its unions and
    // to chains that never end; the others may hold anything.
    const bool messy = in.count(3) == 0;
    g.parents.resize(static_cast<size_t>(R));
    for (int32_t k = 0; k < R; ++k) {
        double& p = g.parents[static_cast<size_t>(k)];
        switch (in.count(messy ? 5 : 4)) {
        case 0:
        case 1: p = k + 1.0; break;                // a root
        case 2: p = in.count(k) + 1.0; break;      // a forest
        case 3: p = in.valid(R); break;            // cycles too
        case 4: p = k + 1.5; break;                // truncates to itself, never a root
        default: p = in.number(R); break;          // anything
        }
    }

    g.edges.assign(g.edgeCount(), 0.0);
    for (int32_t c = 0; c < g.edgeColumns; ++c)
        for (int32_t i = 0; i < g.edgeRows; ++i)
            g.edges[static_cast<size_t>(c) * static_cast<size_t>(g.edgeRows) + static_cast<size_t>(i)] =
                c <= edgecol::second ? (messy ? in.number(R) : in.valid(R)) : in.value();

    if (g.oneBlock) {
        // Each start anywhere up to the total length, so that overlaps of
        // every pair and arrays side by side come often; copied in order, a
        // later array over an earlier one, as slices of one array are.
        const int32_t total = static_cast<int32_t>(g.edgeCount() + g.nodeCount() + g.parents.size());
        g.at = Placement{static_cast<size_t>(in.count(total)), static_cast<size_t>(in.count(total)),
                         static_cast<size_t>(in.count(total))};
        if (in.count(3) == 0) g.at.parents = g.at.nodes + 1;  // NODESPARENTS as NODES(2:R+1)
        size_t end = g.at.edges + g.edgeCount();
        end = std::max(end, g.at.nodes + g.nodeCount());
        end = std::max(end, g.at.parents + g.parents.size());
        g.block.assign(end, 0.0);
        std::copy(g.edges.begin(), g.edges.end(), g.block.begin() + static_cast<ptrdiff_t>(g.at.edges));
        std::copy(g.nodes.begin(), g.nodes.end(), g.block.begin() + static_cast<ptrdiff_t>(g.at.nodes));
        std::copy(g.parents.begin(), g.parents.end(), g.block.begin() + static_cast<ptrdiff_t>(g.at.parents));
        g.edges.clear();
        g.nodes.clear();
        g.parents.clear();
    }
    return g;
}

inline bool mergeStatus(Status s)
{
    return s == Status::ok || s == Status::nodeSizeBelowOne || s == Status::zeroSizeOrDuration ||
           s == Status::parentCycle || s == Status::badEdgeId || s == Status::badParentId ||
           s == Status::fractionalSelfParent || s == Status::nanNodeValue || s == Status::sharedMemory;
}

// Refusals that come before the first write.
inline bool refusedBeforeWriting(Status s)
{
    return s == Status::badEdgeId || s == Status::badParentId || s == Status::nanNodeValue ||
           s == Status::sharedMemory;
}

// Runs the scan twice, as a caller may call again on what a call left.
template <class Rule, class MakeRule>
int fuzzMergeScan(const uint8_t* data, size_t size, MakeRule makeRule)
{
    Input in(data, size);
    FuzzGraph g = makeGraph(in);
    const double minNodes = in.flag() ? in.number(g.nodeRows) : in.value();
    Rule rule = makeRule(in);

    const FuzzGraph before = g;
    const bool overlapping = g.overlapping();
    const bool validIds = !overlapping && !checkNodeIds(g.view()).failed();
    const Outcome o = mergeScan(g.view(), minNodes, rule);
    FUZZ_REQUIRE(mergeStatus(o.status));
    // Arrays that overlap are refused, whatever else they hold, and only they.
    FUZZ_REQUIRE((o.status == Status::sharedMemory) == overlapping);
    if (o.failed() && o.status != Status::sharedMemory)
        FUZZ_REQUIRE(o.row >= 0 && (o.row < g.edgeRows || o.row < g.nodeRows));

    if (refusedBeforeWriting(o.status))
        FUZZ_REQUIRE(sameBits(g.memory(), before.memory()) && sameBits(g.nodes, before.nodes) &&
                     sameBits(g.parents, before.parents));
    if (!overlapping) {
        // Every id the scan writes names a node: valid ids stay valid.
        if (validIds) FUZZ_REQUIRE(!checkNodeIds(g.view()).failed());
        FUZZ_REQUIRE(validIds || o.status == Status::badEdgeId || o.status == Status::badParentId ||
                     sameBits(g.memory(), before.memory()));
    }

    Rule again = makeRule(in);
    const Outcome second = mergeScan(g.view(), minNodes, again);
    FUZZ_REQUIRE(mergeStatus(second.status));
    return 0;
}

}  // namespace regionfuse::fuzz
