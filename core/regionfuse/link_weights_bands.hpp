// Where successive edges join rows far apart, every bin is a read from a page
// of its own, and the page walks set the pace. Weighting together the edges
// whose two ends lie in the same pair of bands of rows keeps only a few bands'
// pages and lines in use at a time. Each edge takes its histograms in turn, as
// in the edge order, so its weight has the same bits; only the order of the
// edges changes, which nothing reads while column 3 shares no memory with
// NODES or HIST_COLUMNS.
//
// The edges of a pair of bands are chained through column 3: an edge's entry
// holds the next edge of its chain until its weight replaces it. The first
// edge of each chain is kept in a table of kMaxBandPairs 32-bit indices.
#pragma once

#include <cstddef>
#include <cstdint>

#include <regionfuse/link_weights_lanes.hpp>
#include <regionfuse/link_weights_plain.hpp>
#include <regionfuse/one_based_index.hpp>
#include <regionfuse/prefetch.hpp>

namespace regionfuse {

// The first edge of each chain, one per pair of bands: 100 bands a side at
// most, 40 KB on the stack.
inline constexpr int32_t kMaxBandPairs = 10000;

inline constexpr int32_t kNoEdge = -1;

// As many pairs of bands as the table of heads holds, each with this many
// edges at least, and no fewer bands a side than kMinBandsPerSide.
inline constexpr int32_t kEdgesPerBandPair = 64;
inline constexpr int32_t kMinBandsPerSide = 8;

// Bands of equal numbers of rows. A row's band comes from one product,
// rounded either way near a boundary: any band is correct, only locality is
// at stake.
struct RowBands {
    int32_t perSide;
    double perRow;  // bands per row

    int32_t of(int32_t row) const
    {
        const int32_t band = static_cast<int32_t>(static_cast<double>(row) * perRow);
        return band < perSide ? band : perSide - 1;
    }
};

inline int32_t floorSqrt(int64_t v)
{
    int64_t r = 0;
    while ((r + 1) * (r + 1) <= v) ++r;
    return static_cast<int32_t>(r);
}

// perSide bands a side, at most the rows and as many as the heads hold.
inline RowBands rowBandsOf(int32_t nodeRows, int32_t perSide)
{
    if (perSide > nodeRows) perSide = nodeRows;
    if (static_cast<int64_t>(perSide) * perSide > kMaxBandPairs) perSide = floorSqrt(kMaxBandPairs);
    if (perSide < 1) return RowBands{0, 0.0};
    const int64_t rowsPerBand = (static_cast<int64_t>(nodeRows) + perSide - 1) / perSide;
    return RowBands{perSide, 1.0 / static_cast<double>(rowsPerBand)};
}

// As many bands a side as the heads and the edges allow.
inline RowBands rowBandsFor(int32_t nodeRows, int32_t E)
{
    return rowBandsOf(nodeRows, floorSqrt(E / kEdgesPerBandPair));
}

// The bins of the short runs of an edge ahead; longer runs keep the memory
// busy by themselves.
inline void prefetchShortRuns(const double* nodes, int32_t nodeRows, const HistogramTable& table, int32_t a,
                              int32_t b, int32_t shortRun)
{
    for (int32_t j = 0; j < table.rows(); ++j) {
        const HistogramRun run = table.run(j);
        if (run.binCount > 0 && run.binCount <= shortRun) prefetchBins(nodes, nodeRows, run, a, b);
    }
}

// Walks the chains L at a time, lane l on a chain of its own; a lane whose
// chain ends takes the next chain. Once no chain is left to take, the lanes'
// last chains are finished one edge at a time.
template <class Distance>
struct BandWalk {
    const double* nodes;
    int32_t nodeRows;
    const HistogramTable& table;
    const double* firstIds;
    const double* secondIds;
    double* links;  // then the weights
    const int32_t* heads;
    int32_t pairs;
    int32_t shortRun;

