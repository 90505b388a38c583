// What this machine allows, measured in the same run as the benchmarks, so
// that each figure can be set against the limit of the memory or arithmetic
// it needs: random read-modify-writes of doubles over an array of a given
// size, independent random loads over a span, sequential reads, and
// divisions of doubles at each vector width. Each figure is the best of a few
// runs: a limit is what the machine can do, not what it did on average.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include <regionfuse/link_weights_lanes.hpp>
#include <regionfuse/prefetch.hpp>

namespace regionfuse::bench {

inline constexpr int kLimitRuns = 3;

template <class F>
double bestSeconds(F f)
{
    double best = 1e300;
    for (int r = 0; r < kLimitRuns; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

inline std::vector<uint32_t> randomPositions(size_t count, size_t range, uint64_t seed)
{
    std::vector<uint32_t> positions(count);
    std::mt19937_64 rng(seed);
    std::uniform_int_distribution<uint64_t> pick(0, range - 1);
    for (uint32_t& p : positions) p = static_cast<uint32_t>(pick(rng));
    return positions;
}

// ns per update target[p] += 1.0 at random p over `elements` doubles, the
// positions read from memory and the element 32 updates ahead prefetched:
// the best a scatter add can do.
inline double randomUpdateNs(size_t elements, size_t updates = 10000000)
{
    std::vector<double> target(elements, 0.0);
    const std::vector<uint32_t> positions = randomPositions(updates, elements, 11);
    const double seconds = bestSeconds([&] {
        const size_t n = positions.size();
        for (size_t k = 0; k < n; ++k) {
            if (k + 32 < n) prefetch(&target[positions[k + 32]]);
            target[positions[k]] += 1.0;
        }
    });
    volatile double keep = target[positions[0]];
    (void)keep;
    return seconds / static_cast<double>(updates) * 1e9;
}

// ns per load at random places over `bytes`, 16 independent chains of loads
// in flight at a time.
inline double randomLoadNs(size_t bytes, size_t loads = 8000000)
{
    const size_t elements = std::max<size_t>(bytes / sizeof(double), 16);
    std::vector<double> data(elements, 1.0);
    const std::vector<uint32_t> positions = randomPositions(loads, elements, 13);
    double sink = 0.0;
    const double seconds = bestSeconds([&] {
        double s[16] = {};
        const size_t n = positions.size() / 16 * 16;
        for (size_t k = 0; k < n; k += 16)
            for (int l = 0; l < 16; ++l) s[l] += data[positions[k + l]];
        for (double v : s) sink += v;
    });
    volatile double keep = sink;
    (void)keep;
    return seconds / static_cast<double>(loads) * 1e9;
}

// GB/s reading `bytes` once, front to back.
inline double sequentialReadGBs(size_t bytes = size_t{512} << 20)
{
    std::vector<uint64_t> data(bytes / sizeof(uint64_t), 1);
    uint64_t sink = 0;
    const double seconds = bestSeconds([&] {
        uint64_t s[8] = {};
        for (size_t k = 0; k + 8 <= data.size(); k += 8)
            for (int l = 0; l < 8; ++l) s[l] |= data[k + l];
        for (uint64_t v : s) sink += v;
    });
    volatile uint64_t keep = sink;
    (void)keep;
    return static_cast<double>(bytes) / seconds / 1e9;
}

// ns per double divided, independent quotients L at a time, on data in L1.
struct DivisionKernel {
    double* x;
    const double* y;
    int32_t n;
    int32_t repeats;

    template <int L>
    [[gnu::always_inline]] int32_t run()
    {
        using V = LaneValues<L>;
        for (int32_t r = 0; r < repeats; ++r)
            for (int32_t k = 0; k + L <= n; k += L) {
                V a;
                V b;
                std::memcpy(&a, x + k, sizeof a);
                std::memcpy(&b, y + k, sizeof b);
                a = a / b;
                std::memcpy(x + k, &a, sizeof a);
            }
        return 0;
    }
};

inline double divisionNs(int32_t lanes)
{
    constexpr int32_t n = 1024;
    constexpr int32_t repeats = 20000;
    std::vector<double> x(n, 1e300);
    std::vector<double> y(n, 1.0000001);
    DivisionKernel kernel{x.data(), y.data(), n, repeats};
    const double seconds = bestSeconds([&] { runInLanes(lanes, kernel); });
    volatile double keep = x[0];
    (void)keep;
    return seconds / (static_cast<double>(n) * repeats) * 1e9;
}

}  // namespace regionfuse::bench
