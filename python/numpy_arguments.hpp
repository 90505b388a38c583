// One call of a module function: its arguments taken as the column-major
// double matrices of the plug-ins, with the same counts, the same checks in
// the same order, and the rules that keep a write from landing in a copy.
#pragma once

#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <regionfuse/argument_shapes.hpp>
#include <regionfuse/messages.hpp>
#include <regionfuse/status.hpp>

namespace regionfuse::python {

namespace py = pybind11;

// How a function uses an argument, which decides what it may be.
enum class Access {
    written,  // a float64 numpy.ndarray the core writes into
    read,     // anything NumPy turns into float64 without loss
};

// An argument: its keyword, which the messages name it by, and its access.
struct Parameter {
    const char* keyword;
    Access access;
};

// The arguments and places as the messages of this module name them: by
// the keywords, with places counted from 0 as NumPy indexes.
inline constexpr Vocabulary kPythonVocabulary{
    {"edges", "nodes", "parents", "hist_columns", "target", "indices", "values"}, true};

// Host counts as the 32-bit signed integers the checks compare, wrapping like
// the narrowing of the MEX hosts.
inline int32_t narrow(size_t count) { return static_cast<int32_t>(static_cast<uint32_t>(count)); }

// What the caller passed, with its shape read the way the MEX hosts read
// theirs: a scalar is 1 x 1, a 1-D array a column, and the columns of an N-D
// array are the product of its trailing dimensions.
struct Argument {
    py::object given;
    py::array array;       // NumPy's view of `given`
    bool numeric = false;  // whether NumPy made an array of `given` at all
    bool sparse = false;   // a scipy.sparse matrix, refused as the plug-ins refuse sparse arrays
    bool masked = false;   // a numpy.ma.MaskedArray, whose mask the loops would not see
    size_t rows = 1;
    size_t columns = 1;

    ArgumentShape shape() const { return ArgumentShape{narrow(rows), narrow(columns), static_cast<int64_t>(columns)}; }
    bool isComplex() const { return numeric && array.dtype().kind() == 'c'; }
};

inline Argument describe(const py::object& given)
{
    Argument a;
    a.given = given;
    if (py::isinstance<py::array>(given)) {
        a.array = py::reinterpret_borrow<py::array>(given);
        a.masked = py::module_::import("numpy").attr("ma").attr("isMaskedArray")(given).cast<bool>();
    } else if (py::str(py::type::of(given).attr("__module__")).cast<std::string>().rfind("scipy.sparse", 0) == 0) {
        a.sparse = true;
        const py::tuple shape = given.attr("shape");
        a.rows = shape[0].cast<size_t>();
        a.columns = shape[1].cast<size_t>();
        return a;
    } else {
        // What NumPy makes no array of (a ragged list, say) counts as one
        // element of no numeric class: the class check refuses it. Any
        // other exception of the conversion, a KeyboardInterrupt or a
        // MemoryError from an __array__, goes to the caller as it is.
        try {
            a.array = py::module_::import("numpy").attr("asarray")(given);
        } catch (const py::error_already_set& e) {
            if (!e.matches(PyExc_TypeError) && !e.matches(PyExc_ValueError)) throw;
            return a;
        }
    }
    a.numeric = true;
    const py::ssize_t ndim = a.array.ndim();
    if (ndim >= 1) a.rows = static_cast<size_t>(a.array.shape(0));
    for (py::ssize_t d = 1; d < ndim; ++d) a.columns *= static_cast<size_t>(a.array.shape(d));
    return a;
}

// Whether a 64-bit integer array holds only values that float64 holds exactly.
template <class Int>
bool fitsDoubleExactly(const py::array& a)
{
    // The constructor raises what a failed conversion raises (a MemoryError).
    const py::array_t<Int, py::array::f_style | py::array::forcecast> values(a);
    const Int* v = values.data();
    const double top = std::ldexp(1.0, std::numeric_limits<Int>::digits);  // 2^63 or 2^64, exact
    for (py::ssize_t k = 0; k < values.size(); ++k) {
        const double d = static_cast<double>(v[k]);
        if (!(d < top) || static_cast<Int>(d) != v[k]) return false;
    }
    return true;
}

// Why an argument has no class the call takes, in the argument's words, or
// an empty text. Sparse and complex arrays pass, as the plug-ins' class
// double does, and are refused by the storage checks that follow.
inline std::string classRefusal(const Argument& a, const Parameter& p)
{
    const std::string name = p.keyword;
    if (a.masked)
        return name + " is a masked array, whose mask the call would not see: pass " + name + ".data or " + name +
               ".filled(...) !";
    if (p.access == Access::written && !a.sparse && !py::isinstance<py::array>(a.given))
        return name + " is written in place and must be a numpy.ndarray, not " +
               py::str(py::type::of(a.given).attr("__name__")).cast<std::string>() + " !";
    if (a.sparse) return "";
    if (!a.numeric)
        return name + " must be an array of numbers, and NumPy makes none of this " +
               py::str(py::type::of(a.given).attr("__name__")).cast<std::string>() + " !";
    const py::dtype dt = a.array.dtype();
    const std::string given = py::str(static_cast<const py::handle&>(dt)).cast<std::string>();
    const char kind = dt.kind();
    const py::ssize_t bytes = dt.itemsize();
    switch (p.access) {
    case Access::written:
        // The one thing the core writes into; any other dtype would need a
        // copy, and the results would go with it.
        if (dt.equal(py::dtype::of<double>()) || dt.equal(py::dtype::of<std::complex<double>>())) return "";
        return name + " is written in place and must be of dtype float64, not " + given + " !";
    case Access::read:
        if (kind == 'b' || kind == 'c' || ((kind == 'i' || kind == 'u') && bytes <= 4) || (kind == 'f' && bytes <= 8))
            return "";
        if ((kind == 'i' && bytes == 8 && fitsDoubleExactly<int64_t>(a.array)) ||
            (kind == 'u' && bytes == 8 && fitsDoubleExactly<uint64_t>(a.array)))
            return "";
        if ((kind == 'i' || kind == 'u') && bytes == 8)
            return name + " holds " + given + " values that float64 does not hold exactly !";
        return name + " must hold numbers that float64 holds exactly, not " + given + " !";
    }
    return "";
}

// NumPy's flag bits (numpy/ndarraytypes.h).
inline constexpr int kCContiguous = 0x0001;
inline constexpr int kFContiguous = 0x0002;
inline constexpr int kAligned = 0x0100;

class Call {
public:
    // The arguments as Python bound them, in the order of `parameters`.
    template <size_t N>
    Call(const char* function, const Parameter (&parameters)[N], std::initializer_list<py::object> given)
        : function_(function), parameters_(parameters, parameters + N)
    {
        for (const py::object& g : given) arguments_.push_back(describe(g));
    }

