// Every error a plug-in can raise, in one place, for every host: the text the
// caller reads, the identifier suffix that tells the errors apart, and whether
// the error is about the kind of an argument (its class, sparse or complex
// storage, the number of arguments) rather than its value. A host raises
// under "regionfuse:<plug-in>:<suffix>". Texts are formatted into the
// caller's buffer; nothing is allocated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <regionfuse/status.hpp>

namespace regionfuse {

// Refusals of the arguments, found by the host before any data is touched.
enum class Refusal : int32_t {
    outputRequested,           // the call asks for an output; `name` is the plug-in
    wrongArgumentCount,
    badEdgesShape,             // EDGES has fewer than 3 columns
    tooFewNodeColumns,         // NODES has fewer than 13 columns
    parentCountMismatch,       // numel(NODESPARENTS) is not the row count of NODES
    badHistColumnsShape,       // HIST_COLUMNS does not have 2 columns
    sizeMismatch,              // INDICES and INCREMENTVALUES differ in element count
    indicesNotVector,
    incrementValuesNotVector,
    invalidDataTypes,
    sparseArgument,            // `name` is the argument
    tooManyRowsOrColumns,      // a count beyond 32 bits; `name` is the argument
    complexArgument,           // `name` is the argument
    emptyScalar,               // `name` is the argument
};

// Room for every text below with the longest names of this system.
inline constexpr size_t kMessageCapacity = 256;

inline const char* identifierSuffix(Refusal r)
{
    switch (r) {
    case Refusal::outputRequested: return "outputRequested";
    case Refusal::wrongArgumentCount: return "wrongArgumentCount";
    case Refusal::badEdgesShape: return "badEdgesShape";
    case Refusal::tooFewNodeColumns: return "tooFewNodeColumns";
    case Refusal::parentCountMismatch: return "parentCountMismatch";
    case Refusal::badHistColumnsShape: return "badHistColumnsShape";
    case Refusal::sizeMismatch: return "sizeMismatch";
    case Refusal::indicesNotVector: return "indicesNotVector";
    case Refusal::incrementValuesNotVector: return "incrementValuesNotVector";
    case Refusal::invalidDataTypes: return "invalidDataTypes";
    case Refusal::sparseArgument: return "sparseArgument";
    case Refusal::tooManyRowsOrColumns: return "tooManyRowsOrColumns";
    case Refusal::complexArgument: return "complexArgument";
    case Refusal::emptyScalar: return "emptyScalar";
    }
    return "unknownFailure";
}

inline const char* identifierSuffix(Status s)
{
    switch (s) {
    case Status::ok: return "ok";
    case Status::nodeSizeBelowOne: return "nodeSizeBelowOne";
    case Status::zeroSizeOrDuration: return "zeroSizeOrDuration";
    case Status::parentCycle: return "parentCycle";
    case Status::badEdgeId: return "badEdgeId";
    case Status::badParentId: return "badParentId";
    case Status::fractionalSelfParent: return "fractionalSelfParent";
    case Status::nanNodeValue: return "nanNodeValue";
    case Status::sharedMemory: return "sharedMemory";
    case Status::histogramsTooBig: return "histogramsTooBig";
    case Status::badHistValue: return "badHistValue";
    case Status::binCountOverflow: return "binCountOverflow";
    case Status::badHistColumn: return "badHistColumn";
    case Status::badPosition: return "badPosition";
    }
    return "unknownFailure";
}

// Errors about what kind of thing was passed, not about its values. The
// argument count counts among them, as it does for Python's own calls.
inline bool isTypeError(Refusal r)
{
    return r == Refusal::wrongArgumentCount || r == Refusal::invalidDataTypes || r == Refusal::sparseArgument ||
           r == Refusal::complexArgument;
}

// A core outcome is always about values.
inline bool isTypeError(Status) { return false; }

// How a host names the arguments and the places in them: the plug-ins say
// EDGES(2,1), counted from 1 as MATLAB indexes; the Python module says
// edges[1, 0], counted from 0 as NumPy indexes. Ids, positions and column
// numbers that are values keep their 1-based meaning in both.
struct Vocabulary {
    const char* names[kArgumentRoles];
    bool zeroBasedPlaces;

