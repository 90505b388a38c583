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
};

// What the system reports, where it reports it; else 1 MiB, less than the L2
// of any server core of recent years, so that a strategy meant for data
// beyond the caches is, if anything, taken too early.
inline CacheSizes reportedCacheSizes()
{
    CacheSizes sizes{int64_t{1} << 20};
#if defined(_SC_LEVEL2_CACHE_SIZE)
    const long level2 = sysconf(_SC_LEVEL2_CACHE_SIZE);
    if (level2 > 0) sizes.level2 = level2;
#endif
    return sizes;
}

}  // namespace regionfuse
