// Edge weights from region histograms: 1 - prod(1 - chi2), one factor per row
// of HIST_COLUMNS, written into column 3 of EDGES.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <regionfuse/one_based_index.hpp>
#include <regionfuse/overlap.hpp>
#include <regionfuse/prefetch.hpp>
#include <regionfuse/region_graph.hpp>
#include <regionfuse/status.hpp>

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
        if (first < 1) return outOfRange(Status::badHistColumn, j, 0, nodeColumns);
        if (last > nodeColumns) return outOfRange(Status::badHistColumn, j, 1, nodeColumns);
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
        if (const int32_t i = firstNonIndex(ids, E, nodeRows); i >= 0)
            return outOfRange(Status::badEdgeId, i, c, nodeRows);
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
class BandChainHeads {
public:
    BandChainHeads(double* bufferA, double* bufferB, int32_t longestRun)
        : perTail_(static_cast<int32_t>((kMaxHistBins - longestRun) * (sizeof(double) / sizeof(int32_t))))
    {
        tails_[0] = reinterpret_cast<unsigned char*>(bufferA + longestRun);
        tails_[1] = reinterpret_cast<unsigned char*>(bufferB + longestRun);
    }
    int32_t capacity() const { return 2 * perTail_; }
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

// Bands of equal numbers of rows, as many a side as the heads and the edges
// allow. A row's band comes from one product, rounded either way near a
// boundary: any band is correct, only locality is at stake.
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

inline RowBands rowBandsFor(int32_t nodeRows, int32_t E, int32_t heads)
{
    int32_t perSide = floorSqrt(heads < E / kEdgesPerBandPair ? heads : E / kEdgesPerBandPair);
    if (perSide > nodeRows) perSide = nodeRows;
    if (perSide < 1) return RowBands{0, 0.0};
    const int64_t rowsPerBand = (static_cast<int64_t>(nodeRows) + perSide - 1) / perSide;
    return RowBands{perSide, 1.0 / static_cast<double>(rowsPerBand)};
}

// The longest run, which bounds what the buffers hold, and the bins of all.
struct HistogramBins {
    int32_t longest;
    int64_t total;
};

inline HistogramBins histogramBins(const double* histColumns, int32_t H, int32_t nodeColumns)
{
    HistogramBins bins{0, 0};
    for (int32_t j = 0; j < H; ++j) {
        HistogramRun run{0, 0};
        static_cast<void>(readHistogramRun(histColumns, H, j, nodeColumns, run));  // checked before
        if (run.binCount > bins.longest) bins.longest = run.binCount;
        if (run.binCount > 0) bins.total += run.binCount;
    }
    return bins;
}

// The weight of an edge joining rows a and b, its histograms taken in the
// order of HIST_COLUMNS.
inline double linkWeight(const double* nodes, int32_t nodeRows, int32_t nodeColumns, const double* histColumns,
                         int32_t H, int32_t a, int32_t b, double* bufferA, double* bufferB)
{
    double product = 1.0;
    for (int32_t j = 0; j < H; ++j) {
        HistogramRun run{0, 0};
        static_cast<void>(readHistogramRun(histColumns, H, j, nodeColumns, run));  // checked before
        product = product * histogramSimilarity(nodes, nodeRows, a, b, run, bufferA, bufferB);
    }
    return 1.0 - product;
}

// The bins of the short runs of an edge ahead; longer runs keep the memory
// busy by themselves.
inline void prefetchShortRuns(const double* nodes, int32_t nodeRows, int32_t nodeColumns, const double* histColumns,
                              int32_t H, int32_t a, int32_t b)
{
    for (int32_t j = 0; j < H; ++j) {
        HistogramRun run{0, 0};
        static_cast<void>(readHistogramRun(histColumns, H, j, nodeColumns, run));  // checked before
        if (run.binCount > 0 && run.binCount <= kPrefetchBins) prefetchBins(nodes, nodeRows, run, a, b);
    }
}

// Bands pay where the bins the histograms read outgrow the caches, where there
// are enough bands a side to narrow the span much, and where each page of a
// pair of bands is read often enough. The limits were found on the sizes of
// a real segmentation: without them, small problems and short histograms over
// few edges ran up to 60 % slower than the histogram passes.
inline constexpr int64_t kCachedBinBytes = int64_t{16} << 20;
inline constexpr int32_t kMinReadsPerBandPage = 16;
inline constexpr int32_t kRowsPerPage = 4096 / sizeof(double);

inline bool bandsPay(RowBands bands, int32_t E, int32_t nodeRows, HistogramBins bins)
{
    if (bands.perSide < kMinBandsPerSide) return false;
    // In doubles: a product of absurd counts may leave 64 bits, never the range of a double.
    if (static_cast<double>(bins.total) * nodeRows * sizeof(double) < static_cast<double>(kCachedBinBytes))
        return false;
    // E / perSide^2 edges a pair read 2 * total bins from 2 * total * rows per
    // band / kRowsPerPage pages, with rows per band about nodeRows / perSide.
    return static_cast<int64_t>(E) * kRowsPerPage >=
           static_cast<int64_t>(kMinReadsPerBandPage) * bands.perSide * nodeRows;
}

// Weighs the edges chain by chain; false, having written nothing, when the
// bands would not pay.
inline bool scoreLinksByRowBands(double* edges, int32_t E, const double* nodes, int32_t nodeRows,
                                 int32_t nodeColumns, const double* histColumns, int32_t H, double* bufferA,
                                 double* bufferB)
{
    const HistogramBins bins = histogramBins(histColumns, H, nodeColumns);
    BandChainHeads heads(bufferA, bufferB, bins.longest);
    const RowBands bands = rowBandsFor(nodeRows, E, heads.capacity());
    if (!bandsPay(bands, E, nodeRows, bins)) return false;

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
                prefetchShortRuns(nodes, nodeRows, nodeColumns, histColumns, H, toZeroBased(firstIds[next]),
                                  toZeroBased(secondIds[next]));
            }
            links[i] = linkWeight(nodes, nodeRows, nodeColumns, histColumns, H, toZeroBased(firstIds[i]),
                                  toZeroBased(secondIds[i]), bufferA, bufferB);
            i = next;
        }
    }
    return true;
}

// Writes the weight of every edge row into column 3 of EDGES.
//
// Each edge's weight is 1 - (((1.0 * f1) * f2) ... * fH), its factors taken in
// the order of HIST_COLUMNS. They are formed one histogram at a time over all
// edges, the running product kept in column 3: a pass then reads only that
// histogram's columns of NODES, a span the caches hold far better than whole
// rows. The same operations in the same order, so the same bits, as the edge
// order; it needs column 3 to share no memory with what the passes read.
// Where the edges join rows far apart, they are weighted by pairs of bands of
// rows instead (scoreLinksByRowBands), with the same bits again.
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
    if (scattered &&
        scoreLinksByRowBands(edges, E, nodes, nodeRows, nodeColumns, histColumns, H, bufferA, bufferB))
        return succeeded();
    for (int32_t j = 0; j < H; ++j) {
        HistogramRun run{0, 0};
        static_cast<void>(readHistogramRun(histColumns, H, j, nodeColumns, run));  // checked above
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
