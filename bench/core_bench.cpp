// Google Benchmark for the core loops on the sizes of a real segmentation:
// ns per edge and per bin for the edge weights, per value for the scatter add,
// per edge for the three merge scans. Figures only: nothing here is a test.
// With REGIONFUSE_BENCH_QUICK set (to anything but 0), each runs once on a
// thousandth of its sizes, so that CI finds one that no longer runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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

bool quickMode()
{
    const char* value = std::getenv("REGIONFUSE_BENCH_QUICK");
    return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
}

// A count of edges, regions, values or bytes: a thousandth of it in the
// quick mode (at least 20).
template <class T>
T sized(T n)
{
    return quickMode() ? std::max<T>(20, static_cast<T>(n / 1000)) : n;
}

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
    const int32_t E = sized(wide ? 200000 : 1000000);
    const int32_t R = sized(wide ? 50000 : 200000);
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
    const int32_t n = sized(10000000);
    targetCount = sized(targetCount);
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
    const GraphData fresh = makeGraph(sized(1000000), sized(200000), 48, ids, 3);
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
        if (kind == "update") figure = bench::randomUpdateNs(sized(static_cast<size_t>(size)), sized(size_t{10000000}));
        else if (kind == "load") figure = bench::randomLoadNs(sized(static_cast<size_t>(size)), sized(size_t{8000000}));
        else if (kind == "read") figure = bench::sequentialReadGBs(sized(size_t{512} << 20));
        else figure = bench::divisionNs(static_cast<int32_t>(size));
    }
    state.counters[std::string(what) == "read" ? "GB_per_s" : "ns_each"] = figure;
}

// Timed for at least a second each, or once in the quick mode.
void registerBenchmarks()
{
    const bool quick = quickMode();
    const auto timed = [quick](benchmark::internal::Benchmark* b) {
        b->Unit(benchmark::kMillisecond);
        if (quick) b->Iterations(1);
        else b->MinTime(1.0);
    };
    const auto once = [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->Iterations(1); };
    once(benchmark::RegisterBenchmark("limitBench/divide_1_lane", limitBench, "divide", 1));
    once(benchmark::RegisterBenchmark("limitBench/divide_widest_lanes", limitBench, "divide", widestLanes()));
    once(benchmark::RegisterBenchmark("limitBench/sequential_read", limitBench, "read", 0));
    once(benchmark::RegisterBenchmark("limitBench/load_over_3x16_bins_of_2e5_rows", limitBench, "load", 2e5 * 48 * 8));
    once(benchmark::RegisterBenchmark("limitBench/load_over_216_bins_of_5e4_rows", limitBench, "load", 5e4 * 216 * 8));
    once(benchmark::RegisterBenchmark("limitBench/update_over_1e6", limitBench, "update", 1e6));
    once(benchmark::RegisterBenchmark("limitBench/update_over_1e8", limitBench, "update", 1e8));
    timed(benchmark::RegisterBenchmark("scoreLinksBench/random_3x16", scoreLinksBench, Ids::random, false));
    timed(benchmark::RegisterBenchmark("scoreLinksBench/grid_3x16", scoreLinksBench, Ids::grid, false));
    timed(benchmark::RegisterBenchmark("scoreLinksBench/random_200_16", scoreLinksBench, Ids::random, true));
    timed(benchmark::RegisterBenchmark("scoreLinksBench/grid_200_16", scoreLinksBench, Ids::grid, true));
    timed(benchmark::RegisterBenchmark("scatterAddBench/into_1e6", scatterAddBench, int64_t{1000000}));
    timed(benchmark::RegisterBenchmark("scatterAddBench/into_1e8", scatterAddBench, int64_t{100000000}));
    timed(benchmark::RegisterBenchmark("mergeBench/quota_random", mergeBench<QuotaRule>, Ids::random,
                                       QuotaRule{INFINITY}, 0.0));
    timed(benchmark::RegisterBenchmark("mergeBench/alike_random", mergeBench<AlikeRule>, Ids::random,
                                       AlikeRule{1.0, false}, 0.0));
    timed(benchmark::RegisterBenchmark("mergeBench/minor_random", mergeBench<MinorRule>, Ids::random,
                                       MinorRule{5.0, 3.0, 3.0, 3.0}, 0.0));
}

}  // namespace

int main(int argc, char** argv)
{
    registerBenchmarks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
