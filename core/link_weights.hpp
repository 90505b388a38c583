// Edge weights from region histograms: 1 - prod(1 - chi2), one factor per row
// of HIST_COLUMNS, written into column 3 of EDGES.
#pragma once

#include <cstddef>
#include <cstdint>

#include "one_based_index.hpp"
#include "overlap.hpp"
#include "prefetch.hpp"
#include "region_graph.hpp"
#include "status.hpp"

namespace regionfuse {

inline constexpr int32_t kMaxHistBins = 400;

// One histogram: a run of adjacent NODES columns, zero-based, and its bin
// count, which is 0 or negative for a run that reads no column.
struct HistogramRun {
    int32_t firstColumn;
    int32_t binCount;
};

// Reads row j of HIST_COLUMNS (H rows, two columns: first and last, 1-based
// and inclusive) as last - (first - 1). Refuses values whose truncation or
// whose count would leave 32 bits, then counts above the buffer capacity,
// then runs that would leave the nodeColumns columns of NODES.
inline Outcome readHistogramRun(const double* histColumns, int32_t H, int32_t j, int32_t nodeColumns,
                                HistogramRun& run)
{
    const double firstValue = histColumns[j];
    const double lastValue = histColumns[static_cast<ptrdiff_t>(H) + j];
    if (!fitsInt32(firstValue)) return failure(Status::badHistValue, j, 0);
    if (!fitsInt32(lastValue)) return failure(Status::badHistValue, j, 1);
    const int64_t first = static_cast<int32_t>(firstValue);
    const int64_t last = static_cast<int32_t>(lastValue);
    const int64_t count = last - (first - 1);
    if (first - 1 < INT32_MIN || count < INT32_MIN || count > kInt32Max)
        return failure(Status::binCountOverflow, j);
    if (count > kMaxHistBins) return failure(Status::histogramsTooBig, j);
    if (count > 0) {
        if (first < 1) return failure(Status::badHistColumn, j, 0);
        if (last > nodeColumns) return failure(Status::badHistColumn, j, 1);
    }
    run = HistogramRun{static_cast<int32_t>(first - 1), static_cast<int32_t>(count)};
    return succeeded();
}

// Every check runs before the first weight is stored, so a refused call
// leaves EDGES as it was. With no edge rows nothing is read at all.
inline Outcome checkLinkWeightInput(const double* edges, int32_t E, int32_t nodeRows, int32_t nodeColumns,
                                    const double* histColumns, int32_t H)
{
    if (E <= 0) return succeeded();
    HistogramRun run;
    for (int32_t j = 0; j < H; ++j)
        if (const Outcome o = readHistogramRun(histColumns, H, j, nodeColumns, run); o.failed()) return o;
    for (int32_t c = edgecol::first; c <= edgecol::second; ++c) {
        const double* ids = edges + static_cast<ptrdiff_t>(c) * E;
        if (const int32_t i = firstNonIndex(ids, E, nodeRows); i >= 0) return failure(Status::badEdgeId, i, c);
    }
    return succeeded();
}

// 1 - (chi-squared distance) between the normalised bins of nodes a and b.
// A histogram summing to 0 or holding a NaN normalises to NaN everywhere, every
// bin is skipped, and the factor is exactly 1.
inline double histogramSimilarity(const double* nodes, int32_t nodeRows, int32_t a, int32_t b,
                                  HistogramRun run, double* bufferA, double* bufferB)
{
    // A run of no bins reads nothing, and its first column may lie anywhere,
    // so no pointer is formed from it; 1.0 - 0.0 * 0.5 is exactly 1.0.
    if (run.binCount <= 0) return 1.0;
    const double* columnA = nodes + static_cast<ptrdiff_t>(run.firstColumn) * nodeRows + a;
    const double* columnB = nodes + static_cast<ptrdiff_t>(run.firstColumn) * nodeRows + b;
    double sumA = 0.0;
    double sumB = 0.0;
    for (int32_t k = 0; k < run.binCount; ++k) {
        const ptrdiff_t offset = static_cast<ptrdiff_t>(k) * nodeRows;
        const double x = columnA[offset];
        const double y = columnB[offset];
        bufferA[k] = x;
        bufferB[k] = y;
        sumA = sumA + x;
        sumB = sumB + y;
    }
    for (int32_t k = 0; k < run.binCount; ++k) {
        bufferA[k] = bufferA[k] / sumA;
        bufferB[k] = bufferB[k] / sumB;
    }
    double chi = 0.0;
    for (int32_t k = 0; k < run.binCount; ++k) {
        const double t = bufferA[k] + bufferB[k];
        if (t > 0.0) {
            const double d = bufferA[k] - bufferB[k];
            const double dd = d * d;
            chi = chi + dd / t;
        }
    }
    const double half = chi * 0.5;
    return 1.0 - half;
}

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

// Prefetching pays where successive edges join rows far apart. Where they join
// rows near each other, as the edges of a grid of regions do, the caches hold
// the rows already and the prefetches only cost time. Judged on pairs of
// successive edges spread over the whole list.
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
        if ((isNear(a, pa) || isNear(a, pb)) && (isNear(b, pa) || isNear(b, pb) || isNear(b, a))) ++nearPairs;
    }
    return 2 * nearPairs < samples;
}

