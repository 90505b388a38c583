// Small region graphs owned by a test, in the column-major layout the
// plug-ins receive.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include <regionfuse/region_graph.hpp>

namespace regionfuse::testing {

struct GraphFixture {
    int32_t edgeRows = 0;
    int32_t edgeColumns = 3;
    int32_t nodeRows = 0;
    int32_t nodeColumns = kMinNodeColumns;
    std::vector<double> edges;
    std::vector<double> nodes;
    std::vector<double> parents;

    // n roots of size 1, rank 0, time range 1..1, spans 1..1, features 0.
    static GraphFixture singletons(int32_t n, int32_t columns = kMinNodeColumns)
    {
        GraphFixture f;
        f.nodeRows = n;
        f.nodeColumns = columns;
        f.nodes.assign(static_cast<size_t>(n) * columns, 0.0);
        f.parents.resize(n);
        for (int32_t k = 0; k < n; ++k) {
            f.parents[k] = k + 1.0;
            f.node(k, nodecol::size) = 1.0;
            for (int32_t c : {nodecol::timeMin, nodecol::timeMax, nodecol::span1Min, nodecol::span1Max,
                              nodecol::span2Min, nodecol::span2Max})
                f.node(k, c) = 1.0;
        }
        return f;
    }

    // Edge rows {first id, second id, weight}, 1-based ids.
    GraphFixture& withEdges(std::initializer_list<std::initializer_list<double>> rows, int32_t columns = 3)
    {
        edgeRows = static_cast<int32_t>(rows.size());
        edgeColumns = columns;
        edges.assign(static_cast<size_t>(edgeRows) * columns, 0.0);
        int32_t i = 0;
        for (const auto& row : rows) {
            int32_t c = 0;
            for (double v : row) edge(i, c++) = v;
            ++i;
        }
        return *this;
    }

    double& node(int32_t n, int32_t c) { return nodes[static_cast<size_t>(c) * nodeRows + n]; }
    double& edge(int32_t i, int32_t c) { return edges[static_cast<size_t>(c) * edgeRows + i]; }

    RegionGraph view()
    {
        return RegionGraph{edges.data(), edgeRows, nodes.data(), nodeRows, nodeColumns, parents.data()};
    }
};

// Bitwise equality, so that -0 against +0 and NaN payloads count.
inline bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace regionfuse::testing
