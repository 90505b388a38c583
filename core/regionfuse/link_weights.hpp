// Edge weights from region histograms: 1 - prod(1 - chi2), one factor per row
// of HIST_COLUMNS, written into column 3 of EDGES. Every strategy gives each
// edge the bits of the plain edge order (link_weights_plain.hpp); this header
// chooses among them, in chooseLinkPlan.
#pragma once

#include <cstddef>
#include <cstdint>

#include <regionfuse/link_weights_bands.hpp>
#include <regionfuse/link_weights_lanes.hpp>
#include <regionfuse/link_weights_passes.hpp>
#include <regionfuse/link_weights_plain.hpp>
#include <regionfuse/machine_caches.hpp>
#include <regionfuse/overlap.hpp>
#include <regionfuse/status.hpp>

namespace regionfuse {

enum class LinkOrder {
    edgeOrder,        // one edge after the other, as written
    histogramPasses,  // one pass over the edges per histogram
    rowBands,         // chain by chain, per pair of bands of rows
};

struct LinkPlan {
    LinkOrder order;
    int32_t lanes;         // edges per vector, 1 for one by one
    bool prefetching;      // histogram passes and bands: fetch the bins of short runs ahead
    int32_t bandsPerSide;  // row bands
};

// Bands pay where the bins of one pass span more than the caches and the
// second-level TLB serve well: kPassSpanPerL2 times the L2 cache, which on the
// cores measured so far (1 and 2 MiB of L2, a TLB of 1536 to 2048 pages of
// 4 KiB) is about where the histogram passes fell behind the bands. Besides,
// there must be enough bands a side to narrow the span much, and each page of
// a pair of bands must be read often enough. Below these limits the passes,
// with their vector lanes, ran as fast as the bands or up to 60 % faster.
inline constexpr int32_t kPassSpanPerL2 = 8;
inline constexpr int32_t kMinReadsPerBandPage = 16;
inline constexpr int32_t kRowsPerPage = 4096 / sizeof(double);

inline bool bandsPay(RowBands bands, int32_t E, int32_t nodeRows, const HistogramTable& table, CacheSizes caches)
{
    if (bands.perSide < kMinBandsPerSide) return false;
    // In doubles: a product of absurd counts may leave 64 bits, never the range of a double.
    const double passBytes = static_cast<double>(table.longestRun()) * nodeRows * sizeof(double);
    if (passBytes < static_cast<double>(kPassSpanPerL2) * static_cast<double>(caches.level2)) return false;
    // E / perSide^2 edges a pair read 2 * total bins from 2 * total * rows per
    // band / kRowsPerPage pages, with rows per band about nodeRows / perSide.
    return static_cast<int64_t>(E) * kRowsPerPage >=
           static_cast<int64_t>(kMinReadsPerBandPage) * bands.perSide * nodeRows;
}

// The one place where the strategy is chosen, for input that has passed the
// checks. Wherever column 3 shares memory with what the loops read,
// runLinkPlan takes the edge order whatever the plan says.
inline LinkPlan chooseLinkPlan(const double* edges, int32_t E, int32_t nodeRows, const HistogramTable& table,
                               CacheSizes caches, int32_t widest)
{
    const bool scattered = edgeRowsScattered(edges, edges + E, E);
    if (scattered) {
        const RowBands bands = rowBandsFor(nodeRows, E);
        if (bandsPay(bands, E, nodeRows, table, caches))
            return LinkPlan{LinkOrder::rowBands, widest, true, bands.perSide};
    }
    return LinkPlan{LinkOrder::histogramPasses, widest, scattered, 0};
}

// Runs a plan on input that has passed the checks. A plan that could change
// what the call computes is made safe: shared memory always takes the edge
// order, lanes are cut to what the processor runs, bands to what the chain
// heads hold.
template <class Distance>
inline Outcome runLinkPlan(LinkPlan plan, const HistogramTable& table, double* edges, int32_t E, const double* nodes,
                           int32_t nodeRows, int32_t nodeColumns, const double* histColumns, int32_t H)
{
    double* weights = edges + 2 * static_cast<ptrdiff_t>(E);
    const size_t edgeCount = static_cast<size_t>(E);
    const size_t nodeCount = static_cast<size_t>(nodeRows) * static_cast<size_t>(nodeColumns < 0 ? 0 : nodeColumns);
    if (plan.order == LinkOrder::edgeOrder || overlaps(weights, edgeCount, nodes, nodeCount) ||
        overlaps(weights, edgeCount, histColumns, 2 * static_cast<size_t>(H)))
        return scoreLinksInEdgeOrder<Distance>(edges, E, nodes, nodeRows, nodeColumns, histColumns, H);

    const int32_t widest = widestLanes();
    const int32_t lanes = plan.lanes < widest ? plan.lanes : widest;
    if (plan.order == LinkOrder::rowBands) {
        if (const RowBands bands = rowBandsOf(nodeRows, plan.bandsPerSide); bands.perSide >= 1) {
            scoreLinksByRowBands<Distance>(edges, E, nodes, nodeRows, table, bands, lanes,
                                           plan.prefetching ? kPrefetchBins : 0);
            return succeeded();
        }
    }
    scoreLinksByHistogramPasses<Distance>(edges, E, nodes, nodeRows, table, lanes, plan.prefetching);
    return succeeded();
}

// Column 3 of EDGES is written, NODES and HIST_COLUMNS are read after the
// first weight is stored: where they overlap, a weight would change a later
// edge's bins or histogram runs. The id columns are only read, and may share.
inline Outcome checkLinkSharing(const double* edges, int32_t E, const double* nodes, int32_t nodeRows,
                                int32_t nodeColumns, const double* histColumns, int32_t H)
{
    if (E <= 0) return succeeded();
    const double* weights = edges + 2 * static_cast<ptrdiff_t>(E);
    const size_t edgeCount = static_cast<size_t>(E);
    const size_t nodeCount = static_cast<size_t>(nodeRows < 0 ? 0 : nodeRows) *
                             static_cast<size_t>(nodeColumns < 0 ? 0 : nodeColumns);
    if (overlaps(weights, edgeCount, nodes, nodeCount)) return sharing(ArgumentRole::edges, ArgumentRole::nodes);
    if (overlaps(weights, edgeCount, histColumns, 2 * static_cast<size_t>(H < 0 ? 0 : H)))
        return sharing(ArgumentRole::edges, ArgumentRole::histColumns);
    return succeeded();
}

// The checks, then the given plan: how tests and fuzzers force each strategy.
template <class Distance = ChiSquared>
inline Outcome scoreLinksWithPlan(LinkPlan plan, double* edges, int32_t E, const double* nodes, int32_t nodeRows,
                                  int32_t nodeColumns, const double* histColumns, int32_t H)
{
    if (const Outcome o = checkLinkSharing(edges, E, nodes, nodeRows, nodeColumns, histColumns, H); o.failed())
        return o;
    HistogramTable table;
    if (const Outcome o = checkLinkWeightInput(edges, E, nodeRows, nodeColumns, histColumns, H, table); o.failed())
        return o;
    if (E <= 0) return succeeded();
    return runLinkPlan<Distance>(plan, table, edges, E, nodes, nodeRows, nodeColumns, histColumns, H);
}

// Writes the weight of every edge row into column 3 of EDGES, in the way
// chooseLinkPlan picks.
template <class Distance = ChiSquared>
inline Outcome scoreLinks(double* edges, int32_t E, const double* nodes, int32_t nodeRows, int32_t nodeColumns,
                          const double* histColumns, int32_t H)
{
    if (const Outcome o = checkLinkSharing(edges, E, nodes, nodeRows, nodeColumns, histColumns, H); o.failed())
        return o;
    HistogramTable table;
    if (const Outcome o = checkLinkWeightInput(edges, E, nodeRows, nodeColumns, histColumns, H, table); o.failed())
        return o;
    if (E <= 0) return succeeded();
    return runLinkPlan<Distance>(chooseLinkPlan(edges, E, nodeRows, table, reportedCacheSizes(), widestLanes()), table, edges, E, nodes, nodeRows,
                                 nodeColumns, histColumns, H);
}

}  // namespace regionfuse
