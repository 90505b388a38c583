// Counts and doubles for the fuzz targets, drawn from libFuzzer's bytes.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

// A broken promise ends the run; libFuzzer keeps the input as a crash.
#define FUZZ_REQUIRE(condition)                                                          \
    do {                                                                                 \
        if (!(condition)) {                                                              \
            std::fprintf(stderr, "%s:%d: requirement failed: %s\n", __FILE__, __LINE__, \
                         #condition);                                                    \
            std::abort();                                                                \
        }                                                                                \
    } while (false)

namespace regionfuse::fuzz {

// Values at the edges of what the checks must tell apart.
inline const double kSpecial[] = {
    std::numeric_limits<double>::quiet_NaN(),
    -std::numeric_limits<double>::quiet_NaN(),
    std::numeric_limits<double>::infinity(),
    -std::numeric_limits<double>::infinity(),
    0.0,
    -0.0,
    0.5,
    -0.5,
    1.0,
    1.5,
    2.9,
    -1.0,
    std::numeric_limits<double>::denorm_min(),
    0.99999999999999989,  // the double just below 1
    2147483647.0,
    2147483647.5,
    2147483648.0,
    -2147483648.0,
    -2147483648.5,
    -2147483649.0,
    4294967296.0,
    3e9,
    -3e9,
    1e300,
    -1e300,
    std::numeric_limits<double>::max(),
    400.0,
    401.0,
};

class Input {
public:
    Input(const uint8_t* data, size_t size) : bytes_(data, size) {}

    int32_t count(int32_t max) { return bytes_.ConsumeIntegralInRange<int32_t>(0, max); }
    bool flag() { return bytes_.ConsumeBool(); }

    // A 1-based number meant for 1 ... range (an id, a column, a position):
    // mostly inside, sometimes just outside, fractional or anything at all.
    double number(int32_t range)
    {
        const int32_t top = range < 1 ? 1 : range;
        switch (bytes_.ConsumeIntegralInRange<int>(0, 7)) {
        case 0:
        case 1:
        case 2: return static_cast<double>(bytes_.ConsumeIntegralInRange<int32_t>(1, top));
        case 3: return static_cast<double>(bytes_.ConsumeIntegralInRange<int32_t>(-1, top + 1));
        case 4: return static_cast<double>(bytes_.ConsumeIntegralInRange<int32_t>(0, top)) + fraction();
        case 5: return raw();
        default: return special();
        }
    }

    // A valid 1-based number in 1 ... range, now and then with a fraction that
    // truncation drops.
    double valid(int32_t range)
    {
        const double whole = static_cast<double>(bytes_.ConsumeIntegralInRange<int32_t>(1, range < 1 ? 1 : range));
        return bytes_.ConsumeIntegralInRange<int>(0, 3) == 0 ? whole + fraction() : whole;
    }

    // Any value for a weight, a size, a range bound or a threshold.
    double value()
    {
        switch (bytes_.ConsumeIntegralInRange<int>(0, 5)) {
        case 0:
        case 1: return static_cast<double>(bytes_.ConsumeIntegralInRange<int32_t>(-3, 10));
        case 2: return static_cast<double>(bytes_.ConsumeIntegralInRange<int32_t>(-3, 10)) + fraction();
        case 3: return raw();
        default: return special();
        }
    }

    double special()
    {
        constexpr size_t n = sizeof kSpecial / sizeof kSpecial[0];
        return kSpecial[bytes_.ConsumeIntegralInRange<size_t>(0, n - 1)];
    }

private:
    double fraction()
    {
        static const double fractions[] = {0.25, 0.5, 0.999, 1e-9};
        return fractions[bytes_.ConsumeIntegralInRange<int>(0, 3)];
    }

    double raw()
    {
        const uint64_t bits = bytes_.ConsumeIntegral<uint64_t>();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }

    FuzzedDataProvider bytes_;
};

inline bool sameBits(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

}  // namespace regionfuse::fuzz
