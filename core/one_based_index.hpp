// 1-based numbers held in doubles (node ids, column numbers, positions).
#pragma once

#include <cstdint>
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

// Zero-based index of a 1-based double that isOneBasedIndex accepted.
inline int32_t toZeroBased(double v) { return static_cast<int32_t>(v) - 1; }

// True when v truncates to a value that fits a 32-bit signed integer.
inline bool fitsInt32(double v)
{
    return v > -2147483649.0 && v < 2147483648.0;
}

}  // namespace regionfuse