    const char* name(ArgumentRole r) const { return names[static_cast<int32_t>(r)]; }
};

inline constexpr Vocabulary kPluginVocabulary{
    {"EDGES", "NODES", "NODESPARENTS", "HIST_COLUMNS", "TARGET", "INDICES", "INCREMENTVALUES"}, false};

// A place in an argument, from the zero-based indices of an outcome.
struct Place {
    char text[64];
};

inline Place elementPlace(const Vocabulary& v, ArgumentRole r, int32_t row, int32_t column)
{
    Place p;
    if (v.zeroBasedPlaces)
        std::snprintf(p.text, sizeof p.text, "%s[%d, %d]", v.name(r), row, column);
    else
        std::snprintf(p.text, sizeof p.text, "%s(%lld,%lld)", v.name(r), row + 1LL, column + 1LL);
    return p;
}

// An element of an argument read linearly.
inline Place linearPlace(const Vocabulary& v, ArgumentRole r, int32_t k)
{
    Place p;
    if (v.zeroBasedPlaces)
        std::snprintf(p.text, sizeof p.text, "%s[%d]", v.name(r), k);
    else
        std::snprintf(p.text, sizeof p.text, "%s(%lld)", v.name(r), k + 1LL);
    return p;
}

inline Place rowPlace(const Vocabulary& v, ArgumentRole r, int32_t row)
{
    Place p;
    if (v.zeroBasedPlaces)
        std::snprintf(p.text, sizeof p.text, "%s[%d]", v.name(r), row);
    else
        std::snprintf(p.text, sizeof p.text, "%s row %lld", v.name(r), row + 1LL);
    return p;
}

// An argument role from an outcome's field, or edges for a value no role has.
inline ArgumentRole roleOf(int32_t k)
{
    return k >= 0 && k < kArgumentRoles ? static_cast<ArgumentRole>(k) : ArgumentRole::edges;
}

// The text of a refusal; `name` is what the comment of the refusal says, and
// is not read by the others. Returns what snprintf returns.
inline int formatMessage(char* buffer, size_t size, Refusal r, const char* name = "",
                         const Vocabulary& v = kPluginVocabulary)
{
    using R = ArgumentRole;
    switch (r) {
    case Refusal::outputRequested:
        return std::snprintf(buffer, size, "%s returns nothing: it changes its arguments in place !", name);
    case Refusal::wrongArgumentCount: return std::snprintf(buffer, size, "Wrong number of input arguments !");
    case Refusal::badEdgesShape: return std::snprintf(buffer, size, "%s must be of dimensions Nx3 !", v.name(R::edges));
    case Refusal::tooFewNodeColumns: return std::snprintf(buffer, size, "%s does not have enough columns !", v.name(R::nodes));
    case Refusal::parentCountMismatch:
        return std::snprintf(buffer, size, "%s does not have the same number of elements as %s !", v.name(R::parents),
                             v.name(R::nodes));
    case Refusal::badHistColumnsShape:
        return std::snprintf(buffer, size, "%s must be of dimensions Nx2 !", v.name(R::histColumns));
    case Refusal::sizeMismatch:
        return std::snprintf(buffer, size, "%s and %s must be of the same size !", v.name(R::indices),
                             v.name(R::values));
    case Refusal::indicesNotVector: return std::snprintf(buffer, size, "%s must be a vector (1xN or Nx1) !", v.name(R::indices));
    case Refusal::incrementValuesNotVector:
        return std::snprintf(buffer, size, "%s must be a vector (1xN or Nx1) !", v.name(R::values));
    case Refusal::invalidDataTypes: return std::snprintf(buffer, size, "Invalid data types !");
    case Refusal::sparseArgument: return std::snprintf(buffer, size, "%s must not be sparse !", name);
    case Refusal::tooManyRowsOrColumns:
        return std::snprintf(buffer, size, "%s has more than 2^31 - 1 rows or columns !", name);
    case Refusal::complexArgument: return std::snprintf(buffer, size, "%s must not be complex !", name);
    case Refusal::emptyScalar: return std::snprintf(buffer, size, "%s must not be empty !", name);
    }
    return std::snprintf(buffer, size, "Unknown failure !");
}

// The text of a failed core outcome, its place and limit as the outcome
// gives them.
inline int formatMessage(char* buffer, size_t size, const Outcome& o, const Vocabulary& v = kPluginVocabulary)
{
    using R = ArgumentRole;
    const long long limit = o.limit;
    switch (o.status) {
    case Status::ok: return std::snprintf(buffer, size, "No failure !");
    case Status::nodeSizeBelowOne: return std::snprintf(buffer, size, "Edge linked to a node of size < 1 !");
    case Status::zeroSizeOrDuration:
        return std::snprintf(buffer, size, "Invalid node properties ! (zero size or duration)");
    case Status::parentCycle:
        return std::snprintf(buffer, size, "%s has a parent chain that never reaches a root, from the node of %s !",
                             v.name(R::parents), elementPlace(v, R::edges, o.row, o.column).text);
    case Status::badEdgeId:
        return std::snprintf(buffer, size, "%s is not a node id from 1 to %lld !",
                             elementPlace(v, R::edges, o.row, o.column).text, limit);
    case Status::badParentId:
        return std::snprintf(buffer, size, "%s is not a node id from 1 to %lld !",
                             linearPlace(v, R::parents, o.row).text, limit);
    case Status::fractionalSelfParent:
        return std::snprintf(buffer, size, "%s is a fractional id of its own node, which never reaches a root !",
                             linearPlace(v, R::parents, o.row).text);
    case Status::nanNodeValue:
        return std::snprintf(buffer, size, "%s is NaN, in a column the merge compares !",
                             elementPlace(v, R::nodes, o.row, o.column).text);
    case Status::sharedMemory:
        return std::snprintf(buffer, size, "%s and %s share memory: pass arrays that do not overlap !",
                             v.name(roleOf(o.row)), v.name(roleOf(o.column)));
    case Status::histogramsTooBig: return std::snprintf(buffer, size, "Histograms too big !");
    case Status::badHistValue:
        return std::snprintf(buffer, size, "%s is not a finite column number within 32 bits !",
                             elementPlace(v, R::histColumns, o.row, o.column).text);
    case Status::binCountOverflow:
        return std::snprintf(buffer, size, "%s gives a bin count beyond 32 bits !",
                             rowPlace(v, R::histColumns, o.row).text);
    case Status::badHistColumn:
        return std::snprintf(buffer, size, "%s is not a column of %s from 1 to %lld !",
                             elementPlace(v, R::histColumns, o.row, o.column).text, v.name(R::nodes), limit);
    case Status::badPosition:
        return std::snprintf(buffer, size, "%s is not a position of %s from 1 to %lld !",
                             linearPlace(v, R::indices, o.row).text, v.name(R::target), limit);
    }
    return std::snprintf(buffer, size, "Unknown failure !");
}

// The line a host prints before raising the error of some outcomes, without
// a line break: "Edge i (zero-based index)" before a zero size or duration.
// False, with the buffer untouched, when there is none.
inline bool formatPrintedLine(char* buffer, size_t size, const Outcome& o)
{
    if (o.status != Status::zeroSizeOrDuration) return false;
    std::snprintf(buffer, size, "Edge %u (zero-based index)", static_cast<unsigned>(o.row));
    return true;
}

}  // namespace regionfuse
