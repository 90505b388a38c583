// Several doubles side by side, one computation per lane. The operators act
// lane by lane and each lane is rounded as the same operation on one double
// would be, so a lane gives the bits of the scalar code it stands for.
#pragma once

#include <cstdint>
#include <type_traits>

// GCC's and Clang's vector extension; elsewhere every loop runs one lane wide.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__aarch64__))
#define REGIONFUSE_LANES 1
#else
#define REGIONFUSE_LANES 0
#endif

namespace regionfuse {

// s + term() where the condition holds, else s. On one double the term is
// formed only where it is added.
template <class Term>
inline double addWhere(bool condition, double s, Term term)
{
    return condition ? s + term() : s;
}

#if REGIONFUSE_LANES

// The kernels are inlined into functions built for wider vectors than the
// baseline; no vector crosses a call, so the baseline's calling convention for
// wide vectors, which the compiler warns about, never applies. The warnings
// come at the end of the file that instantiates them, so they stay off.
#pragma GCC diagnostic ignored "-Wpsabi"

template <int L>
struct LaneTypes {
    typedef double Values __attribute__((vector_size(8 * L)));
    typedef int64_t Mask __attribute__((vector_size(8 * L)));
};

template <int L>
using Lanes = typename LaneTypes<L>::Values;

// Lane by lane: s + term() where the mask is set, else s. Every lane forms
// the term; the lanes that do not take it keep their sum's bits.
template <class Mask, class Values, class Term>
[[gnu::always_inline]] inline Values addWhere(const Mask& mask, const Values& s, Term term)
{
    const Values added = s + term();
    return (Values)(((Mask)added & mask) | ((Mask)s & ~mask));
}

#endif

// The values of L lanes: one lane is a plain double.
#if REGIONFUSE_LANES
template <int L>
using LaneValues = std::conditional_t<L == 1, double, Lanes<L>>;
template <class V>
[[gnu::always_inline]] inline void setLane(V& v, int32_t l, double x)
{
    v[l] = x;
}
template <class V>
[[gnu::always_inline]] inline double getLane(const V& v, int32_t l)
{
    return v[l];
}
#else
template <int L>
using LaneValues = double;
#endif
[[gnu::always_inline]] inline void setLane(double& v, int32_t, double x) { v = x; }
[[gnu::always_inline]] inline double getLane(const double& v, int32_t) { return v; }

}  // namespace regionfuse
