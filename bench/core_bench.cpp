// Google Benchmark for the core loops on the sizes of a real segmentation:
// ns per edge and per bin for the edge weights, per value for the scatter add,
// per edge for the three merge scans. Figures only: nothing here is a test.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <regionfuse/link_weights.hpp>
#include <regionfuse/merge_rules.hpp>
#include <regionfuse/merge_scan.hpp>
#include <regionfuse/region_graph.hpp>
#include <regionfuse/scatter_add.hpp>

#include "machine_limits.hpp"

using namespace regionfuse;

namespace {

enum class Ids { random, grid };

struct GraphData {
    int32_t E = 0;
    int32_t R = 0;
    int32_t C = 0;
    std::vector<double> edges;
    std::vector<double> nodes;
    std::vector<double> parents;

    RegionGraph view() { return RegionGraph{edges.data(), E, nodes.data(), R, C, parents.data()}; }
};

// Edge ends: uniform over the regions, or the neighbours of a region on a
// grid 500 regions wide (right, below-left, below, below-right, two to the
// right), in the scan order of the grid.
void fillEdgeIds(GraphData& g, Ids ids, std::mt19937_64& rng)
{
    std::uniform_int_distribution<int32_t> node(1, g.R);
    const int32_t width = 500;
    const int32_t offsets[] = {1, width - 1, width, width + 1, 2};
    int32_t a = 0;
    int32_t step = 0;
    for (int32_t i = 0; i < g.E; ++i) {
        if (ids == Ids::random) {
            g.edges[i] = node(rng);
            g.edges[g.E + i] = node(rng);
            continue;
        }
        int32_t b;
        do {
            if (step == 5) {
                step = 0;
                a = a % g.R + 1;
            }
            b = a + offsets[step++];
        } while (a == 0 || b > g.R);
        g.edges[i] = a;
        g.edges[g.E + i] = b;
    }
}

GraphData makeGraph(int32_t E, int32_t R, int32_t features, Ids ids, uint64_t seed)
{
    GraphData g;
    g.E = E;
    g.R = R;
    g.C = kMinNodeColumns + features;
    g.edges.assign(static_cast<size_t>(E) * 3, 0.0);
    g.nodes.assign(static_cast<size_t>(R) * g.C, 0.0);
    g.parents.resize(R);
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int32_t> size(1, 100);
    std::uniform_int_distribution<int32_t> start(1, 50);
    std::uniform_int_distribution<int32_t> length(0, 9);
    fillEdgeIds(g, ids, rng);
    for (int32_t i = 0; i < E; ++i) g.edges[2 * static_cast<size_t>(E) + i] = unit(rng);
    RegionGraph v = g.view();
    for (int32_t r = 0; r < R; ++r) {
        g.parents[r] = r + 1;
        v.node(r, nodecol::size) = size(rng);
        v.node(r, nodecol::attrMax) = unit(rng);
        for (int32_t c = nodecol::timeMin; c <= nodecol::span2Min; c += 2) {
            v.node(r, c) = start(rng);
            v.node(r, c + 1) = v.node(r, c) + length(rng);
        }
        for (int32_t c = nodecol::firstFeature; c < g.C; ++c) v.node(r, c) = unit(rng);
    }
    return g;
}

// Time per edge, per bin and per value; printed in seconds with their SI
// prefix (ns).
benchmark::Counter perUnit(double unitsPerIteration)
{
    return benchmark::Counter(unitsPerIteration,
                              benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Edge weights: three 16-bin histograms (1e6 edges, 2e5 regions), or one of
// 200 bins and one of 16 (2e5 edges, 5e4 regions).
void scoreLinksBench(benchmark::State& state, Ids ids, bool wide)
{
    const int32_t E = wide ? 200000 : 1000000;
    const int32_t R = wide ? 50000 : 200000;
    const std::vector<double> hist = wide ? std::vector<double>{14, 214, 213, 229}
                                          : std::vector<double>{14, 30, 46, 29, 45, 61};
    const int32_t H = static_cast<int32_t>(hist.size() / 2);
    GraphData g = makeGraph(E, R, wide ? 216 : 48, ids, 1);
    double bins = 0;
    for (int32_t j = 0; j < H; ++j) bins += hist[H + j] - hist[j] + 1;
    for (auto _ : state) {
        const Outcome o = scoreLinks(g.edges.data(), E, g.nodes.data(), R, g.C, hist.data(), H);
        if (o.failed()) state.SkipWithError("scoreLinks refused its input");
        benchmark::DoNotOptimize(g.edges.data());
    }
    state.counters["per_edge"] = perUnit(E);
    state.counters["per_bin"] = perUnit(E * bins);
}

// 1e7 random positions into a TARGET of 1e6 or 1e8 elements.
void scatterAddBench(benchmark::State& state, int64_t targetCount)
{
    const int32_t n = 10000000;
    std::vector<double> target(targetCount, 0.0);
    std::vector<double> indices(n);
    std::vector<double> values(n);
    std::mt19937_64 rng(2);
    std::uniform_int_distribution<int64_t> position(1, targetCount);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int32_t k = 0; k < n; ++k) {
        indices[k] = static_cast<double>(position(rng));
        values[k] = unit(rng);
    }
    for (auto _ : state) {
        const Outcome o = scatterAdd(target.data(), target.size(), indices.data(), values.data(), n);
        if (o.failed()) state.SkipWithError("scatterAdd refused its input");
        benchmark::DoNotOptimize(target.data());
    }
    state.counters["per_value"] = perUnit(n);
}

// Each merge scan on 1e6 edges over 2e5 regions with 48 feature columns, from
// the same fresh arrays every iteration (the copy is not timed).
template <class Rule>
void mergeBench(benchmark::State& state, Ids ids, Rule rule, double minNodes)
{
    const GraphData fresh = makeGraph(1000000, 200000, 48, ids, 3);
    GraphData g = fresh;
    for (auto _ : state) {
        state.PauseTiming();
        g.edges = fresh.edges;
        g.nodes = fresh.nodes;
        g.parents = fresh.parents;
        Rule r = rule;
        state.ResumeTiming();
        const Outcome o = mergeScan(g.view(), minNodes, r);
        if (o.failed()) state.SkipWithError("the merge scan refused its input");
        benchmark::DoNotOptimize(g.nodes.data());
    }
    state.counters["per_edge"] = perUnit(fresh.E);
}

// The machine's limits beside the loops (machine_limits.hpp): each iteration
// measures the limit once more, and the counter holds its best figure.
void limitBench(benchmark::State& state, const char* what, double size)
{
    double figure = 0.0;
    for (auto _ : state) {
        const std::string kind = what;
        if (kind == "update") figure = bench::randomUpdateNs(static_cast<size_t>(size));
        else if (kind == "load") figure = bench::randomLoadNs(static_cast<size_t>(size));
        else if (kind == "read") figure = bench::sequentialReadGBs();
        else figure = bench::divisionNs(static_cast<int32_t>(size));
    }
    state.counters[std::string(what) == "read" ? "GB_per_s" : "ns_each"] = figure;
}

}  // namespace

BENCHMARK_CAPTURE(limitBench, divide_1_lane, "divide", 1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(limitBench, divide_widest_lanes, "divide", widestLanes())->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(limitBench, sequential_read, "read", 0)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(limitBench, load_over_3x16_bins_of_2e5_rows, "load", 2e5 * 48 * 8)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(limitBench, load_over_216_bins_of_5e4_rows, "load", 5e4 * 216 * 8)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(limitBench, update_over_1e6, "update", 1e6)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(limitBench, update_over_1e8, "update", 1e8)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(scoreLinksBench, random_3x16, Ids::random, false)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_CAPTURE(scoreLinksBench, grid_3x16, Ids::grid, false)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_CAPTURE(scoreLinksBench, random_200_16, Ids::random, true)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_CAPTURE(scoreLinksBench, grid_200_16, Ids::grid, true)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_CAPTURE(scatterAddBench, into_1e6, 1000000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_CAPTURE(scatterAddBench, into_1e8, 100000000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_CAPTURE(mergeBench, quota_random, Ids::random, QuotaRule{INFINITY}, 0.0)
    ->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_CAPTURE(mergeBench, alike_random, Ids::random, (AlikeRule{1.0, false}), 0.0)
    ->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_CAPTURE(mergeBench, minor_random, Ids::random, (MinorRule{5.0, 3.0, 3.0, 3.0}), 0.0)
    ->Unit(benchmark::kMillisecond)->MinTime(1.0);

BENCHMARK_MAIN();