inline void prefetchBins(const double* nodes, int32_t nodeRows, HistogramRun run, int32_t a, int32_t b)
{
    const double* column = nodes + static_cast<ptrdiff_t>(run.firstColumn) * nodeRows;
    for (int32_t k = 0; k < run.binCount; ++k, column += nodeRows) {
        prefetch(column + a);
        prefetch(column + b);
    }
}

// Edge order, as written: each edge multiplies its factors in the order of
// HIST_COLUMNS and stores its weight before the next edge is read. Used when
// column 3 shares memory with NODES or HIST_COLUMNS, so that a stored weight
// is read back exactly where the in-order loop would read it.
inline Outcome scoreLinksInEdgeOrder(double* edges, int32_t E, const double* nodes, int32_t nodeRows,
                                     int32_t nodeColumns, const double* histColumns, int32_t H)
{
    double bufferA[kMaxHistBins];
    double bufferB[kMaxHistBins];
    const double* firstIds = edges;
    const double* secondIds = edges + E;
    double* weights = edges + 2 * static_cast<ptrdiff_t>(E);
    for (int32_t i = 0; i < E; ++i) {
        const int32_t a = toZeroBased(firstIds[i]);
        const int32_t b = toZeroBased(secondIds[i]);
        double product = 1.0;
        for (int32_t j = 0; j < H; ++j) {
            // Read again for every edge: a stored weight may have changed it.
            HistogramRun run{0, 0};
            if (const Outcome o = readHistogramRun(histColumns, H, j, nodeColumns, run); o.failed()) return o;
            product = product * histogramSimilarity(nodes, nodeRows, a, b, run, bufferA, bufferB);
        }
        weights[i] = 1.0 - product;
    }
    return succeeded();
}

// Writes the weight of every edge row into column 3 of EDGES.
//
// Each edge's weight is 1 - (((1.0 * f1) * f2) ... * fH), its factors taken in
// the order of HIST_COLUMNS. They are formed one histogram at a time over all
// edges, the running product kept in column 3: a pass then reads only that
// histogram's columns of NODES, a span the caches hold far better than whole
// rows. The same operations in the same order, so the same bits, as the edge
// order; it needs column 3 to share no memory with what the passes read.
inline Outcome scoreLinks(double* edges, int32_t E, const double* nodes, int32_t nodeRows, int32_t nodeColumns,
                          const double* histColumns, int32_t H)
{
    if (const Outcome o = checkLinkWeightInput(edges, E, nodeRows, nodeColumns, histColumns, H); o.failed())
        return o;
    if (E <= 0) return succeeded();

    double* weights = edges + 2 * static_cast<ptrdiff_t>(E);
    const size_t edgeCount = static_cast<size_t>(E);
    const size_t nodeCount = static_cast<size_t>(nodeRows) * static_cast<size_t>(nodeColumns < 0 ? 0 : nodeColumns);
    if (overlaps(weights, edgeCount, nodes, nodeCount) ||
        overlaps(weights, edgeCount, histColumns, 2 * static_cast<size_t>(H)))
        return scoreLinksInEdgeOrder(edges, E, nodes, nodeRows, nodeColumns, histColumns, H);

    double bufferA[kMaxHistBins];
    double bufferB[kMaxHistBins];
    const double* firstIds = edges;
    const double* secondIds = edges + E;
    const bool scattered = edgeRowsScattered(firstIds, secondIds, E);
    for (int32_t j = 0; j < H; ++j) {
        HistogramRun run{0, 0};
        readHistogramRun(histColumns, H, j, nodeColumns, run);  // checked above
        const int32_t ahead = scattered ? prefetchDistance(run) : 0;
        for (int32_t i = 0; i < E; ++i) {
            // The ids were all checked, and this path never writes them.
            if (ahead > 0 && i < E - ahead)
                prefetchBins(nodes, nodeRows, run, toZeroBased(firstIds[i + ahead]),
                             toZeroBased(secondIds[i + ahead]));
            const double product = j == 0 ? 1.0 : weights[i];
            const double f = histogramSimilarity(nodes, nodeRows, toZeroBased(firstIds[i]),
                                                 toZeroBased(secondIds[i]), run, bufferA, bufferB);
            weights[i] = product * f;
        }
    }
    for (int32_t i = 0; i < E; ++i) weights[i] = 1.0 - (H == 0 ? 1.0 : weights[i]);
    return succeeded();
}

}  // namespace regionfuse
