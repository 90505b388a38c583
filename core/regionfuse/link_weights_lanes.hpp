// Several edges side by side in one vector, one edge per lane: lane l of every
// vector belongs to one edge, and its sums, quotients and products are the
// operations of that edge, in its own order. Only which edges share an
// instruction changes, never what an edge computes.
//
// SSE2 (2 lanes) is the baseline of x86-64; AVX2 (4) and AVX-512 (8) are
// built into the same file and taken where the processor has them. One lane
// is a plain double, with the branch that skips the empty bins.
#pragma once

#include <cstddef>
#include <cstdint>

#include <regionfuse/lane_vector.hpp>
#include <regionfuse/link_weights_plain.hpp>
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
inline int32_t lanesFor(int32_t binCount, int32_t maxLanes)
{
    for (int32_t lanes = maxLanes; lanes > 1; lanes /= 2)
        if (binCount <= kMaxHistBins / lanes) return lanes;
    return 1;
}

inline void prefetchBins(const double* nodes, int32_t nodeRows, HistogramRun run, int32_t a, int32_t b)
{
    const double* column = nodes + static_cast<ptrdiff_t>(run.firstColumn) * nodeRows;
    for (int32_t k = 0; k < run.binCount; ++k, column += nodeRows) {
        prefetch(column + a);
        prefetch(column + b);
    }
}

// Runs kernel.template run<L>() in code built for the vector width of L
// lanes; `lanes` must be 1 or a width the processor runs.
template <class Kernel>
inline auto runInLanes1(Kernel& kernel)
{
    return kernel.template run<1>();
}
#if REGIONFUSE_LANES
template <class Kernel>
inline auto runInLanes2(Kernel& kernel)
{
    return kernel.template run<2>();
}
#if defined(__x86_64__)
template <class Kernel>
__attribute__((target("avx2"))) inline auto runInLanes4(Kernel& kernel)
{
    return kernel.template run<4>();
}
template <class Kernel>
__attribute__((target("avx512f"))) inline auto runInLanes8(Kernel& kernel)
{
    return kernel.template run<8>();
}
#endif
#endif

template <class Kernel>
inline auto runInLanes(int32_t lanes, Kernel& kernel)
{
    switch (lanes) {
#if REGIONFUSE_LANES && defined(__x86_64__)
    case 8: return runInLanes8(kernel);
    case 4: return runInLanes4(kernel);
#endif
#if REGIONFUSE_LANES
    case 2: return runInLanes2(kernel);
#endif
    default: return runInLanes1(kernel);
    }
}

}  // namespace regionfuse
