// levels_equivalence FOLDER [--identical]: stages 3 and 4 in C++ against the
// Octave pipeline, on what dump_octave_levels.m wrote into FOLDER.
//   graph   buildRegionGraph on the same supervoxels and features against
//           build_region_graph's arrays (the features reach C++ as floats)
//   levels  computeLevels on Octave's own region graph against its levels:
//           the level loop alone, on the same doubles
//   stages  computeLevels on the C++ graph: stages 3 and 4 together
// Each level: the region counts, the share of voxels whose region id is the
// same, and the share that lies in matched regions (each region matched to
// the one it overlaps most, the lower of the two directions). Then the speed
// of the two stages. With --identical, exits 1 unless the graph is Octave's
// (the motion histogram, counted from float trust weights, within 1e-6) and
// both level runs give Octave's ids at every level.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "segmentation/levels.hpp"
#include "segmentation/region_histograms.hpp"
#include "levels_fixture.hpp"

using namespace regionfuse::segmentation;

namespace {

// Reads the first `count` values in the machine's own byte order. A shorter file throws; a longer
// one is accepted and its rest ignored, so callers that need the exact length take it from
// fileElements.
template <class T>
std::vector<T> readRaw(const std::string& path, size_t count)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    std::vector<T> v(count);
    in.read(reinterpret_cast<char*>(v.data()), std::streamsize(count * sizeof(T)));
    if (size_t(in.gcount()) != count * sizeof(T)) throw std::runtime_error(path + " is too short");
    return v;
}

size_t fileElements(const std::string& path, size_t size)
{
    // Opened at its end, the stream's position is the file's length in bytes. The division drops
    // an incomplete last element.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) throw std::runtime_error("cannot open " + path);
    return size_t(in.tellg()) / size;
}

Volume readVolume(const std::string& path, Shape shape, int32_t channels)
{
    Volume v(shape, channels);
    // The constructor has already sized `values`, and that size tells readRaw how many floats the
    // file must hold.
    v.values = readRaw<float>(path, v.values.size());
    return v;
}

// The lower of the two directions' shares of voxels in the region that each
// region overlaps most.
double matchedShare(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, const std::vector<double>& size,
                    double voxels)
{
    // Both directions are needed, since one alone rewards merging. With four supervoxels of one
    // voxel, a = {1, 1, 2, 2} and b = {1, 1, 1, 1}: from a to b both regions lie wholly in region
    // 1, giving 4 / 4 = 1; from b to a the single region's best overlap is 2, giving 2 / 4 = 0.5.
    // The result is 0.5.
    auto oneWay = [&](const std::vector<uint32_t>& from, const std::vector<uint32_t>& to) {
        std::map<uint32_t, std::map<uint32_t, double>> overlap;
        // Works on supervoxels weighted by their size instead of on voxels, which gives the same
        // sums because a supervoxel lies wholly in one region.
        for (size_t k = 0; k < from.size(); ++k) overlap[from[k]][to[k]] += size[k];
        double matched = 0;
        for (const auto& [region, others] : overlap) {
            double best = 0;
            for (const auto& [other, v] : others) best = std::max(best, v);
            matched += best;
        }
        return matched / voxels;
    };
    return std::min(oneWay(a, b), oneWay(b, a));
}

// Prints each level's figures; true when every level has the same ids.
bool compareLevels(const char* what, const std::vector<Level>& ours, const std::vector<uint32_t>& octave,
                   size_t octaveLevels, const Supervoxels& s)
{
    // Entry k belongs to supervoxel k + 1, as do entry k of `regionOf` and of Octave's ids.
    std::vector<double> size(s.count);
    for (uint32_t k = 0; k < s.count; ++k) size[k] = s.extents[k].size;
    const double voxels = double(s.shape.voxels());
    std::printf("%s: %zu levels in C++, %zu in Octave\n", what, ours.size(), octaveLevels);
    std::printf("  level  C++ count  Octave count  same id  matched\n");
    bool identical = ours.size() == octaveLevels;
    // Runs to the longer of the two lists. A level that one side lacks is printed with a dash and
    // not compared; `identical` is already false then.
    for (size_t k = 0; k < std::max(ours.size(), octaveLevels); ++k) {
        if (k >= ours.size() || k >= octaveLevels) {
            std::printf("  %5zu  %9s  %12s\n", k + 1, k < ours.size() ? std::to_string(ours[k].count).c_str() : "-",
                        k < octaveLevels ? "yes" : "-");
            continue;
        }
        // Octave's levels lie one after another, s.count ids each: with 4 supervoxels, the second
        // level (k = 1) takes elements 4 to 7.
        std::vector<uint32_t> theirs(octave.begin() + k * s.count, octave.begin() + (k + 1) * s.count);
        // Used as a set: its size is Octave's region count, which the dump does not give directly.
        std::map<uint32_t, int> distinct;
        double same = 0;
        for (uint32_t v = 0; v < s.count; ++v) {
            distinct[theirs[v]] = 1;
            if (theirs[v] == ours[k].regionOf[v]) same += size[v];
        }
        // Comparing doubles with == is sound here: sums of whole voxel counts are exact, so one
        // differing supervoxel leaves `same` below `voxels`.
        identical = identical && same == voxels;
        std::printf("  %5zu  %9u  %12zu  %7.4f  %7.4f\n", k + 1, ours[k].count, distinct.size(), same / voxels,
                    matchedShare(ours[k].regionOf, theirs, size, voxels));
    }
    return identical;
}

