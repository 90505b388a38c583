// The three merge rules that run on the one merge scan.
#pragma once

#include <cstdint>

#include <regionfuse/merge_scan.hpp>
#include <regionfuse/region_graph.hpp>

namespace regionfuse {

// A fixed number of unions, no criterion. The quota is a double lowered by
// 1.0 per union, so 2.5 allows two unions and NaN or +Inf never stops.
struct QuotaRule {
    static constexpr uint32_t comparedColumns = 0;
    double quota;

    bool stopBefore() const { return 1.0 > quota; }
    template <class Graph>
    Verdict judge(const Graph&, int32_t, int32_t, int32_t) const { return Verdict::unite; }
    void afterUnion() { quota -= 1.0; }
};

// Time ranges are disjoint when one starts strictly after the other ends;
// a NaN bound makes both comparisons false, so the ranges count as overlapping.
template <class Graph>
bool timeRangesDisjoint(const Graph& g, int32_t a, int32_t b)
{
    return g.node(b, nodecol::timeMin) > g.node(a, nodecol::timeMax) ||
           g.node(a, nodecol::timeMin) > g.node(b, nodecol::timeMax);
}

// Unites when the weight is at most 0, or within both regions' merge
// threshold SCALE / (size / duration) + maxWeight.
struct AlikeRule {
    static constexpr uint32_t comparedColumns = columnBit(nodecol::size) | columnBit(nodecol::timeMin) |
                                                columnBit(nodecol::timeMax) | columnBit(nodecol::maxWeight);
    double scale;
    bool overlapOnly;

    bool stopBefore() const { return false; }

    // (timeMax - timeMin) + 1, in that order.
    template <class Graph>
    static double duration(const Graph& g, int32_t r)
    {
        return (g.node(r, nodecol::timeMax) - g.node(r, nodecol::timeMin)) + 1.0;
    }

    template <class Graph>
    double threshold(const Graph& g, int32_t r, double size, double duration) const
    {
        return scale / (size / duration) + g.node(r, nodecol::maxWeight);
    }

    template <class Graph>
    Verdict judge(const Graph& g, int32_t a, int32_t b, int32_t row) const
    {
        if (overlapOnly && timeRangesDisjoint(g, a, b)) return Verdict::passOver;

        const double sizeA = g.node(a, nodecol::size);
        const double sizeB = g.node(b, nodecol::size);
        const double durationA = duration(g, a);
        const double durationB = duration(g, b);
        // Checked before the weight is read: a degenerate region ends the call
        // whatever the weight of the edge that reaches it.
        if (sizeA == 0.0 || sizeB == 0.0 || durationA == 0.0 || durationB == 0.0) return Verdict::refuse;

        const double w = g.edge(row, edgecol::weight);
        if (0.0 >= w) return Verdict::unite;
        return w <= threshold(g, a, sizeA, durationA) && w <= threshold(g, b, sizeB, durationB)
                   ? Verdict::unite
                   : Verdict::passOver;
    }

    void afterUnion() {}
};

// Absorbs regions that fall short of a minimum: disjoint pairs are judged by
// duration alone, overlapping pairs by mean size and the two span lengths.
// Every test is strict, so a value equal to its minimum does not unite.
struct MinorRule {
    static constexpr uint32_t comparedColumns =
        columnBit(nodecol::size) | columnBit(nodecol::timeMin) | columnBit(nodecol::timeMax) |
        columnBit(nodecol::span1Min) | columnBit(nodecol::span1Max) | columnBit(nodecol::span2Min) |
        columnBit(nodecol::span2Max);
    double minMeanSize;
    double minSpan1;
    double minSpan2;
    double minDuration;

    // With every minimum at or below 1 no region can fall short; NaN is not
    // <= 1, so a NaN minimum keeps the scan running.
    bool nothingToAbsorb() const
    {
        return minMeanSize <= 1.0 && minSpan1 <= 1.0 && minSpan2 <= 1.0 && minDuration <= 1.0;
    }

    bool stopBefore() const { return false; }

    // Extents as (max + 1) - min, in that order.
    template <class Graph>
    static double extent(const Graph& g, int32_t r, int32_t minColumn, int32_t maxColumn)
    {
        return (g.node(r, maxColumn) + 1.0) - g.node(r, minColumn);
    }

    template <class Graph>
    bool fallsShortInTime(const Graph& g, int32_t r) const
    {
        return minDuration > extent(g, r, nodecol::timeMin, nodecol::timeMax);
    }

    template <class Graph>
    bool fallsShortInSpace(const Graph& g, int32_t r) const
    {
        const double meanSize = g.node(r, nodecol::size) / extent(g, r, nodecol::timeMin, nodecol::timeMax);
        return minMeanSize > meanSize ||
               minSpan1 > extent(g, r, nodecol::span1Min, nodecol::span1Max) ||
               minSpan2 > extent(g, r, nodecol::span2Min, nodecol::span2Max);
    }

    template <class Graph>
    Verdict judge(const Graph& g, int32_t a, int32_t b, int32_t) const
    {
        const bool shortOfMinimum = timeRangesDisjoint(g, a, b)
                                        ? fallsShortInTime(g, a) || fallsShortInTime(g, b)
                                        : fallsShortInSpace(g, a) || fallsShortInSpace(g, b);
        return shortOfMinimum ? Verdict::unite : Verdict::passOver;
    }

    void afterUnion() {}
};

}  // namespace regionfuse
