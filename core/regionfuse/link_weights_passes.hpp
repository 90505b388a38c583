// Edge weights one histogram at a time: a pass over all edges for each row of
// HIST_COLUMNS, the running product kept in column 3. A pass reads only that
// histogram's columns of NODES, a span the caches hold far better than whole
// rows. Each edge still multiplies its factors in the order of HIST_COLUMNS,
// so its weight has the bits of the edge order; this needs column 3 to share
// no memory with NODES or HIST_COLUMNS.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <regionfuse/link_weights_lanes.hpp>
#include <regionfuse/link_weights_plain.hpp>
#include <regionfuse/one_based_index.hpp>

namespace regionfuse {

// A run of a few bins gives each edge only a few loads before its divisions,
// during which the memory would idle: the bins of an edge some rows ahead are
// fetched meanwhile, about kPrefetchBins bins of work ahead. A longer run keeps
// enough loads in flight by itself; prefetches would only compete with them.
inline constexpr int32_t kPrefetchBins = 32;

inline int32_t prefetchDistance(HistogramRun run)
{
    if (run.binCount <= 0 || run.binCount > kPrefetchBins) return 0;
    return (kPrefetchBins + run.binCount - 1) / run.binCount;
}

// Prefetching, and the row bands, pay where successive edges join rows far
// apart. Where they join rows near each other, as the edges of a grid of
// regions do, or share a row, as a list sorted by its first ids does (the
// example pipeline's), the caches hold the rows already: prefetches only cost
// time, and bands would break up what the order keeps together. Judged on
// pairs of successive edges spread over the whole list: a pair is near when
// either end of the later edge lies near either end of the earlier one.
inline bool edgeRowsScattered(const double* firstIds, const double* secondIds, int32_t E)
{
    constexpr int32_t kSamples = 256;
    constexpr int32_t kNear = 16;
    auto isNear = [](int32_t x, int32_t y) { return x - y < kNear && y - x < kNear; };
    if (E < 2) return false;
    const int32_t samples = E - 1 < kSamples ? E - 1 : kSamples;
    int32_t nearPairs = 0;
    for (int32_t k = 0; k < samples; ++k) {
        const int32_t i = static_cast<int32_t>(1 + static_cast<int64_t>(k) * (E - 1) / samples);
        const int32_t a = toZeroBased(firstIds[i]);
        const int32_t b = toZeroBased(secondIds[i]);
        const int32_t pa = toZeroBased(firstIds[i - 1]);
        const int32_t pb = toZeroBased(secondIds[i - 1]);
        if (isNear(a, pa) || isNear(a, pb) || isNear(b, pa) || isNear(b, pb)) ++nearPairs;
    }
    return 2 * nearPairs < samples;
}

// One pass of one histogram over the edges from `begin` on, each edge
// multiplying its factor into products[i] (or starting it, for the first
// histogram); `ahead` edges ahead, the bins are fetched meanwhile.
template <class Distance>
struct HistogramPass {
    const double* nodes;
    int32_t nodeRows;
    HistogramRun histogram;
    const double* firstIds;
    const double* secondIds;
    double* products;
    int32_t begin;
    int32_t E;
    bool firstHistogram;
    int32_t ahead;

    // L edges at a time, as far as whole groups go; returns where it stopped.
    template <int L>
    [[gnu::always_inline]] int32_t run()
    {
        using V = LaneValues<L>;
        V bufferA[kMaxHistBins / L];
        V bufferB[kMaxHistBins / L];
        int32_t i = begin;
        for (; i <= E - L; i += L) {
            // The ids were all checked, and this path never writes them.
            if (ahead > 0 && i < E - ahead - L)
                for (int32_t l = 0; l < L; ++l)
                    prefetchBins(nodes, nodeRows, histogram, toZeroBased(firstIds[i + ahead + l]),
                                 toZeroBased(secondIds[i + ahead + l]));
            ptrdiff_t a[L];
            ptrdiff_t b[L];
            for (int32_t l = 0; l < L; ++l) {
                a[l] = toZeroBased(firstIds[i + l]);
                b[l] = toZeroBased(secondIds[i + l]);
            }
            const V f = factorInLanes<Distance, L>(nodes, nodeRows, histogram, a, b, bufferA, bufferB);
            V product = V{} + 1.0;
            if (!firstHistogram) std::memcpy(&product, products + i, sizeof product);
            product = product * f;
            std::memcpy(products + i, &product, sizeof product);
        }
        return i;
    }
};

// Each pass weighs its edges `lanes` at a time, fewer where a run's bins
// would not fit the buffers that many times, and the edges left over at the
// end one by one. With `prefetching`, short runs fetch the bins of the edges
// ahead.
template <class Distance>
inline void scoreLinksByHistogramPasses(double* edges, int32_t E, const double* nodes, int32_t nodeRows,
                                        const HistogramTable& table, int32_t lanes, bool prefetching)
{
    double* weights = edges + 2 * static_cast<ptrdiff_t>(E);
    for (int32_t j = 0; j < table.rows(); ++j) {
        const HistogramRun run = table.run(j);
        const int32_t width = lanesFor(run.binCount, lanes);
        const int32_t ahead = prefetching ? prefetchDistance(run) * width : 0;
        HistogramPass<Distance> pass{nodes, nodeRows, run, edges, edges + E, weights, 0, E, j == 0, ahead};
        pass.begin = runInLanes(width, pass);
        runInLanes(1, pass);
    }
    for (int32_t i = 0; i < E; ++i) weights[i] = 1.0 - (table.rows() == 0 ? 1.0 : weights[i]);
}

}  // namespace regionfuse
