// One fuzz run of the merge scan under a rule: a region graph of any shape
// and content, its arrays separate or one array passed twice, as a caller can.
#pragma once

#include "fuzz_input.hpp"
#include <regionfuse/merge_rules.hpp>

namespace regionfuse::fuzz {

enum class Sharing { none, edgesAreNodes, edgesAreParents };

struct FuzzGraph {
    Sharing sharing = Sharing::none;
    int32_t edgeRows = 0;
    int32_t edgeColumns = kMinEdgeColumns;
    int32_t nodeRows = 0;
    int32_t nodeColumns = kMinNodeColumns;
    // Each array is an allocation of its own, exactly as long as it must be,
    // so that AddressSanitizer sees any step outside it. A shared array lives
    // in `edges` alone.
    std::vector<double> edges, nodes, parents;

    RegionGraph view()
    {
        double* e = edges.data();
        return RegionGraph{e, edgeRows, sharing == Sharing::edgesAreNodes ? e : nodes.data(), nodeRows, nodeColumns,
                           sharing == Sharing::edgesAreParents ? e : parents.data()};
    }
};

inline FuzzGraph makeGraph(Input& in)
{
    FuzzGraph g;
    const int32_t mode = in.count(3);
    g.sharing = mode == 1 ? Sharing::edgesAreNodes : mode == 2 ? Sharing::edgesAreParents : Sharing::none;
    // Now and then a graph large enough for long chains and cycles.
    const int32_t maxNodes = in.count(7) == 0 ? 3000 : 24;
    g.nodeRows = in.count(maxNodes);
    g.nodeColumns = kMinNodeColumns + in.count(3);
    g.edgeRows = in.count(24);
    g.edgeColumns = kMinEdgeColumns + in.count(1);
    if (g.sharing == Sharing::edgesAreNodes) {
        g.edgeRows = g.nodeRows;
        g.edgeColumns = g.nodeColumns;
    } else if (g.sharing == Sharing::edgesAreParents) {
        g.nodeRows = g.edgeRows * g.edgeColumns;
    }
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

    if (g.sharing == Sharing::edgesAreNodes) {
        g.edges = g.nodes;
        g.nodes.clear();
    } else if (g.sharing == Sharing::edgesAreParents) {
        g.edges = g.parents;
        g.parents.clear();
    } else {
        g.edges.assign(static_cast<size_t>(g.edgeRows) * static_cast<size_t>(g.edgeColumns), 0.0);
        for (int32_t c = 0; c < g.edgeColumns; ++c)
            for (int32_t i = 0; i < g.edgeRows; ++i)
                g.edges[static_cast<size_t>(c) * static_cast<size_t>(g.edgeRows) + static_cast<size_t>(i)] =
                    c <= edgecol::second ? (messy ? in.number(R) : in.valid(R)) : in.value();
    }
    if (g.sharing == Sharing::edgesAreNodes)  // ids where the ids are read
        for (int32_t c = edgecol::first; c <= edgecol::second; ++c)
            for (int32_t i = 0; i < g.edgeRows; ++i)
                g.edges[static_cast<size_t>(c) * static_cast<size_t>(R) + static_cast<size_t>(i)] =
                    messy ? in.number(R) : in.valid(R);
    return g;
}

inline bool mergeStatus(Status s)
{
    return s == Status::ok || s == Status::nodeSizeBelowOne || s == Status::zeroSizeOrDuration ||
           s == Status::parentCycle || s == Status::badEdgeId || s == Status::badParentId;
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
    const bool validIds = !checkNodeIds(g.view()).failed();
    const Outcome o = mergeScan(g.view(), minNodes, rule);
    FUZZ_REQUIRE(mergeStatus(o.status));
    if (o.failed()) FUZZ_REQUIRE(o.row >= 0 && (o.row < g.edgeRows || o.row < g.nodeRows));

    if (g.sharing == Sharing::none) {
        // A bad id is refused before the first write.
        if (o.status == Status::badEdgeId || o.status == Status::badParentId)
            FUZZ_REQUIRE(sameBits(g.edges, before.edges) && sameBits(g.nodes, before.nodes) &&
                         sameBits(g.parents, before.parents));
        // Every id the scan writes names a node: valid ids stay valid.
        if (validIds) FUZZ_REQUIRE(!checkNodeIds(g.view()).failed());
        FUZZ_REQUIRE(validIds || o.status == Status::badEdgeId || o.status == Status::badParentId ||
                     sameBits(g.edges, before.edges));
    }

    Rule again = makeRule(in);
    const Outcome second = mergeScan(g.view(), minNodes, again);
    FUZZ_REQUIRE(mergeStatus(second.status));
    return 0;
}

}  // namespace regionfuse::fuzz
