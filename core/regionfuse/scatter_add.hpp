// In-place scatter add: target(p_k) += values(k) for k = 1 ... n, in order.
#pragma once

#include <cstddef>
#include <cstdint>

#include <regionfuse/one_based_index.hpp>
#include <regionfuse/overlap.hpp>
#include <regionfuse/prefetch.hpp>
#include <regionfuse/status.hpp>

namespace regionfuse {

// Positions above 2^31 - 1 do not fit the 32-bit truncation, whatever N is.
inline int64_t addressablePositions(size_t targetCount)
{
    return targetCount > static_cast<size_t>(kInt32Max) ? kInt32Max : static_cast<int64_t>(targetCount);
}

// Steps between an element's prefetch and its addition.
inline constexpr int32_t kScatterPrefetchAhead = 32;

// Every position is checked before the first addition, so a refused call
// leaves TARGET unchanged. When TARGET shares memory with INDICES or
// INCREMENTVALUES, an addition can change a later operand: each step then reads
// its operands only after the previous sum is stored, and checks the position
// again as it reads it.
inline Outcome scatterAdd(double* target, size_t targetCount, const double* indices, const double* values,
                          int32_t n)
{
    if (n <= 0) return succeeded();
    const int64_t limit = addressablePositions(targetCount);
    if (const int32_t k = firstNonIndex(indices, n, limit); k >= 0)
        return outOfRange(Status::badPosition, k, 0, limit);

    const size_t count = static_cast<size_t>(n);
    if (!overlaps(target, targetCount, indices, count) && !overlaps(target, targetCount, values, count)) {
        // The positions are all checked and nothing here can change them, so
        // the element of a later step is fetched while this one adds: the
        // same additions in the same order.
        int32_t k = 0;
        for (; k < n - kScatterPrefetchAhead; ++k) {
            prefetch(target + toZeroBased(indices[k + kScatterPrefetchAhead]));
            double& element = target[toZeroBased(indices[k])];
            element = element + values[k];
        }
        for (; k < n; ++k) {
            double& element = target[toZeroBased(indices[k])];
            element = element + values[k];
        }
        return succeeded();
    }

    for (int32_t k = 0; k < n; ++k) {
        const double position = indices[k];
        if (!isOneBasedIndex(position, limit)) return outOfRange(Status::badPosition, k, 0, limit);
        double& element = target[toZeroBased(position)];
        element = element + values[k];
    }
    return succeeded();
}

}  // namespace regionfuse
