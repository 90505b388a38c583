// Outcomes of the core loops. The core never talks to a host: every failure
// comes back as one of these, and the plug-in turns it into the host's error.
#pragma once

#include <cstdint>

namespace regionfuse {

enum class Status : int32_t {
    ok,
    // merge scan
    nodeSizeBelowOne,     // uniteRoots met a root with size < 1
    zeroSizeOrDuration,   // a criterion refused a pair with a zero size or duration
    parentCycle,          // a parent chain that never reaches a root
    badEdgeId,            // EDGES(row, column) is no node id
    badParentId,          // NODESPARENTS(index) is no node id
    fractionalSelfParent, // NODESPARENTS(index) truncates to its own node's id but is no root
    nanNodeValue,         // NODES(row, column) is NaN in a column the merge compares
    sharedMemory,         // two arguments overlap: `row` and `column` are their ArgumentRoles
    // edge weights
    histogramsTooBig,     // a HIST_COLUMNS row gives more bins than the buffers hold
    badHistValue,         // HIST_COLUMNS(row, column) is NaN, infinite or beyond 32 bits
    binCountOverflow,     // last - (first - 1) leaves the 32-bit range
    badHistColumn,        // HIST_COLUMNS(row, column) lies outside the columns of NODES
    // scatter add
    badPosition,          // INDICES(k) is no position of TARGET
};

// What went wrong and where. `row` and `column` are zero-based; their meaning
// depends on the status (an edge row, a node, a HIST_COLUMNS row, a position).
// `limit` is the top of the range a refused value had to lie in, as the
// message quotes it: the rows of NODES for an id, the columns of NODES for a
// histogram column, the positions of TARGET for a position.
struct [[nodiscard]] Outcome {
    Status status = Status::ok;
    int32_t row = 0;
    int32_t column = 0;
    int64_t limit = 0;

    constexpr bool failed() const { return status != Status::ok; }
};

constexpr Outcome succeeded() { return Outcome{}; }
constexpr Outcome failure(Status status, int32_t row = 0, int32_t column = 0)
{
    return Outcome{status, row, column, 0};
}
// The arguments an outcome can name, whatever their position in a call.
enum class ArgumentRole : int32_t { edges, nodes, parents, histColumns, target, indices, values };
inline constexpr int32_t kArgumentRoles = 7;

// Two arguments that overlap where a write could change what is read next.
constexpr Outcome sharing(ArgumentRole first, ArgumentRole second)
{
    return Outcome{Status::sharedMemory, static_cast<int32_t>(first), static_cast<int32_t>(second), 0};
}
// A value outside 1 ... limit.
constexpr Outcome outOfRange(Status status, int32_t row, int32_t column, int64_t limit)
{
    return Outcome{status, row, column, limit};
}

}  // namespace regionfuse
