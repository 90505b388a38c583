// 1-based numbers held in doubles (node ids, column numbers, positions).
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define REGIONFUSE_SSE2 1
#else
#define REGIONFUSE_SSE2 0
#endif

namespace regionfuse {

inline constexpr int32_t kInt32Max = std::numeric_limits<int32_t>::max();

// True when v truncates toward zero to an integer in 1 ... count, with count at
// most 2^31 - 1 (pass a larger count clamped). Written as two ordered
// comparisons so that NaN fails and ±Inf fail, and so that the truncation that
// follows is defined.
inline bool isOneBasedIndex(double v, int64_t count)
{
    return v >= 1.0 && v < static_cast<double>(count) + 1.0;
}

// The first k whose values[k] isOneBasedIndex refuses for count, or -1.
// Blocks are first tested without branches, four values at a time with the
// same two ordered comparisons in SSE2 lanes (NaN fails both), which
// keeps the check at the pace of reading the values; only a block with a
// refused value is searched for its index.
inline int32_t firstNonIndex(const double* values, int32_t n, int64_t count)
{
    constexpr int32_t kBlock = 512;
    const double top = static_cast<double>(count) + 1.0;
    for (int32_t start = 0; start < n; start += kBlock) {
        const int32_t end = n - start < kBlock ? n : start + kBlock;
        bool outside = false;
        int32_t k = start;
#if REGIONFUSE_SSE2
        const __m128d one = _mm_set1_pd(1.0);
        const __m128d below = _mm_set1_pd(top);
        __m128d inside = _mm_castsi128_pd(_mm_set1_epi32(-1));
        __m128d insideToo = inside;
        for (; k + 4 <= end; k += 4) {
            const __m128d v = _mm_loadu_pd(values + k);
            const __m128d w = _mm_loadu_pd(values + k + 2);
            inside = _mm_and_pd(inside, _mm_and_pd(_mm_cmpge_pd(v, one), _mm_cmplt_pd(v, below)));
            insideToo = _mm_and_pd(insideToo, _mm_and_pd(_mm_cmpge_pd(w, one), _mm_cmplt_pd(w, below)));
        }
        outside = _mm_movemask_pd(_mm_and_pd(inside, insideToo)) != 3;
#endif
        for (; k < end; ++k) outside = outside || !isOneBasedIndex(values[k], count);
        if (outside)
            for (k = start; k < end; ++k)
                if (!isOneBasedIndex(values[k], count)) return k;
    }
    return -1;
}

// The first k whose values[k] is NaN, or -1. Blocks are first tested
// without branches, four values at a time in SSE2 lanes (a value unordered
// with itself is NaN), so that the test keeps the pace of reading; only a
// block with a NaN is searched for its index.
inline int32_t firstNaN(const double* values, int32_t n)
{
    constexpr int32_t kBlock = 512;
    for (int32_t start = 0; start < n; start += kBlock) {
        const int32_t end = n - start < kBlock ? n : start + kBlock;
        bool nan = false;
        int32_t k = start;
#if REGIONFUSE_SSE2
        __m128d unordered = _mm_setzero_pd();
        __m128d unorderedToo = unordered;
        for (; k + 4 <= end; k += 4) {
            const __m128d v = _mm_loadu_pd(values + k);
            const __m128d w = _mm_loadu_pd(values + k + 2);
            unordered = _mm_or_pd(unordered, _mm_cmpunord_pd(v, v));
            unorderedToo = _mm_or_pd(unorderedToo, _mm_cmpunord_pd(w, w));
        }
        nan = _mm_movemask_pd(_mm_or_pd(unordered, unorderedToo)) != 0;
#endif
        for (; k < end; ++k) nan = nan || values[k] != values[k];
        if (nan)
            for (k = start; k < end; ++k)
                if (values[k] != values[k]) return k;
    }
    return -1;
}

// Zero-based index of a 1-based double that isOneBasedIndex accepted.
inline int32_t toZeroBased(double v) { return static_cast<int32_t>(v) - 1; }

// True when v truncates to a value that fits a 32-bit signed integer.
inline bool fitsInt32(double v)
{
    return v > -2147483649.0 && v < 2147483648.0;
}

}  // namespace regionfuse