    ArgumentShape shape(int k) const { return arguments_[k].shape(); }

    [[noreturn]] void refuse(Refusal r, int k = -1) const
    {
        char message[kMessageCapacity];
        formatMessage(message, sizeof message, r, k >= 0 ? parameters_[k].keyword : function_, kPythonVocabulary);
        if (isTypeError(r)) throw py::type_error(message);
        throw py::value_error(message);
    }

    void refuseIf(const std::optional<Refusal>& r) const
    {
        if (r) refuse(*r);
    }

    // A failed core outcome. A line the plug-ins print before the error goes
    // to sys.stdout.
    void raiseIfFailed(const Outcome& o) const
    {
        if (!o.failed()) return;
        char message[kMessageCapacity];
        if (formatPrintedLine(message, sizeof message, o)) py::print(message);
        formatMessage(message, sizeof message, o, kPythonVocabulary);
        if (isTypeError(o.status)) throw py::type_error(message);
        throw py::value_error(message);
    }

    // In argument order; the first argument of a wrong class ends the call,
    // with a message that names it and what it is.
    void requireClasses() const
    {
        for (size_t k = 0; k < arguments_.size(); ++k)
            if (const std::string why = classRefusal(arguments_[k], parameters_[k]); !why.empty())
                throw py::type_error(why);
    }

    void requireDense(int k) const
    {
        if (arguments_[k].sparse) refuse(Refusal::sparseArgument, k);
    }

    // The core counts rows and columns in 32 bits.
    void requireDenseAndCountable(int k) const
    {
        requireDense(k);
        constexpr size_t limit = 2147483647u;
        if (arguments_[k].rows > limit || arguments_[k].columns > limit) refuse(Refusal::tooManyRowsOrColumns, k);
    }

    // An array written in place: the core writes straight into its memory,
    // which must hold the whole array, column by column.
    void requireWritableLayout(int k) const
    {
        const py::array& a = arguments_[k].array;
        const std::string name = parameters_[k].keyword;
        const int flags = a.flags();
        if (!a.writeable()) throw py::value_error(name + " must be a writeable array !");
        if (!(flags & kFContiguous)) {
            if (flags & kCContiguous)
                throw py::value_error(name + " must be in Fortran (column-major) order, not C order !");
            throw py::value_error(name + " must be contiguous in Fortran (column-major) order, not a strided view !");
        }
        if (!(flags & kAligned)) throw py::value_error(name + " must be aligned to 8 bytes !");
    }

    // Dense and countable, and for an array written in place its layout.
    void requireStorage(int k) const
    {
        requireDenseAndCountable(k);
        if (parameters_[k].access == Access::written) requireWritableLayout(k);
    }

    // The loops read real doubles only; NumPy would drop an imaginary part
    // without a word.
    void requireReal(int k) const
    {
        if (arguments_[k].isComplex()) refuse(Refusal::complexArgument, k);
    }

    // Only the first element is read, so there must be one.
    void requireScalar(int k) const
    {
        requireDense(k);
        if (arguments_[k].array.size() == 0) refuse(Refusal::emptyScalar, k);
        requireReal(k);
    }

    // Data pointers, once every check has passed. An argument only read is
    // turned into float64 in column order, copied only where it is not one
    // already, so that an array passed twice is still one memory.
    double* writable(int k) const { return static_cast<double*>(py::array(arguments_[k].array).mutable_data()); }
    const double* readable(int k)
    {
        Argument& a = arguments_[k];
        const py::module_ numpy = py::module_::import("numpy");
        a.array = numpy.attr("require")(a.array, numpy.attr("float64"), py::make_tuple("F", "A"));
        return static_cast<const double*>(a.array.data());
    }
    double scalar(int k) { return readable(k)[0]; }
    // A switch: true unless its first element is 0 (False is 0).
    bool switchScalar(int k) { return scalar(k) != 0.0; }
    size_t elements(int k) const { return static_cast<size_t>(arguments_[k].array.size()); }

private:
    const char* function_;
    std::vector<Parameter> parameters_;
    std::vector<Argument> arguments_;
};

}  // namespace regionfuse::python