// %g drops trailing zeros, so 0.5 prints as 0.5 where std::to_string gives 0.500000.
std::string formatValue(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

// Exits with 0 when the comparison ran, whatever it printed, with 1 only when --identical was
// given and something differs, and with 2 for wrong usage or any exception, so a script can tell a
// mismatch from a run that failed.
int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: levels_equivalence FOLDER [--identical]\n");
        return 2;
    }
    const std::string dir = argv[1];
    const bool requireIdentical = argc > 2 && std::strcmp(argv[2], "--identical") == 0;
    try {
        std::ifstream shapeFile(dir + "/shape.txt");
        int32_t H = 0, W = 0, T = 0, columns = 0;
        uint32_t count = 0;
        size_t octaveLevels = 0;
        // The file gives height, width and frames in that order, while Shape takes the frames
        // first.
        if (!(shapeFile >> H >> W >> T >> count >> octaveLevels >> columns))
            throw std::runtime_error("cannot read " + dir + "/shape.txt");
        const Shape shape{T, H, W};
        const Supervoxels s =
            testing::supervoxelsOf(shape, readRaw<uint32_t>(dir + "/labels.u32", shape.voxels()));
        // `count` sizes every array read below, so it has to agree with the labels before anything
        // is indexed by it.
        if (s.count != count) throw std::runtime_error(dir + "/labels.u32 does not number its supervoxels 1 to count");
        Features f;
        f.colour = readVolume(dir + "/colour.f32", shape, 3);
        f.flow = readVolume(dir + "/flow.f32", shape, 2);
        f.texture = readVolume(dir + "/texture.f32", shape, 3);
        // The parameters the dump changed, by the names of the parameter table.
        Parameters p;
        std::ifstream changes(dir + "/parameters.txt");
        std::string name, changed;
        double value = 0;
        // With no file, or an empty one, the loop does not run and the defaults stay. The changes
        // must be in `p` before the graph is built, since both stages read it.
        while (changes >> name >> value) {
            setParameter(p, name, value);
            changed += " " + name + " " + formatValue(value);
        }
        // Octave's matrices are stored column by column: row r of column c of the nodes is at c *
        // count + r.
        RegionGraphArrays octave;
        octave.nodeRows = int32_t(count);
        octave.nodeColumns = columns;
        octave.nodes = readRaw<double>(dir + "/nodes.f64", size_t(count) * columns);
        // The number of edges is not in shape.txt and follows from the file's length, three
        // doubles per edge: 240 bytes are 30 doubles, hence 10 edges. It also sets how many pixel
        // pairs are read.
        octave.edgeRows = int32_t(fileElements(dir + "/edges.f64", sizeof(double)) / 3);
        octave.edges = readRaw<double>(dir + "/edges.f64", 3 * size_t(octave.edgeRows));
        octave.histColumns = readRaw<double>(dir + "/hist_columns.f64", fileElements(dir + "/hist_columns.f64", 8));
        octave.boundaryPairs = readRaw<double>(dir + "/pairs.f64", size_t(octave.edgeRows));
        octave.parents.resize(count);
        // Each supervoxel starts as its own parent, numbered from 1 as in Octave: entry 0 holds 1.
        for (uint32_t k = 0; k < count; ++k) octave.parents[k] = k + 1.0;
        const std::vector<uint32_t> octaveIds = readRaw<uint32_t>(dir + "/levels.u32", octaveLevels * count);

        std::printf("%s: %d x %d x %d, %u supervoxels, %d adjacencies;%s\n", dir.c_str(), T, H, W, count,
                    octave.edgeRows, changed.empty() ? " defaults" : changed.c_str());
        // The fastest of five runs: the machine is shared.
        auto fastest = [](auto&& run) {
            // Other load can only lengthen a run, so the minimum is the steadiest estimate. The
            // start value lies above any real time.
            double best = 1e300;
            for (int k = 0; k < 5; ++k) {
                const auto started = std::chrono::steady_clock::now();
                run();
                best = std::min(best, seconds(started));
            }
            return best;
        };
        // The last argument selects the threads: 1 for a single one, 0 for every core. These two
        // results are kept for the comparisons; the timed runs below discard theirs.
        const RegionGraphArrays ours = buildRegionGraph(s, f, p, 1);
        const RegionGraphArrays oursAll = buildRegionGraph(s, f, p, 0);
        const double graphOne = fastest([&] { buildRegionGraph(s, f, p, 1); });
        const double graphAll = fastest([&] { buildRegionGraph(s, f, p, 0); });

        // For the nodes only the size is compared here. Their values are checked further down,
        // where the motion histogram gets its tolerance.
        bool graphMatches = ours.edges == octave.edges && ours.boundaryPairs == octave.boundaryPairs &&
                            ours.histColumns == octave.histColumns && ours.nodes.size() == octave.nodes.size();
        // Exact on purpose, without a tolerance: the number of threads must not change a single
        // bit of the values.
        bool sameArrays = ours.edges == oursAll.edges && ours.nodes == oursAll.nodes &&
                          ours.boundaryPairs == oursAll.boundaryPairs;
        std::printf("graph: one thread and every core %s\n", sameArrays ? "identical" : "DIFFER");
        std::printf("graph: edges %s, pixel pairs %s, histogram columns %s\n",
                    ours.edges == octave.edges ? "identical" : "DIFFER",
                    ours.boundaryPairs == octave.boundaryPairs ? "identical" : "DIFFER",
                    ours.histColumns == octave.histColumns ? "identical" : "DIFFER");
        // Equal sizes make it valid to index both arrays with the same offsets below.
        if (ours.nodes.size() == octave.nodes.size()) {
            // Per histogram: how many region bins differ, and by how much.
            const int32_t histograms = int32_t(ours.histColumns.size() / 2);
            // In the order of the histograms in `histColumns`; one beyond the fifth is printed as
            // "?".
            const char* names[] = {"L*", "a*", "b*", "motion", "texture"};
            // These columns come before the histograms and have to match exactly. Adding the
            // comparison's bool counts the mismatches.
            size_t extentsDiffer = 0;
            for (int32_t c = 0; c < 13; ++c)
                for (uint32_t r = 0; r < count; ++r)
                    extentsDiffer += ours.nodes[size_t(c) * count + r] != octave.nodes[size_t(c) * count + r];
            std::printf("graph: %zu differing values in NODES columns 1 to 13\n", extentsDiffer);
            graphMatches = graphMatches && extentsDiffer == 0;
            for (int32_t k = 0; k < histograms; ++k) {
                // `differ` counts single bins, `differing` the regions with at least one such bin.
                size_t differ = 0, differing = 0;
                double largest = 0;
                for (uint32_t r = 0; r < count; ++r) {
                    bool any = false;
                    // The first half of `histColumns` holds each histogram's first column, the
                    // second half its last, both counted from 1. Columns 14 to 25 make c run from
                    // 13 to 24, twelve bins.
                    for (int32_t c = int32_t(ours.histColumns[k]) - 1; c < int32_t(ours.histColumns[histograms + k]);
                         ++c) {
                        const double a = ours.nodes[size_t(c) * count + r], b = octave.nodes[size_t(c) * count + r];
                        if (a != b) ++differ, any = true;
                        // Histogram 3 is the motion histogram, the one place where a small
                        // difference passes. It still counts in `differ` and `largest`, so the
                        // printout can report differences while the graph matches.
                        graphMatches = graphMatches && (k == 3 ? std::abs(a - b) <= 1e-6 : a == b);
                        largest = std::max(largest, std::abs(a - b));
                    }
                    differing += any;
                }
                std::printf("graph: %-7s %zu bins differ in %zu of %u regions, by at most %.3g\n",
                            k < 5 ? names[k] : "?", differ, differing, count, largest);
            }
        }

        // Octave's graph as input isolates the level loop: ids that differ here come from
        // computeLevels, while ids that differ only in the second comparison come from the C++
        // graph.
        const std::vector<Level> onOctaveGraph = computeLevels(octave, s, p, {});
        const double levelSeconds = fastest([&] { computeLevels(octave, s, p, {}); });
        const bool loopIdentical =
            compareLevels("levels on Octave's graph", onOctaveGraph, octaveIds, octaveLevels, s);
        const bool stagesIdentical =
            compareLevels("stages 3 and 4 in C++", computeLevels(ours, s, p, {}), octaveIds, octaveLevels, s);

        std::printf("speed: region graph %.3f s on one thread (%.0f frames/s), %.3f s on every core (%.0f frames/s)\n",
                    graphOne, T / graphOne, graphAll, T / graphAll);
        // The rate of both stages divides the frames by the summed times: 30 frames with 0.2 s and
        // 0.1 s give 100 frames/s.
        std::printf("speed: levels %.3f s (%.0f frames/s); both stages %.0f frames/s on one thread\n", levelSeconds,
                    T / levelSeconds, T / (graphOne + levelSeconds));
        // Checked last, so that all the figures are printed before the exit code reports a
        // mismatch.
        if (requireIdentical && !(loopIdentical && stagesIdentical && graphMatches && sameArrays)) {
            std::printf("stages 3 and 4 do not give Octave's region graph and levels\n");
            return 1;
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "levels_equivalence: %s\n", e.what());
        return 2;
    }
}
