// Whether two runs of doubles share memory: the one case in which a loop that
// writes one array could change what it reads from another.
#pragma once

#include <cstddef>
#include <cstdint>

namespace regionfuse {

// An empty run shares no memory, wherever it points.
inline bool overlaps(const double* a, size_t countA, const double* b, size_t countB)
{
    if (countA == 0 || countB == 0) return false;
    // Compared as integers: pointers into different arrays are not ordered.
    const uintptr_t a0 = reinterpret_cast<uintptr_t>(a);
    const uintptr_t b0 = reinterpret_cast<uintptr_t>(b);
    return a0 < b0 + countB * sizeof(double) && b0 < a0 + countA * sizeof(double);
}

}  // namespace regionfuse
