// Host glue shared by every plug-in: argument checks, scalar reads, and the
// one place where a refusal or a core outcome becomes a MATLAB/Octave error,
// raised under the identifier "regionfuse:<plug-in>:<suffix>".
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "mex.h"

#include <regionfuse/argument_shapes.hpp>
#include <regionfuse/messages.hpp>
#include <regionfuse/status.hpp>

namespace regionfuse::host {

// A leading argument of a plug-in: its name, as the messages name it, and the
// class it must have.
struct Parameter {
    const char* name;
    mxClassID classId;
};

// Host counts as the 32-bit signed integers the checks compare (wrapping
// like the narrowing conversion of the host's count).
inline int32_t narrow(size_t count) { return static_cast<int32_t>(static_cast<uint32_t>(count)); }
inline int32_t rowsOf(const mxArray* a) { return narrow(mxGetM(a)); }
inline int32_t columnsOf(const mxArray* a) { return narrow(mxGetN(a)); }

inline double readScalar(const mxArray* a) { return mxGetPr(a)[0]; }
inline bool readSwitch(const mxArray* a) { return mxGetLogicals(a)[0] != 0; }

// One call of a plug-in: its name, which every error carries, its parameters
// and what the host passed.
class Call {
public:
    template <size_t N>
    Call(const char* plugin, const Parameter (&parameters)[N], int nlhs, int nrhs, const mxArray* prhs[])
        : plugin_(plugin), parameters_(parameters), count_(static_cast<int>(N)), nlhs_(nlhs), nrhs_(nrhs),
          prhs_(prhs)
    {
    }

    const mxArray* operator[](int k) const { return prhs_[k]; }
    int32_t rows(int k) const { return rowsOf(prhs_[k]); }
    int32_t columns(int k) const { return columnsOf(prhs_[k]); }
    ArgumentShape shape(int k) const
    {
        return ArgumentShape{rows(k), columns(k), static_cast<int64_t>(mxGetN(prhs_[k]))};
    }
    double scalar(int k) const { return readScalar(prhs_[k]); }

    // The message names argument k where the refusal names one.
    [[noreturn]] void refuse(Refusal r, int k = -1) const
    {
        char message[kMessageCapacity];
        formatMessage(message, sizeof message, r, k >= 0 ? parameters_[k].name : plugin_);
        raise(identifierSuffix(r), message);
    }

    // A core failure, raised with the text the caller sees.
    void raiseIfFailed(const Outcome& o) const
    {
        if (!o.failed()) return;
        char message[kMessageCapacity];
        if (formatPrintedLine(message, sizeof message, o)) mexPrintf("%s", message);
        formatMessage(message, sizeof message, o);
        raise(identifierSuffix(o.status), message);
    }

    // A refusal of the shape checks, which core/ shares with every host.
    void refuseIf(const std::optional<Refusal>& r) const
    {
        if (r) refuse(*r);
    }

    // The plug-ins return nothing: a call that asks for a value is a mistake,
    // refused before anything is written.
    void requireNoOutputs() const
    {
        if (nlhs_ > 0) refuse(Refusal::outputRequested);
    }

    void requireArgumentCount() const
    {
        if (nrhs_ < count_) refuse(Refusal::wrongArgumentCount);
    }

    // In argument order; the first argument of a wrong class ends the call.
    void requireClasses() const
    {
        for (int k = 0; k < count_; ++k)
            if (mxGetClassID(prhs_[k]) != parameters_[k].classId) refuse(Refusal::invalidDataTypes);
    }

    // Checks that follow the classic ones: what the loops read as a dense
    // block of 32-bit-counted doubles must be one.
    void requireDense(int k) const
    {
        if (mxIsSparse(prhs_[k])) refuse(Refusal::sparseArgument, k);
    }

    void requireDenseAndCountable(int k) const
    {
        requireDense(k);
        constexpr size_t limit = 2147483647u;
        if (mxGetM(prhs_[k]) > limit || mxGetN(prhs_[k]) > limit) refuse(Refusal::tooManyRowsOrColumns, k);
    }

    // The loops read only the real part. Octave hands a plug-in a copy of a
    // complex array's real part, so writes into it would be lost without a
    // word; a complex value read would silently lose its imaginary part.
    void requireReal(int k) const
    {
        if (mxIsComplex(prhs_[k])) refuse(Refusal::complexArgument, k);
    }

    // Only the first element is read, so there must be one.
    void requireScalar(int k) const
    {
        requireDense(k);
        if (mxGetNumberOfElements(prhs_[k]) == 0) refuse(Refusal::emptyScalar, k);
        requireReal(k);
    }

private:
    [[noreturn]] void raise(const char* suffix, const char* message) const
    {
        char identifier[kMessageCapacity];
        std::snprintf(identifier, sizeof identifier, "regionfuse:%s:%s", plugin_, suffix);
        // The text goes in as an argument: it is not a format.
        mexErrMsgIdAndTxt(identifier, "%s", message);
        std::abort();  // mexErrMsgIdAndTxt does not return
    }

    const char* plugin_;
    const Parameter* parameters_;
    int count_;
    int nlhs_;
    int nrhs_;
    const mxArray** prhs_;
};

}  // namespace regionfuse::host
