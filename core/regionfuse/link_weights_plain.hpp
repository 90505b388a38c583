// Edge weights from region histograms, the plain way: the checks, the table
// of checked histogram runs, the distance between two histograms, and the
// loop that weighs one edge after the other. The faster orders of the same
// operations are in link_weights_passes.hpp, link_weights_bands.hpp and
// link_weights_lanes.hpp; link_weights.hpp chooses among them.
#pragma once

#include <cstddef>
#include <cstdint>

#include <regionfuse/lane_vector.hpp>
#include <regionfuse/one_based_index.hpp>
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

// HIST_COLUMNS once every row has passed readHistogramRun: run(j) then reads a
// row without checking it again. Only check() makes one, and only while
// HIST_COLUMNS stays as it was checked is a table valid.
class HistogramTable {
public:
    static Outcome check(const double* histColumns, int32_t H, int32_t nodeColumns, HistogramTable& table)
    {
        table = HistogramTable(histColumns, H);
        for (int32_t j = 0; j < H; ++j) {
            HistogramRun run{0, 0};
            if (const Outcome o = readHistogramRun(histColumns, H, j, nodeColumns, run); o.failed()) return o;
            if (run.binCount > table.longest_) table.longest_ = run.binCount;
            if (run.binCount > 0) table.totalBins_ += run.binCount;
        }
        return succeeded();
    }

    HistogramTable() = default;
    int32_t rows() const { return H_; }
    int32_t longestRun() const { return longest_; }  // 0 when no run reads a bin
    int64_t totalBins() const { return totalBins_; }
    HistogramRun run(int32_t j) const
    {
        const int32_t first = static_cast<int32_t>(histColumns_[j]);
        const int32_t last = static_cast<int32_t>(histColumns_[static_cast<ptrdiff_t>(H_) + j]);
        return HistogramRun{first - 1, last - (first - 1)};
    }

private:
    HistogramTable(const double* histColumns, int32_t H) : histColumns_(histColumns), H_(H) {}
    const double* histColumns_ = nullptr;
    int32_t H_ = 0;
    int32_t longest_ = 0;
    int64_t totalBins_ = 0;
};

// Every check runs before the first weight is stored, so a refused call
// leaves EDGES as it was. With no edge rows nothing is read at all.
inline Outcome checkLinkWeightInput(const double* edges, int32_t E, int32_t nodeRows, int32_t nodeColumns,
                                    const double* histColumns, int32_t H, HistogramTable& table)
{
    if (E <= 0) return succeeded();
    if (const Outcome o = HistogramTable::check(histColumns, H, nodeColumns, table); o.failed()) return o;
    for (int32_t c = edgecol::first; c <= edgecol::second; ++c) {
        const double* ids = edges + static_cast<ptrdiff_t>(c) * E;
        if (const int32_t i = firstNonIndex(ids, E, nodeRows); i >= 0)
            return outOfRange(Status::badEdgeId, i, c, nodeRows);
    }
    return succeeded();
}

// The distance seam, as the merge scan has its rule: given both nodes' bins of
// one histogram and their sums, the factor the histogram contributes to the
// edge's product. V is a double, or Lanes<L> for L edges side by side.
//
// Chi-squared: each histogram is divided by its own sum, then S adds
// (p - q)^2 / (p + q), in bin order, over the bins where p + q > 0, and the
// factor is 1 - S / 2. A histogram summing to 0 or holding a NaN normalises
// to NaN everywhere, every bin is skipped, and the factor is exactly 1.
struct ChiSquared {
    template <class V>
    [[gnu::always_inline]] static V similarity(V* x, V* y, int32_t n, const V& sumX, const V& sumY)
    {
        for (int32_t k = 0; k < n; ++k) {
            x[k] = x[k] / sumX;
            y[k] = y[k] / sumY;
        }
        V chi{};
        for (int32_t k = 0; k < n; ++k) {
            const V t = x[k] + y[k];
            // Inlined always: a call would pass wide vectors with the
            // baseline's convention, not that of the caller's target.
            chi = addWhere(t > 0.0, chi, [&]() __attribute__((always_inline)) {
                const V d = x[k] - y[k];
                const V dd = d * d;
                return dd / t;
            });
        }
        const V half = chi * 0.5;
        return 1.0 - half;
    }
};

// The factor of one histogram for the L edges joining rows a[l] and b[l]:
// their bins gathered lane by lane into the buffers, in bin order, with
// their running sums. The run must have at most kMaxHistBins / L bins.
template <class Distance, int L>
[[gnu::always_inline]] inline LaneValues<L> factorInLanes(const double* nodes, int32_t nodeRows, HistogramRun run,
                                                          const ptrdiff_t* a, const ptrdiff_t* b,
                                                          LaneValues<L>* bufferA, LaneValues<L>* bufferB)
{
    using V = LaneValues<L>;
    // A run of no bins reads nothing, and its first column may lie anywhere,
    // so no pointer is formed from it; 1.0 - 0.0 * 0.5 is exactly 1.0.
    if (run.binCount <= 0) return V{} + 1.0;
    V sumA{};
    V sumB{};
    const double* column = nodes + static_cast<ptrdiff_t>(run.firstColumn) * nodeRows;
    for (int32_t k = 0; k < run.binCount; ++k, column += nodeRows) {
        V x;
        V y;
        for (int32_t l = 0; l < L; ++l) {
            setLane(x, l, column[a[l]]);
            setLane(y, l, column[b[l]]);
        }
        bufferA[k] = x;
        bufferB[k] = y;
        sumA = sumA + x;
        sumB = sumB + y;
    }
    return Distance::similarity(bufferA, bufferB, run.binCount, sumA, sumB);
}

// One edge's factor for one histogram, its bins read from rows a and b.
template <class Distance>
inline double histogramSimilarity(const double* nodes, int32_t nodeRows, int32_t a, int32_t b,
                                  HistogramRun run, double* bufferA, double* bufferB)
{
    const ptrdiff_t rowA = a;
    const ptrdiff_t rowB = b;
    return factorInLanes<Distance, 1>(nodes, nodeRows, run, &rowA, &rowB, bufferA, bufferB);
}

// The weight of an edge joining rows a and b: 1 - (((1.0 * f1) * f2) ... * fH),
// the factors in the order of HIST_COLUMNS.
template <class Distance>
inline double linkWeight(const double* nodes, int32_t nodeRows, const HistogramTable& table, int32_t a, int32_t b,
                         double* bufferA, double* bufferB)
{
    double product = 1.0;
    for (int32_t j = 0; j < table.rows(); ++j)
        product = product * histogramSimilarity<Distance>(nodes, nodeRows, a, b, table.run(j), bufferA, bufferB);
    return 1.0 - product;
}

// Edge order, as written: each edge multiplies its factors in the order of
// HIST_COLUMNS and stores its weight before the next edge is read. Used when
// column 3 shares memory with NODES or HIST_COLUMNS, so that a stored weight
// is read back exactly where the in-order loop would read it.
template <class Distance = ChiSquared>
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
            // Read and checked again for every edge: a stored weight may have changed it.
            HistogramRun run{0, 0};
            if (const Outcome o = readHistogramRun(histColumns, H, j, nodeColumns, run); o.failed()) return o;
            product = product * histogramSimilarity<Distance>(nodes, nodeRows, a, b, run, bufferA, bufferB);
        }
        weights[i] = 1.0 - product;
    }
    return succeeded();
}

}  // namespace regionfuse
