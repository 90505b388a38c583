// scatterAdd on any positions and values, with TARGET sharing memory with
// INDICES, INCREMENTVALUES or both, or INDICES shared with INCREMENTVALUES:
// the result must be that of the plain step-by-step loop, which refuses every
// position outside TARGET when it reads it, before the first addition when
// the position was bad from the start.
#include "fuzz_input.hpp"
#include <regionfuse/scatter_add.hpp>

using namespace regionfuse;
using fuzz::Input;

namespace {

enum class Sharing { none, indicesInTarget, valuesInTarget, bothInTarget, indicesAreValues };

struct Operands {
    std::vector<double> target, indices, values;
    Sharing sharing = Sharing::none;
    size_t offset = 0;  // where the shared operand starts in TARGET
    int32_t n = 0;

    const double* indexData() const
    {
        return sharing == Sharing::indicesInTarget || sharing == Sharing::bothInTarget ? target.data() + offset
                                                                                        : indices.data();
    }
    const double* valueData() const
    {
        if (sharing == Sharing::valuesInTarget || sharing == Sharing::bothInTarget) return target.data() + offset;
        return sharing == Sharing::indicesAreValues ? indices.data() : values.data();
    }
};

// The loop as written: positions checked first, then each step reads its
// operands after the previous sum is stored and checks the position it reads.
Outcome model(Operands& m)
{
    const int64_t limit = static_cast<int64_t>(m.target.size());
    const double* idx = m.indexData();
    for (int32_t k = 0; k < m.n; ++k)
        if (!(idx[k] >= 1.0 && idx[k] < static_cast<double>(limit) + 1.0)) return failure(Status::badPosition, k);
    for (int32_t k = 0; k < m.n; ++k) {
        const double p = m.indexData()[k];
        if (!(p >= 1.0 && p < static_cast<double>(limit) + 1.0)) return failure(Status::badPosition, k);
        const double v = m.valueData()[k];
        double& t = m.target[static_cast<size_t>(static_cast<int32_t>(p) - 1)];
        t = t + v;
    }
    return succeeded();
}

// Bit for bit, except that any NaN matches any NaN: which operand's payload
// a sum of two NaNs carries is left open by IEEE 754, and so by the compiler.
bool sameValues(const std::vector<double>& a, const std::vector<double>& b)
{
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k)
        if (std::memcmp(&a[k], &b[k], sizeof(double)) != 0 && !(std::isnan(a[k]) && std::isnan(b[k]))) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input in(data, size);
    Operands ops;
    ops.sharing = static_cast<Sharing>(in.count(4));
    const int32_t N = in.count(32);
    ops.n = in.count(32);
    if (ops.sharing != Sharing::none && ops.sharing != Sharing::indicesAreValues) {
        ops.offset = static_cast<size_t>(in.count(N));
        const int32_t room = N - static_cast<int32_t>(ops.offset);
        if (ops.n > room) ops.n = room;
    }
    ops.target.resize(static_cast<size_t>(N));
    for (double& t : ops.target) t = in.flag() ? in.number(N) : in.value();
    ops.indices.resize(static_cast<size_t>(ops.n));
    for (double& p : ops.indices) p = in.number(N);
    ops.values.resize(static_cast<size_t>(ops.n));
    for (double& v : ops.values) v = in.flag() ? static_cast<double>(in.count(3)) : in.value();
    if (ops.sharing != Sharing::none && ops.sharing != Sharing::indicesAreValues) {
        // Shared operands live in TARGET alone, so their own arrays go.
        if (ops.sharing != Sharing::valuesInTarget) ops.indices.clear();
        if (ops.sharing != Sharing::indicesInTarget) ops.values.clear();
    }
    if (ops.sharing == Sharing::indicesAreValues) ops.values.clear();

    Operands expected = ops;
    const Outcome want = model(expected);
    const Outcome got = scatterAdd(ops.target.data(), ops.target.size(), ops.indexData(), ops.valueData(), ops.n);

    FUZZ_REQUIRE(got.status == want.status);
    FUZZ_REQUIRE(!got.failed() || got.row == want.row);
    FUZZ_REQUIRE(sameValues(ops.target, expected.target));
    FUZZ_REQUIRE(fuzz::sameBits(ops.indices, expected.indices) && fuzz::sameBits(ops.values, expected.values));
    return 0;
}
