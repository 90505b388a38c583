#include "segmentation/levels.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <string>

#include <regionfuse/link_weights.hpp>
#include <regionfuse/merge_rules.hpp>
#include <regionfuse/merge_scan.hpp>
#include <regionfuse/region_graph.hpp>

namespace regionfuse::segmentation {

namespace {

// Former parameters of segmentation_defaults, at their defaults, under their names.
constexpr double MAX_SHARE = 0.5;     // a region above this share of the voxels unites by likeness no more
constexpr double COST_RATIO = 3.0;    // no edge offered whose union costs more than this times the median
constexpr double AREA_WEIGHT = 0.05;  // doubtful above this over the frame share of the larger region
constexpr double PAIR_AREA_WEIGHT = 0.01;  // doubtful above this over the frame share of the smaller region
constexpr double LEVEL_MIN_SIZE = 0.1;  // absorbed below this share of the frame area per region, a frame
constexpr double MIN_SPAN = 3.0;        // absorbed with fewer rows or columns than this
constexpr double MIN_DURATION = 3.0;    // absorbed with fewer frames, where met only in time
constexpr double BOUNDARY_LOSS = 1.8;   // a level losing boundary this many times faster than regions ends it
constexpr double LEVEL_MIN_RELATIVE_SIZE = 0.1;  // crumbs: fewer voxels than this share of the mean region
constexpr double SHORT_SHARE = 0.3;              // crumbs: lasting less than this share of the frames
// The level loop's own constants.
constexpr int kCrumbRounds = 3;  // walks over the crumbs of a level at most
constexpr int kPatience = 8;     // walks in a row that unite nothing end the hierarchy

constexpr double kInf = std::numeric_limits<double>::infinity();

[[noreturn]] void kernelFailed(const char* what, const Outcome& o)
{
    throw std::logic_error(std::string("levels: ") + what + " failed with status " +
                           std::to_string(static_cast<int>(o.status)) + " at row " + std::to_string(o.row));
}

// EDGES as the kernels read it: column-major rows x 3, 1-based ids.
struct EdgeTable {
    int32_t rows = 0;
    std::vector<double> data;

    double first(int32_t i) const { return data[i]; }
    double second(int32_t i) const { return data[size_t(rows) + i]; }
    double weight(int32_t i) const { return data[2 * size_t(rows) + i]; }
    bool empty() const { return rows == 0; }

    // The rows that `keep` marks, in their order.
    EdgeTable select(const std::vector<char>& keep) const
    {
        EdgeTable out;
        for (int32_t i = 0; i < rows; ++i) out.rows += keep[i] ? 1 : 0;
        out.data.resize(3 * size_t(out.rows));
        int32_t j = 0;
        for (int32_t i = 0; i < rows; ++i) {
            if (!keep[i]) continue;
            for (int c = 0; c < 3; ++c) out.data[c * size_t(out.rows) + j] = data[c * size_t(rows) + i];
            ++j;
        }
        return out;
    }
};

// NODES, NODESPARENTS and HIST_COLUMNS, owned; `view` lends them to a kernel.
struct Graph {
    int32_t rows = 0, columns = 0, histograms = 0;
    std::vector<double> nodes, parents, histColumns;