    // The link is read before the weight replaces it; the rows of EDGES of
    // the edge after the next, and the bins of the next, are fetched meanwhile.
    int32_t nextAndFetch(int32_t edge) const
    {
        const int32_t next = static_cast<int32_t>(links[edge]);
        if (next != kNoEdge) {
            const int32_t afterNext = static_cast<int32_t>(links[next]);
            if (afterNext != kNoEdge) {
                prefetch(firstIds + afterNext);
                prefetch(secondIds + afterNext);
                prefetch(links + afterNext);
            }
            prefetchShortRuns(nodes, nodeRows, table, toZeroBased(firstIds[next]), toZeroBased(secondIds[next]),
                              shortRun);
        }
        return next;
    }

    template <int L>
    [[gnu::always_inline]] int32_t run()
    {
        using V = LaneValues<L>;
        V bufferA[kMaxHistBins / L];
        V bufferB[kMaxHistBins / L];
        int32_t edge[L];
        for (int32_t l = 0; l < L; ++l) edge[l] = kNoEdge;
        int32_t chain = 0;
        for (;;) {
            bool allLanes = true;
            for (int32_t l = 0; l < L; ++l) {
                while (edge[l] == kNoEdge && chain < pairs) edge[l] = heads[chain++];
                allLanes = allLanes && edge[l] != kNoEdge;
            }
            if (!allLanes) break;
            ptrdiff_t a[L];
            ptrdiff_t b[L];
            int32_t next[L];
            for (int32_t l = 0; l < L; ++l) {
                a[l] = toZeroBased(firstIds[edge[l]]);
                b[l] = toZeroBased(secondIds[edge[l]]);
                next[l] = nextAndFetch(edge[l]);
            }
            V product = V{} + 1.0;
            for (int32_t j = 0; j < table.rows(); ++j)
                product = product * factorInLanes<Distance, L>(nodes, nodeRows, table.run(j), a, b, bufferA, bufferB);
            const V weight = 1.0 - product;
            for (int32_t l = 0; l < L; ++l) {
                links[edge[l]] = getLane(weight, l);
                edge[l] = next[l];
            }
        }
        double scalarA[kMaxHistBins];
        double scalarB[kMaxHistBins];
        for (int32_t l = 0; l < L; ++l)
            for (int32_t i = edge[l]; i != kNoEdge;) {
                const int32_t next = nextAndFetch(i);
                links[i] = linkWeight<Distance>(nodes, nodeRows, table, toZeroBased(firstIds[i]),
                                                toZeroBased(secondIds[i]), scalarA, scalarB);
                i = next;
            }
        return 0;
    }
};

// Chains the edges by pairs of bands, then weighs them chain by chain,
// `lanes` edges at a time where the longest run fits the buffers that often.
template <class Distance>
inline void scoreLinksByRowBands(double* edges, int32_t E, const double* nodes, int32_t nodeRows,
                                 const HistogramTable& table, RowBands bands, int32_t lanes, int32_t shortRun)
{
    int32_t heads[kMaxBandPairs];
    const double* firstIds = edges;
    const double* secondIds = edges + E;
    double* links = edges + 2 * static_cast<ptrdiff_t>(E);
    const int32_t pairs = bands.perSide * bands.perSide;
    for (int32_t k = 0; k < pairs; ++k) heads[k] = kNoEdge;
    // Backwards, so that each chain runs forwards through EDGES.
    for (int32_t i = E - 1; i >= 0; --i) {
        const int32_t k = bands.of(toZeroBased(firstIds[i])) * bands.perSide + bands.of(toZeroBased(secondIds[i]));
        links[i] = static_cast<double>(heads[k]);
        heads[k] = i;
    }
    BandWalk<Distance> walk{nodes, nodeRows, table, firstIds, secondIds, links, heads, pairs, shortRun};
    runInLanes(lanesFor(table.longestRun(), lanes), walk);
}

}  // namespace regionfuse
