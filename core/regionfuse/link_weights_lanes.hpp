// Several edges side by side in one vector, one edge per lane: lane l of every
// vector belongs to edge i + l, and its sums, quotients and products are the
// operations of that edge, in its own order. Only which edges share an
// instruction changes, never what an edge computes.
//
// SSE2 (2 lanes) is the baseline of x86-64; AVX2 (4) and AVX-512 (8) are
// built into the same file and taken where the processor has them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <regionfuse/lane_vector.hpp>
#include <regionfuse/link_weights_plain.hpp>
#include <regionfuse/one_based_index.hpp>
#include <regionfuse/prefetch.hpp>

namespace regionfuse {

// The widest lanes this processor runs: 8, 4, 2, or 1 where there are none.
inline int32_t widestLanes()
{
#if REGIONFUSE_LANES && defined(__x86_64__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f")) return 8;
    if (__builtin_cpu_supports("avx2")) return 4;
    return 2;
#elif REGIONFUSE_LANES
    return 2;
#else
    return 1;
#endif
}

// The lanes a run of bins gets within maxLanes: as many as the two buffers of
// kMaxHistBins doubles hold, that many edges' bins side by side.
inline int32_t lanesFor(HistogramRun run, int32_t maxLanes)
{
    for (int32_t lanes = maxLanes; lanes > 1; lanes /= 2)
        if (run.binCount <= kMaxHistBins / lanes) return lanes;
    return 1;
}

// One pass of one histogram over edges [0, E) in groups of `lanes`, each edge
// multiplying its factor into products[i] (or starting it, for the first
// histogram). `ahead` edges ahead, the bins are fetched meanwhile.
struct LanePass {
    const double* nodes;
    int32_t nodeRows;
    HistogramRun run;
    const double* firstIds;
    const double* secondIds;
    double* products;
    int32_t E;
    bool firstHistogram;
    int32_t ahead;
};

inline void prefetchBins(const double* nodes, int32_t nodeRows, HistogramRun run, int32_t a, int32_t b)
{
    const double* column = nodes + static_cast<ptrdiff_t>(run.firstColumn) * nodeRows;
    for (int32_t k = 0; k < run.binCount; ++k, column += nodeRows) {
        prefetch(column + a);
        prefetch(column + b);
    }
}

#if REGIONFUSE_LANES

// Returns how many edges it weighed, a multiple of L; the rest are left to
// the caller. The run must have at least one bin and at most kMaxHistBins / L.
template <class Distance, int L>
[[gnu::always_inline]] inline int32_t passInLanes(const LanePass& p)
{
    using V = Lanes<L>;
    V bufferA[kMaxHistBins / L];
    V bufferB[kMaxHistBins / L];
    const int32_t n = p.run.binCount;
    const double* firstColumn = p.nodes + static_cast<ptrdiff_t>(p.run.firstColumn) * p.nodeRows;
    int32_t i = 0;
    for (; i <= p.E - L; i += L) {
        if (p.ahead > 0 && i < p.E - p.ahead - L)
            for (int32_t l = 0; l < L; ++l)
                prefetchBins(p.nodes, p.nodeRows, p.run, toZeroBased(p.firstIds[i + p.ahead + l]),
                             toZeroBased(p.secondIds[i + p.ahead + l]));
        ptrdiff_t a[L];
        ptrdiff_t b[L];
        for (int32_t l = 0; l < L; ++l) {
            a[l] = toZeroBased(p.firstIds[i + l]);
            b[l] = toZeroBased(p.secondIds[i + l]);
        }
        V sumA{};
        V sumB{};
        const double* column = firstColumn;
        for (int32_t k = 0; k < n; ++k, column += p.nodeRows) {
            V x;
            V y;
            for (int32_t l = 0; l < L; ++l) {
                x[l] = column[a[l]];
                y[l] = column[b[l]];
            }
            bufferA[k] = x;
            bufferB[k] = y;
            sumA = sumA + x;
            sumB = sumB + y;
        }
        const V f = Distance::similarity(bufferA, bufferB, n, sumA, sumB);
        V product = V{} + 1.0;
        if (!p.firstHistogram) std::memcpy(&product, p.products + i, sizeof product);
        product = product * f;
        std::memcpy(p.products + i, &product, sizeof product);
    }
    return i;
}

template <class Distance>
inline int32_t passInLanes2(const LanePass& p)
{
    return passInLanes<Distance, 2>(p);
}

#if defined(__x86_64__)
template <class Distance>
__attribute__((target("avx2"))) inline int32_t passInLanes4(const LanePass& p)
{
    return passInLanes<Distance, 4>(p);
}

template <class Distance>
__attribute__((target("avx512f"))) inline int32_t passInLanes8(const LanePass& p)
{
    return passInLanes<Distance, 8>(p);
}
#endif

#endif

// The edges of one pass that `lanes` lanes weigh, from the first on; the
// caller weighs the rest one by one. `lanes` must be one the processor runs.
template <class Distance>
inline int32_t passInLanes(const LanePass& p, int32_t lanes)
{
#if REGIONFUSE_LANES
    switch (lanes) {
#if defined(__x86_64__)
    case 8: return passInLanes8<Distance>(p);
    case 4: return passInLanes4<Distance>(p);
#endif
    case 2: return passInLanes2<Distance>(p);
    default: return 0;
    }
#else
    (void)p;
    (void)lanes;
    return 0;
#endif
}

}  // namespace regionfuse