    double& node(int32_t r, int32_t c) { return nodes[size_t(c) * rows + r]; }
    double node(int32_t r, int32_t c) const { return nodes[size_t(c) * rows + r]; }
    RegionGraph view(EdgeTable& e) { return {e.data.data(), e.rows, nodes.data(), rows, columns, parents.data()}; }
};

// scoreLinks' weights, then the rows lightest first (a stable sort, heavier
// NaN last): the order every merge walks.
void weigh(EdgeTable& e, const Graph& g)
{
    if (const Outcome o = scoreLinks(e.data.data(), e.rows, g.nodes.data(), g.rows, g.columns, g.histColumns.data(),
                                     g.histograms);
        o.failed())
        kernelFailed("scoreLinks", o);
    std::vector<int32_t> order(e.rows);
    std::iota(order.begin(), order.end(), 0);
    const double* w = e.data.data() + 2 * size_t(e.rows);
    std::stable_sort(order.begin(), order.end(), [w](int32_t a, int32_t b) {
        return w[a] < w[b] || (!std::isnan(w[a]) && std::isnan(w[b]));
    });
    std::vector<double> sorted(e.data.size());
    for (int32_t j = 0; j < e.rows; ++j)
        for (int c = 0; c < 3; ++c) sorted[c * size_t(e.rows) + j] = e.data[c * size_t(e.rows) + order[j]];
    e.data.swap(sorted);
}

// The root (0-based) of every node, followed for all nodes without
// changing NODESPARENTS, and the number of roots.
struct Roots {
    std::vector<int32_t> of;
    int32_t count = 0;
};

Roots rootsOf(const Graph& g)
{
    Roots r;
    r.of.resize(g.rows);
    for (int32_t k = 0; k < g.rows; ++k) {
        int32_t j = k;
        for (int32_t steps = 0; g.parents[j] - 1.0 != double(j); ++steps) {
            if (steps == g.rows) throw std::logic_error("levels: a parent chain that never reaches a root");
            j = int32_t(g.parents[j]) - 1;
        }
        r.of[k] = j;
        r.count += j == k ? 1 : 0;
    }
    return r;
}

// One row (weight 0) for every pair of distinct roots that an edge joins,
// sorted by the smaller id, then the larger, as unique_edges gives them.
EdgeTable currentEdges(const EdgeTable& e, const Roots& roots)
{
    const uint64_t stride = uint64_t(roots.of.size()) + 1;
    std::vector<uint64_t> keys;
    keys.reserve(e.rows);
    for (int32_t i = 0; i < e.rows; ++i) {
        const uint64_t a = uint64_t(roots.of[int32_t(e.first(i)) - 1]) + 1;
        const uint64_t b = uint64_t(roots.of[int32_t(e.second(i)) - 1]) + 1;
        if (a != b) keys.push_back(a < b ? a * stride + b : b * stride + a);
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    EdgeTable out;
    out.rows = int32_t(keys.size());
    out.data.assign(3 * keys.size(), 0.0);
    for (int32_t i = 0; i < out.rows; ++i) {
        out.data[i] = double(keys[i] / stride);
        out.data[size_t(out.rows) + i] = double(keys[i] % stride);
    }
    return out;
}

// The rows that are the lightest edge of one of their two regions (of one
// that `chosen` marks, when given), in their order: a walk over them lets a
// region join little more than its closest neighbour, on a current weight.
EdgeTable lightestEdges(const EdgeTable& e, int32_t nodeRows, const std::vector<char>* chosen = nullptr)
{
    auto isChosen = [&](int32_t id) { return chosen == nullptr || (*chosen)[id - 1]; };
    std::vector<double> lightest(nodeRows, kInf);
    for (int32_t i = 0; i < e.rows; ++i) {
        const double w = e.weight(i);
        for (const int32_t id : {int32_t(e.first(i)), int32_t(e.second(i))})
            if (isChosen(id) && w < lightest[id - 1]) lightest[id - 1] = w;
    }
    std::vector<char> keep(e.rows);
    for (int32_t i = 0; i < e.rows; ++i) {
        const int32_t a = int32_t(e.first(i)), b = int32_t(e.second(i));
        const double w = e.weight(i);
        keep[i] = (isChosen(a) && w == lightest[a - 1]) || (isChosen(b) && w == lightest[b - 1]);
    }
    return e.select(keep);
}

// Octave's median: the middle value, or the mean of the two middle values.
double median(std::vector<double> v)
{
    const size_t k = (v.size() + 1) / 2 - 1;
    std::nth_element(v.begin(), v.begin() + k, v.end());
    const double low = v[k];
    if (v.size() % 2 == 1) return low;
    const double high = *std::min_element(v.begin() + k + 1, v.end());
    return (low + high) / 2.0;
}

// Of the offered edges, those whose union adds at most COST_RATIO times the
// median of them to the squared colour deviation within regions:
// |A| |B| / (|A| + |B|) times the squared distance of the mean bins of the
// L*, a* and b* histograms. Histograms alone let two large regions of alike
// spread but apart mean colours unite before far cheaper pairs.
EdgeTable cheapEdges(const EdgeTable& e, const Graph& g)
{
    std::vector<double> cost(e.rows, 0.0);
    for (int32_t c = 0; c < 3; ++c) {
        const int32_t first = int32_t(g.histColumns[c]) - 1;
        const int32_t bins = int32_t(g.histColumns[g.histograms + c]) - first;
        auto meanBin = [&](int32_t r) {
            double m = 0.0;
            for (int32_t k = 0; k < bins; ++k) m = m + g.node(r, first + k) * ((k + 1) - 0.5);
            return m;
        };
        for (int32_t i = 0; i < e.rows; ++i) {
            const double d = meanBin(int32_t(e.first(i)) - 1) - meanBin(int32_t(e.second(i)) - 1);
            cost[i] = cost[i] + d * d;
        }
    }
    for (int32_t i = 0; i < e.rows; ++i) {
        const double a = g.node(int32_t(e.first(i)) - 1, nodecol::size);
        const double b = g.node(int32_t(e.second(i)) - 1, nodecol::size);
        cost[i] = cost[i] * a * b / (a + b);
    }
    const double limit = COST_RATIO * median(cost);
    std::vector<char> keep(e.rows);
    for (int32_t i = 0; i < e.rows; ++i) keep[i] = cost[i] <= limit;
    return e.select(keep);
}

double frameShareArea(const Graph& g, int32_t r)
{
    return g.node(r, nodecol::size) / (g.node(r, nodecol::timeMax) - g.node(r, nodecol::timeMin) + 1.0);
}

// Edges between regions too large for their weight: heavier than
// AREA_WEIGHT over the frame share of the larger region, or PAIR_AREA_WEIGHT
// over that of the smaller. A histogram averaged over a large region is a
// close estimate, so what differs between two large regions differs in the scene.
std::vector<char> doubtfulEdges(const EdgeTable& e, const Graph& g, double frameArea)
{
    std::vector<char> doubtful(e.rows);
    for (int32_t i = 0; i < e.rows; ++i) {
        const double a = frameShareArea(g, int32_t(e.first(i)) - 1);
        const double b = frameShareArea(g, int32_t(e.second(i)) - 1);
        const double larger = std::max(a, b), smaller = std::min(a, b);
        const double w = e.weight(i);
        doubtful[i] = w > AREA_WEIGHT * frameArea / larger || w > PAIR_AREA_WEIGHT * frameArea / smaller;
    }
    return doubtful;
}

template <class Rule>
void merge(Graph& g, EdgeTable& e, double minNodes, Rule rule, const char* what)
{
    if (const Outcome o = mergeScan(g.view(e), minNodes, rule); o.failed()) kernelFailed(what, o);
}

// The likeness walk of a level: fuseAlikeRegions over the lightest edge of
// each region among those offered. Returns the frozen regions, those above
// MAX_SHARE of the voxels, which take in no neighbour by likeness.
std::vector<int32_t> uniteAlike(Graph& g, EdgeTable& edges, double scale, double stop, double maxWeight,
                                double voxels, double frameArea)
{
    weigh(edges, g);
    // Every region's internal difference starts at 0, so that its threshold
    // is the scale over its mean frame area: grown regions do not chain.
    std::fill_n(g.nodes.begin(), g.rows, 0.0);
    std::vector<int32_t> frozen;
    for (int32_t r = 0; r < g.rows; ++r)
        if (g.node(r, nodecol::size) > MAX_SHARE * voxels) frozen.push_back(r);
    for (const int32_t r : frozen) g.node(r, nodecol::maxWeight) = -kInf;
    // Edges above maxWeight join regions that hardly share a bin: however
    // large the scale grows, they are not offered.
    std::vector<char> light(edges.rows);
    for (int32_t i = 0; i < edges.rows; ++i) light[i] = edges.weight(i) <= maxWeight;
    EdgeTable offered = edges.select(light);
    if (!offered.empty()) offered = cheapEdges(offered, g);
    // Two large regions too unlike for their size are not offered, and
    // neither takes in a neighbour this walk: through a third region the
    // two would unite all the same.
    const std::vector<char> doubtful = doubtfulEdges(offered, g, frameArea);
    std::vector<char> isHeld(g.rows, 0);
    std::vector<char> offer(offered.rows);
    for (int32_t i = 0; i < offered.rows; ++i) {
        offer[i] = !doubtful[i];
        if (doubtful[i]) isHeld[int32_t(offered.first(i)) - 1] = isHeld[int32_t(offered.second(i)) - 1] = 1;
    }
    std::vector<std::pair<int32_t, double>> held;
    for (int32_t r = 0; r < g.rows; ++r)
        if (isHeld[r]) held.emplace_back(r, g.node(r, nodecol::maxWeight));
    for (const auto& h : held) g.node(h.first, nodecol::maxWeight) = -kInf;
    offered = lightestEdges(offered.select(offer), g.rows);
    merge(g, offered, stop, AlikeRule{scale, false}, "fuseAlikeRegions");
    for (const auto& h : held) g.node(h.first, nodecol::maxWeight) = h.second;  // held for this walk only
    return frozen;
}

// The pixel pairs within frames that still lie across two regions.
double boundaryLeft(const EdgeTable& touches, const std::vector<double>& pairs, const Roots& roots)
{
    double left = 0.0;
    for (int32_t i = 0; i < touches.rows; ++i)
        if (roots.of[int32_t(touches.first(i)) - 1] != roots.of[int32_t(touches.second(i)) - 1]) left += pairs[i];
    return left;
}

// Roots of fewer than minVoxels voxels in all that last fewer than
// shortFrames frames.
std::vector<char> crumbs(const Graph& g, const Roots& roots, double minVoxels, double shortFrames)
{
    std::vector<char> small(g.rows, 0);
    for (int32_t r = 0; r < g.rows; ++r)
        if (roots.of[r] == r)
            small[r] = g.node(r, nodecol::size) < minVoxels &&
                       g.node(r, nodecol::timeMax) - g.node(r, nodecol::timeMin) + 1.0 < shortFrames;
    return small;
}

// Crumbs join the neighbour across their lightest edge, for a few walks:
// on real video such crumbs were most of the regions of a level while
// holding 2 % of its voxels. A small region that lasts long stays.
void absorbCrumbs(Graph& g, EdgeTable& e, double minVoxels, double shortFrames, double floorCount)
{
    for (int round = 0; round < kCrumbRounds; ++round) {
        const Roots roots = rootsOf(g);
        const std::vector<char> small = crumbs(g, roots, minVoxels, shortFrames);
        bool touched = false;
        for (int32_t i = 0; i < e.rows && !touched; ++i)
            touched = small[int32_t(e.first(i)) - 1] || small[int32_t(e.second(i)) - 1];
        if (e.empty() || roots.count <= floorCount || !touched) break;
        weigh(e, g);
        EdgeTable offered = lightestEdges(e, g.rows, &small);
        merge(g, offered, g.rows - (roots.count - floorCount), QuotaRule{kInf}, "fuseQuotaRegions");
        e = currentEdges(e, rootsOf(g));
    }
}

Level levelOf(const Roots& roots)
{
    Level level;
    level.regionOf.resize(roots.of.size());
    for (size_t k = 0; k < roots.of.size(); ++k) level.regionOf[k] = uint32_t(roots.of[k]) + 1;
    level.count = uint32_t(roots.count);
    return level;
}

// Regions united lightest edge first until `target` are left. Each walk
// unites at most half of the regions still to go, over the lightest edge of
// every region, on weights of the regions as they are. Ends short of the
// target only where no edge joins the regions left.
Roots quotaLevel(Graph& g, EdgeTable e, int32_t count, int32_t target)
{
    while (count > target && !e.empty()) {
        weigh(e, g);
        EdgeTable offered = lightestEdges(e, g.rows);
        merge(g, offered, g.rows - double(count - target), QuotaRule{std::ceil((count - target) / 2.0)},
              "fuseQuotaRegions");
        const Roots roots = rootsOf(g);
        count = roots.count;
        e = currentEdges(e, roots);
    }
    return rootsOf(g);
}

void checkGraph(const RegionGraphArrays& a, const Supervoxels& s)
{
    const bool fits = a.nodeRows >= 0 && a.edgeRows >= 0 && a.nodeColumns >= kMinNodeColumns &&
                      a.nodes.size() == size_t(a.nodeRows) * size_t(a.nodeColumns) &&
                      a.parents.size() == size_t(a.nodeRows) && a.edges.size() == 3 * size_t(a.edgeRows) &&
                      a.boundaryPairs.size() == size_t(a.edgeRows) && a.histColumns.size() % 2 == 0 &&
                      a.histColumns.size() >= 6 && a.nodeRows == int64_t(s.count);
    if (!fits) throw std::invalid_argument("levels: the region graph's arrays do not match their counts");
}

}  // namespace

std::vector<Level> computeLevels(RegionGraphArrays graph, const Supervoxels& s, const Parameters& p,
                                 const Progress& progress)
{
    checkGraph(graph, s);
    Graph g;
    g.rows = graph.nodeRows;
    g.columns = graph.nodeColumns;
    g.histograms = int32_t(graph.histColumns.size() / 2);
    g.nodes = std::move(graph.nodes);
    g.parents = std::move(graph.parents);
    g.histColumns = std::move(graph.histColumns);
    EdgeTable edges;
    edges.rows = graph.edgeRows;
    edges.data = std::move(graph.edges);
    // The supervoxels' own pairs, kept to count the boundary left at each level.
    const EdgeTable touches = edges;
    const std::vector<double> pairs = std::move(graph.boundaryPairs);
    if (const Outcome o = checkNodeIds(g.view(edges)); o.failed()) kernelFailed("the region graph's ids", o);

    const double voxels = double(s.shape.voxels());
    const double height = s.shape.height, width = s.shape.width;
    const double frameArea = height * width;
    const double shortFrames = SHORT_SHARE * s.shape.frames;
    const bool requested = p.stop.regions > 0;
    // Every merge's running node count starts at the rows of NODES, not at
    // the regions left: it stops floorCount regions from the end.
    const double floorCount = requested ? std::max(p.stop.minRegions, p.stop.regions) : p.stop.minRegions;
    // The level count includes the supervoxels, and the requested level.
    const size_t maxLevels = size_t(std::max(0, p.stop.levels - (requested ? 1 : 0)));

    std::vector<Level> levels;
    int32_t count = g.rows;
    double scale = p.level.regionScale;
    double boundary = std::accumulate(pairs.begin(), pairs.end(), 0.0);
    // The graph as it was at the last level kept, for the requested level:
    // a walk that is not kept has changed NODES and NODESPARENTS already.
    Graph kept;
    EdgeTable keptEdges;
    if (requested) kept = g, keptEdges = edges;
    int idle = 0;
    while (1 + levels.size() < maxLevels && count > floorCount && !edges.empty() && idle < kPatience) {
        const double stop = g.rows - (count - floorCount);
        const std::vector<int32_t> frozen = uniteAlike(g, edges, scale, stop, p.level.maxWeight, voxels, frameArea);
        scale = scale * p.level.scaleGrowth;

        Roots roots = rootsOf(g);
        int32_t merged = roots.count;
        edges = currentEdges(edges, roots);
        const double minSize = LEVEL_MIN_SIZE * height * width / merged;
        weigh(edges, g);
        const MinorRule minor{minSize, MIN_SPAN, MIN_SPAN, MIN_DURATION};
        if (!minor.nothingToAbsorb()) merge(g, edges, g.rows - (merged - floorCount), minor, "fuseMinorRegions");
        roots = rootsOf(g);
        merged = roots.count;
        edges = currentEdges(edges, roots);
        if (merged == count) {
            ++idle;
            continue;
        }
        idle = 0;
        // The boundary of an even tiling into N regions grows as the square
        // root of N. A level whose boundary shrinks far faster than its
        // region count has erased long boundaries that held for levels, the
        // outlines of objects. Judged before the crumbs go, whose many
        // unions erase little boundary and would hide such a loss.
        if (std::log(boundary / boundaryLeft(touches, pairs, roots)) > BOUNDARY_LOSS * std::log(double(count) / merged))
            break;
        absorbCrumbs(g, edges, LEVEL_MIN_RELATIVE_SIZE * voxels / merged, shortFrames, floorCount);
        roots = rootsOf(g);
        merged = roots.count;
        std::vector<char> grown(g.rows, 1);
        for (const int32_t r : frozen) grown[roots.of[r]] = 0;
        bool tooLarge = false;
        for (int32_t r = 0; r < g.rows; ++r)
            tooLarge = tooLarge || (roots.of[r] == r && g.node(r, nodecol::size) > MAX_SHARE * voxels && grown[r]);
        if (tooLarge) break;  // regions have just united into one of that size
        boundary = boundaryLeft(touches, pairs, roots);
        count = merged;
        levels.push_back(levelOf(roots));
        if (requested) kept = g, keptEdges = edges;
        if (progress)
            progress("level " + std::to_string(levels.size()), double(1 + levels.size()) / double(maxLevels),
                     "fuseAlikeRegions, fuseMinorRegions: " + std::to_string(count) + " regions");
    }

    if (requested && count > p.stop.regions) {
        const Roots roots = quotaLevel(kept, std::move(keptEdges), count, p.stop.regions);
        count = roots.count;
        levels.push_back(levelOf(roots));
        if (progress)
            progress("level " + std::to_string(levels.size()), 1.0,
                     "fuseQuotaRegions: " + std::to_string(count) + " regions");
    }
    if (requested && count != p.stop.regions && progress)
        progress("levels", 1.0,
                 std::to_string(p.stop.regions) + " regions requested, the coarsest level has " +
                     std::to_string(count));
    return levels;
}

}  // namespace regionfuse::segmentation
