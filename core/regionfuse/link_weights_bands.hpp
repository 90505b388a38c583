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
// edge of each chain is kept as a 32-bit index in the tails of the working
// buffers, past the longest histogram.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <regionfuse/link_weights_lanes.hpp>
#include <regionfuse/link_weights_plain.hpp>
#include <regionfuse/one_based_index.hpp>
#include <regionfuse/prefetch.hpp>

namespace regionfuse {

class BandChainHeads {
public:
    BandChainHeads(double* bufferA, double* bufferB, int32_t longestRun)
        : perTail_(capacityPerTail(longestRun))
    {
        tails_[0] = reinterpret_cast<unsigned char*>(bufferA + longestRun);
        tails_[1] = reinterpret_cast<unsigned char*>(bufferB + longestRun);
    }
    static int32_t capacityPerTail(int32_t longestRun)
    {
        return static_cast<int32_t>((kMaxHistBins - longestRun) * (sizeof(double) / sizeof(int32_t)));
    }
    static int32_t capacity(int32_t longestRun) { return 2 * capacityPerTail(longestRun); }
    int32_t get(int32_t k) const
    {
        int32_t edge;
        std::memcpy(&edge, slot(k), sizeof edge);
        return edge;
    }
    void set(int32_t k, int32_t edge) { std::memcpy(slot(k), &edge, sizeof edge); }

private:
    unsigned char* slot(int32_t k) const
    {
        return k < perTail_ ? tails_[0] + sizeof(int32_t) * k : tails_[1] + sizeof(int32_t) * (k - perTail_);
    }
    unsigned char* tails_[2];
    int32_t perTail_;
};

inline constexpr int32_t kNoEdge = -1;

// As many pairs of bands as the heads allow, each with this many edges at
// least, and no fewer bands a side than kMinBandsPerSide.
inline constexpr int32_t kEdgesPerBandPair = 256;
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
inline RowBands rowBandsOf(int32_t nodeRows, int32_t perSide, int32_t heads)
{
    if (perSide > nodeRows) perSide = nodeRows;
    if (static_cast<int64_t>(perSide) * perSide > heads) perSide = floorSqrt(heads);
    if (perSide < 1) return RowBands{0, 0.0};
    const int64_t rowsPerBand = (static_cast<int64_t>(nodeRows) + perSide - 1) / perSide;
    return RowBands{perSide, 1.0 / static_cast<double>(rowsPerBand)};
}

// As many bands a side as the heads and the edges allow.
inline RowBands rowBandsFor(int32_t nodeRows, int32_t E, int32_t heads)
{
    return rowBandsOf(nodeRows, floorSqrt(heads < E / kEdgesPerBandPair ? heads : E / kEdgesPerBandPair), heads);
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

// Weighs the edges chain by chain, in bands.perSide^2 chains (at least 1).
template <class Distance>
inline void scoreLinksByRowBands(double* edges, int32_t E, const double* nodes, int32_t nodeRows,
                                 const HistogramTable& table, RowBands bands, int32_t shortRun)
{
    double bufferA[kMaxHistBins];
    double bufferB[kMaxHistBins];
    BandChainHeads heads(bufferA, bufferB, table.longestRun());
    const double* firstIds = edges;
    const double* secondIds = edges + E;
    double* links = edges + 2 * static_cast<ptrdiff_t>(E);  // then the weights
    const int32_t pairs = bands.perSide * bands.perSide;
    for (int32_t k = 0; k < pairs; ++k) heads.set(k, kNoEdge);
    // Backwards, so that each chain runs forwards through EDGES.
    for (int32_t i = E - 1; i >= 0; --i) {
        const int32_t k = bands.of(toZeroBased(firstIds[i])) * bands.perSide + bands.of(toZeroBased(secondIds[i]));
        links[i] = static_cast<double>(heads.get(k));
        heads.set(k, i);
    }

    for (int32_t k = 0; k < pairs; ++k) {
        for (int32_t i = heads.get(k); i != kNoEdge;) {
            // The link is read before the weight replaces it; the next edge's
            // row of EDGES is fetched meanwhile.
            const int32_t next = static_cast<int32_t>(links[i]);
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
            links[i] = linkWeight<Distance>(nodes, nodeRows, table, toZeroBased(firstIds[i]),
                                            toZeroBased(secondIds[i]), bufferA, bufferB);
            i = next;
        }
    }
}

}  // namespace regionfuse
