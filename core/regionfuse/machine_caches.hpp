// The data caches this machine reports, for strategies that pay only once the
// data outgrow them.
#pragma once

#include <cstdint>

#if defined(__linux__) || defined(__APPLE__)
#include <unistd.h>
#endif

namespace regionfuse {

struct CacheSizes {
    int64_t level2;  // bytes per core
    int64_t level3;  // bytes, shared
};

// What the system reports, where it reports it; else sizes smaller than those
// of any server core of the last ten years, so that a strategy meant for data
// beyond the caches is, if anything, taken too early.
inline CacheSizes reportedCacheSizes()
{
    CacheSizes sizes{int64_t{1} << 20, int64_t{8} << 20};
#if defined(_SC_LEVEL2_CACHE_SIZE) && defined(_SC_LEVEL3_CACHE_SIZE)
    const long level2 = sysconf(_SC_LEVEL2_CACHE_SIZE);
    const long level3 = sysconf(_SC_LEVEL3_CACHE_SIZE);
    if (level2 > 0) sizes.level2 = level2;
    if (level3 > 0) sizes.level3 = level3;
#endif
    return sizes;
}

}  // namespace regionfuse
