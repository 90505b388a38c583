// Host glue shared by every plug-in: argument checks, scalar reads, and the
// one place where a core outcome becomes a MATLAB/Octave error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "mex.h"

#include <regionfuse/status.hpp>

namespace regionfuse::host {

[[noreturn]] inline void raise(const char* message)
{
    mexErrMsgTxt(message);
    std::abort();  // mexErrMsgTxt does not return
}

template <class... Args>
[[noreturn]] void raisef(const char* format, Args... args)
{
    char message[256];
    std::snprintf(message, sizeof message, format, args...);
    raise(message);
}

// Host counts as the 32-bit signed integers the checks compare (wrapping
// like the narrowing conversion of the host's count).
inline int32_t narrow(size_t count) { return static_cast<int32_t>(static_cast<uint32_t>(count)); }
inline int32_t rowsOf(const mxArray* a) { return narrow(mxGetM(a)); }
inline int32_t columnsOf(const mxArray* a) { return narrow(mxGetN(a)); }

inline void requireArgumentCount(int nrhs, int minimum)
{
    if (nrhs < minimum) raise("Wrong number of input arguments !");
}

// The class list of a plug-in: the class each of its leading arguments must have.
inline void requireClasses(const mxArray* prhs[], const mxClassID* classes, int count)
{
    for (int k = 0; k < count; ++k)
        if (mxGetClassID(prhs[k]) != classes[k]) raise("Invalid data types !");
}

// Checks that follow the classic ones: what the loops read as a dense block
// of 32-bit-counted doubles must be one, and a scalar must have an element.
inline void requireDense(const mxArray* a, const char* name)
{
    if (mxIsSparse(a)) raisef("%s must not be sparse !", name);
}

inline void requireDenseAndCountable(const mxArray* a, const char* name)
{
    requireDense(a, name);
    constexpr size_t limit = 2147483647u;
    if (mxGetM(a) > limit || mxGetN(a) > limit) raisef("%s has more than 2^31 - 1 rows or columns !", name);
}

// Octave hands a plug-in a copy of a complex array's real part, so writes
// into it would be lost without a word: an array written in place must be real.
inline void requireReal(const mxArray* a, const char* name)
{
    if (mxIsComplex(a)) raisef("%s must not be complex !", name);
}

inline void requireScalar(const mxArray* a, const char* name)
{
    requireDense(a, name);
    if (mxGetNumberOfElements(a) == 0) raisef("%s must not be empty !", name);
}

inline double readScalar(const mxArray* a) { return mxGetPr(a)[0]; }
inline bool readSwitch(const mxArray* a) { return mxGetLogicals(a)[0] != 0; }

// Checks (a) to (e) of the merging plug-ins, in their order: argument count,
// columns of EDGES and NODES, element count of NODESPARENTS, classes. Then the
// checks that keep the scan inside the arrays.
inline void checkRegionGraphArguments(int nrhs, const mxArray* prhs[], const mxClassID* classes, int count)
{
    requireArgumentCount(nrhs, count);
    if (columnsOf(prhs[0]) < 3) raise("EDGES must be of dimensions Nx3 !");
    if (columnsOf(prhs[1]) < 13) raise("NODES does not have enough columns !");
    const int64_t parentCount = static_cast<int64_t>(rowsOf(prhs[2])) * static_cast<int64_t>(mxGetN(prhs[2]));
    if (parentCount != rowsOf(prhs[1])) raise("NODESPARENTS does not have the same number of elements as NODES !");
    requireClasses(prhs, classes, count);

    requireDenseAndCountable(prhs[0], "EDGES");
    requireDenseAndCountable(prhs[1], "NODES");
    requireDenseAndCountable(prhs[2], "NODESPARENTS");
    requireReal(prhs[0], "EDGES");
    requireReal(prhs[1], "NODES");
    requireReal(prhs[2], "NODESPARENTS");
}

// What the range messages quote: the rows and columns of NODES, the element
// count of TARGET.
struct Bounds {
    long long nodeRows = 0;
    long long nodeColumns = 0;
    long long positions = 0;
};

// A core failure, raised with the text the caller sees.
inline void raiseIfFailed(const Outcome& o, const Bounds& bounds = {})
{
    switch (o.status) {
    case Status::ok: return;
    case Status::nodeSizeBelowOne: raise("Edge linked to a node of size < 1 !");
    case Status::zeroSizeOrDuration:
        mexPrintf("Edge %u (zero-based index)", static_cast<unsigned>(o.row));
        raise("Invalid node properties ! (zero size or duration)");
    case Status::parentCycle:
        raisef("NODESPARENTS has a parent chain that never reaches a root, from the node of EDGES(%d,%d) !",
               o.row + 1, o.column + 1);
    case Status::badEdgeId:
        raisef("EDGES(%d,%d) is not a node id from 1 to %lld !", o.row + 1, o.column + 1, bounds.nodeRows);
    case Status::badParentId:
        raisef("NODESPARENTS(%d) is not a node id from 1 to %lld !", o.row + 1, bounds.nodeRows);
    case Status::histogramsTooBig: raise("Histograms too big !");
    case Status::badHistValue:
        raisef("HIST_COLUMNS(%d,%d) is not a finite column number within 32 bits !", o.row + 1, o.column + 1);
    case Status::binCountOverflow: raisef("HIST_COLUMNS row %d gives a bin count beyond 32 bits !", o.row + 1);
    case Status::badHistColumn:
        raisef("HIST_COLUMNS(%d,%d) is not a column of NODES from 1 to %lld !", o.row + 1, o.column + 1,
               bounds.nodeColumns);
    case Status::badPosition:
        raisef("INDICES(%d) is not a position of TARGET from 1 to %lld !", o.row + 1, bounds.positions);
    }
    raise("Unknown failure !");
}

}  // namespace regionfuse::host
