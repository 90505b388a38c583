// 1-based numbers held in doubles (node ids, column numbers, positions).
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>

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

// The first k whose values[k] isOneBasedIndex refuses for count, or -1. A
// value p passes when 1.0 <= p < count + 1.0, which for the bits of p read
// as an unsigned integer is one subtraction and one comparison: positive
// doubles order like their bits, and negatives, zeros, NaN and infinities
// fall outside the span. Counted without branches in blocks, which keeps the
// check at the pace of reading the values; the exact test then finds the index.
inline int32_t firstNonIndex(const double* values, int32_t n, int64_t count)
{
    constexpr int32_t kBlock = 512;
    const double one = 1.0;
    const double top = static_cast<double>(count) + 1.0;
    uint64_t oneBits;
    uint64_t topBits;
    std::memcpy(&oneBits, &one, sizeof oneBits);
    std::memcpy(&topBits, &top, sizeof topBits);
    const uint64_t span = topBits - oneBits;
    for (int32_t start = 0; start < n; start += kBlock) {
        const int32_t end = n - start < kBlock ? n : start + kBlock;
        int32_t outside = 0;
        for (int32_t k = start; k < end; ++k) {
            uint64_t bits;
            std::memcpy(&bits, values + k, sizeof bits);
            outside += bits - oneBits >= span;
        }
        if (outside > 0)
            for (int32_t k = start; k < end; ++k)
                if (!isOneBasedIndex(values[k], count)) return k;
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
