// The interleaved NODES layout against the column-major one of the plug-ins:
// the same kernels must make the same unions and write the same bits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "graph_fixture.hpp"
#include <regionfuse/merge_rules.hpp>

namespace regionfuse {
namespace {

using testing::GraphFixture;
using testing::sameBits;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// NODES of a fixture with each node's columns side by side.
std::vector<double> interleaved(const GraphFixture& f)
{
    std::vector<double> rows(f.nodes.size());
    for (int32_t n = 0; n < f.nodeRows; ++n)
        for (int32_t c = 0; c < f.nodeColumns; ++c)
            rows[static_cast<size_t>(n) * f.nodeColumns + c] = f.nodes[static_cast<size_t>(c) * f.nodeRows + n];
    return rows;
}

InterleavedRegionGraph interleavedView(GraphFixture& f, std::vector<double>& rows)
{
    return InterleavedRegionGraph{f.edges.data(), f.edgeRows, rows.data(), f.nodeRows, f.nodeColumns, f.parents.data()};
}

// Random sizes, ranks, ranges, weights (some 0, some equal) and features, and
// random pairs, so that every branch of the union and the rules is taken.
GraphFixture randomGraph(uint32_t seed, int32_t nodes, int32_t edges)
{
    std::mt19937 rng(seed);
    auto integer = [&](int lo, int hi) { return double(std::uniform_int_distribution<int>(lo, hi)(rng)); };
    auto unit = [&] { return std::uniform_real_distribution<double>(0.0, 1.0)(rng); };
    GraphFixture f = GraphFixture::singletons(nodes, kMinNodeColumns + 3);
    for (int32_t n = 0; n < nodes; ++n) {
        f.node(n, nodecol::maxWeight) = integer(0, 3) == 0 ? 0.0 : unit() / 4;
        f.node(n, nodecol::size) = integer(1, 6);
        f.node(n, nodecol::rank) = integer(0, 2);
        f.node(n, nodecol::attrMax) = integer(0, 4);
        for (int32_t c = 4; c < nodecol::timeMin; ++c) f.node(n, c) = unit();
        for (int32_t c = nodecol::timeMin; c <= nodecol::span2Max; c += 2) {
            f.node(n, c) = integer(1, 8);
            f.node(n, c + 1) = f.node(n, c) + integer(0, 3);
        }
        for (int32_t c = nodecol::firstFeature; c < f.nodeColumns; ++c) f.node(n, c) = unit() * 100;
    }
    f.edgeRows = edges;
    f.edges.assign(static_cast<size_t>(edges) * 3, 0.0);
    for (int32_t i = 0; i < edges; ++i) {
        f.edge(i, edgecol::first) = integer(1, nodes);
        f.edge(i, edgecol::second) = integer(1, nodes);
        f.edge(i, edgecol::weight) = integer(0, 4) == 0 ? 0.0 : integer(0, 5) == 0 ? 0.25 : unit();
    }
    return f;
}

// Rows first to first + count of EDGES, column-major as a block of its own.
std::vector<double> edgeBlock(const GraphFixture& f, int32_t first, int32_t count)
{
    std::vector<double> block(static_cast<size_t>(count) * 3);
    for (int32_t i = 0; i < count; ++i)
        for (int32_t c = 0; c < 3; ++c)
            block[static_cast<size_t>(c) * count + i] = f.edges[static_cast<size_t>(c) * f.edgeRows + first + i];
    return block;
}

// Both layouts on copies of one graph, in two scans over two blocks of the
// edges; the interleaved one takes its second block through
// mergeScanOnCheckedNodes, as the voxel walk does.
template <class Rule>
void expectSameScans(const GraphFixture& graph, const Rule& rule)
{
    const int32_t half = graph.edgeRows / 2;
    const int32_t sizes[] = {half, graph.edgeRows - half};
    std::vector<double> columnEdges[] = {edgeBlock(graph, 0, half), edgeBlock(graph, half, sizes[1])};
    std::vector<double> rowEdges[] = {columnEdges[0], columnEdges[1]};
    std::vector<double> columnNodes = graph.nodes, columnParents = graph.parents;
    std::vector<double> rowNodes = interleaved(graph), rowParents = graph.parents;

    Rule a = rule;
    Rule b = rule;
    for (int block = 0; block < 2; ++block) {
        SCOPED_TRACE(block);
        const RegionGraph columnMajor{columnEdges[block].data(), sizes[block],     columnNodes.data(),
                                      graph.nodeRows,            graph.nodeColumns, columnParents.data()};
        const InterleavedRegionGraph rowWise{rowEdges[block].data(), sizes[block],     rowNodes.data(),
                                             graph.nodeRows,         graph.nodeColumns, rowParents.data()};
        const Outcome expected = mergeScan(columnMajor, 0.0, a);
        const Outcome got = block == 0 ? mergeScan(rowWise, 0.0, b) : mergeScanOnCheckedNodes(rowWise, 0.0, b);
        ASSERT_FALSE(expected.failed());
        ASSERT_EQ(got.status, expected.status);
        ASSERT_EQ(rowEdges[block], columnEdges[block]) << "the roots written into EDGES";
    }

    int unions = 0;
    for (int32_t n = 0; n < graph.nodeRows; ++n) {
        ASSERT_TRUE(sameBits(columnParents[n], rowParents[n])) << "parent of node " << n;
        unions += columnParents[n] != n + 1.0;
        for (int32_t c = 0; c < graph.nodeColumns; ++c)
            ASSERT_TRUE(sameBits(columnNodes[static_cast<size_t>(c) * graph.nodeRows + n],
                                 rowNodes[static_cast<size_t>(n) * graph.nodeColumns + c]))
                << "NODES(" << n << ", " << c << ")";
    }
    // Neither none nor all: the rule decided.
    EXPECT_GT(unions, 0);
    EXPECT_LT(unions, graph.nodeRows - 1);
}

TEST(InterleavedNodes, SameUnionsAndValuesAsColumnMajor)
{
    for (uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        const GraphFixture g = randomGraph(seed, 300, 900);
        expectSameScans(g, QuotaRule{150.5});
        expectSameScans(g, AlikeRule{0.4, false});
        expectSameScans(g, AlikeRule{0.4, true});
        expectSameScans(g, MinorRule{2.5, 3, 2, 3});
    }
}

// The NaN check of interleaved rows reports the place the column-major one
// does: the first NaN of the lowest compared column.
TEST(InterleavedNodes, NaNReportedAtTheSamePlace)
{
    struct Case {
        const char* what;
        std::vector<std::pair<int32_t, int32_t>> nans;  // (node, column)
        bool refused;
    };
    const std::vector<Case> cases = {
        {"none", {}, false},
        {"a size", {{4, nodecol::size}}, true},
        {"two nodes of one column", {{6, nodecol::timeMax}, {2, nodecol::timeMax}}, true},
        {"the lower column wins over the earlier node", {{1, nodecol::timeMax}, {7, nodecol::maxWeight}}, true},
        {"a column no one compares", {{3, nodecol::rank}, {5, nodecol::firstFeature}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GraphFixture f = GraphFixture::singletons(8, kMinNodeColumns + 1).withEdges({{1, 2, 0.5}});
        for (const auto& [n, column] : c.nans) f.node(n, column) = kNaN;
        std::vector<double> rows = interleaved(f);
        const uint32_t compared = kUnionComparedColumns | AlikeRule::comparedColumns;
        const Outcome columnMajor = checkComparedColumns(f.view(), compared);
        const Outcome rowWise = checkComparedColumns(interleavedView(f, rows), compared);
        EXPECT_EQ(columnMajor.failed(), c.refused);
        EXPECT_EQ(rowWise.status, columnMajor.status);
        EXPECT_EQ(rowWise.row, columnMajor.row);
        EXPECT_EQ(rowWise.column, columnMajor.column);
    }
}

// The entry for checked nodes still checks the rows it is given.
TEST(InterleavedNodes, CheckedNodesEntryRefusesBadEdgeIds)
{
    for (double id : {0.0, 9.0, kNaN}) {
        SCOPED_TRACE(id);
        GraphFixture f = GraphFixture::singletons(8).withEdges({{1, 2, 0.5}, {3, id, 0.5}});
        std::vector<double> rows = interleaved(f);
        AlikeRule rule{1.0, false};
        const Outcome o = mergeScanOnCheckedNodes(interleavedView(f, rows), 0.0, rule);
        EXPECT_EQ(o.status, Status::badEdgeId);
        EXPECT_EQ(o.row, 1);
        EXPECT_EQ(o.column, 1);
        EXPECT_EQ(f.parents[0], 1.0) << "nothing written before the refusal";
    }
}

}  // namespace
}  // namespace regionfuse
