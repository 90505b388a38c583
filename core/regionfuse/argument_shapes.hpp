// The shape checks of the five calls, on the counts a host reports for its
// arrays: the same tests, in the same order, whichever host asks. Counts
// are compared as 32-bit signed integers, narrowed as the hosts narrow them.
#pragma once

#include <cstdint>
#include <optional>

#include <regionfuse/messages.hpp>
#include <regionfuse/region_graph.hpp>

namespace regionfuse {

// Rows and columns of one argument, as 32-bit counts; `fullColumns` is the
// column count at full width, which check (d) multiplies with.
struct ArgumentShape {
    int32_t rows;
    int32_t columns;
    int64_t fullColumns;
};

// Checks (b) to (d) of the merging calls: columns of EDGES and of NODES, then
// the element count of NODESPARENTS against the rows of NODES.
inline std::optional<Refusal> regionGraphShapeRefusal(const ArgumentShape& edges, const ArgumentShape& nodes,
                                                      const ArgumentShape& parents)
{
    if (edges.columns < kMinEdgeColumns) return Refusal::badEdgesShape;
    if (nodes.columns < kMinNodeColumns) return Refusal::tooFewNodeColumns;
    if (static_cast<int64_t>(parents.rows) * parents.fullColumns != nodes.rows) return Refusal::parentCountMismatch;
    return std::nullopt;
}

// A row of HIST_COLUMNS is [first last].
inline constexpr int32_t kHistColumnsColumns = 2;

// scoreLinks: EDGES has at least 3 columns, HIST_COLUMNS exactly 2.
inline std::optional<Refusal> linkShapeRefusal(const ArgumentShape& edges, const ArgumentShape& histColumns)
{
    if (edges.columns < kMinEdgeColumns) return Refusal::badEdgesShape;
    if (histColumns.columns != kHistColumnsColumns) return Refusal::badHistColumnsShape;
    return std::nullopt;
}

// Element count as rows times columns in 32-bit arithmetic, wrapping.
inline int32_t elementCount32(const ArgumentShape& a)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a.rows) * static_cast<uint32_t>(a.columns));
}

inline bool isVectorShape(const ArgumentShape& a) { return a.rows == 1 || a.columns == 1; }

// scatterAdd: equal element counts first, so that a 2 x 3 against a 3 x 2
// fails as a non-vector, then the vector shape of each.
inline std::optional<Refusal> scatterShapeRefusal(const ArgumentShape& indices, const ArgumentShape& values)
{
    if (elementCount32(indices) != elementCount32(values)) return Refusal::sizeMismatch;
    if (!isVectorShape(indices)) return Refusal::indicesNotVector;
    if (!isVectorShape(values)) return Refusal::incrementValuesNotVector;
    return std::nullopt;
}

}  // namespace regionfuse
