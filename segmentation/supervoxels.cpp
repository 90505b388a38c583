#include "segmentation/supervoxels.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>

#include <regionfuse/merge_rules.hpp>
#include <regionfuse/merge_scan.hpp>
#include <regionfuse/prefetch.hpp>
#include <regionfuse/region_graph.hpp>
#include <regionfuse/scatter_add.hpp>

#include "segmentation/parallel_for.hpp"

namespace regionfuse::segmentation {

namespace {

// Growing: a region joins its neighbour of the closest mean colour while
// that distance is at most GROW_SCALE over the mean frame area of both.
constexpr double GROW_SCALE = 2;
// Walks of that growing at most (each starts every region's threshold anew).
constexpr int GROW_ROUNDS = 40;
// Walks at most of each absorbing of small regions.
constexpr int CLEANUP_ROUNDS = 3;
// A supervoxel of fewer rows or columns than this joins a neighbour.
constexpr double MIN_SPAN = 3;
// So does one of fewer frames where it meets a region in time only.
constexpr double MIN_DURATION = 3;
// Crumbs: fewer voxels than this share of the mean supervoxel ...
constexpr double MIN_RELATIVE_SIZE = 0.1;
// ... and lasting less than this share of the frames.
constexpr double SHORT_SHARE = 0.3;
// Voxel edges handed to one merge scan (6 MiB of EDGES): only the first scan
// checks the nodes, so a block costs checks of its own rows only.
constexpr size_t EDGE_BLOCK = size_t(1) << 18;
// Edges ahead of the one whose weight is formed, whose colours are fetched.
constexpr size_t kFillAhead = 16;

void raiseIfFailed(const Outcome& outcome, const char* walk)
{
    if (outcome.failed())
        throw std::logic_error(std::string("supervoxels: ") + walk + " failed with status " +
                               std::to_string(int(outcome.status)) + " at row " + std::to_string(outcome.row));
}

// EDGES rows handed to one merge scan, column-major as the core reads them.
struct EdgeBlock {
    std::vector<double> values;
    int32_t rows = 0;

    void resize(size_t n)
    {
        rows = int32_t(n);
        values.resize(3 * n);
    }
    double* first() { return values.data(); }
    double* second() { return values.data() + rows; }
    double* weight() { return values.data() + 2 * size_t(rows); }
};

// Doubles written once by workers before they are read: no zeroing pass
// (and the page faults it takes) on one thread first.
class Doubles {
public:
    template <class ValueAt>
    Doubles(size_t n, int threads, const ValueAt& valueAt) : n_(n), data_(new double[n])
    {
        const size_t piece = size_t(1) << 16;
        parallelFor((n + piece - 1) / piece, threads, [&](size_t p) {
            const size_t end = std::min(n, (p + 1) * piece);
            for (size_t k = p * piece; k < end; ++k) data_[k] = valueAt(k);
        });
    }
    double* data() { return data_.get(); }
    const double* data() const { return data_.get(); }
    size_t size() const { return n_; }
    double& operator[](size_t k) { return data_[k]; }
    double operator[](size_t k) const { return data_[k]; }

private:
    size_t n_;
    std::unique_ptr<double[]> data_;
};

// NODES (all 0) and NODESPARENTS (every node its own root) of a region graph,
// NODES in the order Layout gives.
template <class Layout>
struct NodesIn {
    int32_t rows = 0, columns = 0;
    Doubles values, parents;

    NodesIn(int32_t r, int32_t c, int threads)
        : rows(r), columns(c), values(size_t(r) * size_t(c), threads, [](size_t) { return 0.0; }),
          parents(size_t(r), threads, [](size_t k) { return double(k + 1); })
    {
    }
    double& at(size_t k, int32_t c) { return values[size_t(Layout::offset(int32_t(k), c, rows, columns))]; }
    double at(size_t k, int32_t c) const { return values[size_t(Layout::offset(int32_t(k), c, rows, columns))]; }
    BasicRegionGraph<Layout> view(EdgeBlock& edges)
    {
        return BasicRegionGraph<Layout>{edges.values.data(), edges.rows, values.data(), rows, columns, parents.data()};
    }
    bool isRoot(uint32_t k) const { return parents[k] == double(k) + 1.0; }
    // The root of node K (0-based), following the parents without changing them.
    uint32_t root(uint32_t k) const
    {
        while (!isRoot(k)) k = uint32_t(parents[k]) - 1;
        return k;
    }
    uint32_t rootCount() const
    {
        uint32_t n = 0;
        for (int32_t k = 0; k < rows; ++k) n += isRoot(uint32_t(k));
        return n;
    }
    Extent extent(uint32_t k) const
    {
        auto at = [&](int32_t c) { return this->at(k, c); };
        return Extent{at(nodecol::size),     at(nodecol::timeMin),   at(nodecol::timeMax), at(nodecol::span1Min),
                      at(nodecol::span1Max), at(nodecol::span2Min), at(nodecol::span2Max)};
    }
};

// The region graph of the fragments, column-major as scatterAdd's positions
// and the means read it.
struct Nodes : NodesIn<ColumnMajorNodes> {
    using NodesIn::NodesIn;
    double* column(int32_t c) { return values.data() + size_t(c) * size_t(rows); }
};

// The voxel walk's: each voxel's 13 columns side by side, so that a union
// touches two or three cache lines a node instead of one a column.
using VoxelNodes = NodesIn<InterleavedNodes>;

// The walk's nodes are the voxels numbered down the columns (rows fastest,
// then columns, then frames), the order in which it takes the edges of a
// level: neighbouring edges one after the other then reach neighbouring
// rows of NODES. Node n's edge to its lower (d 0), right (1) and next-frame
// (2) neighbour is edge 3 n + d.
constexpr int kDirections = 3;
// The level of a weight (0 or more): its top 18 bits as a double, the binary
// exponent and the first 6 bits of the fraction, a grid of about 1.5 %
// steps that never falls as the weight rises.
constexpr int kLevelShift = 46;

uint64_t weightLevel(double w)
{
    uint64_t bits;
    std::memcpy(&bits, &w, sizeof bits);
    return bits >> kLevelShift;
}

// The colour distance of voxels a and b, over every channel in order.
double colourDistance(const Volume& colour, size_t a, size_t b)
{
    double sum = 0;
    for (int32_t c = 0; c < colour.channels; ++c) {
        const float* plane = colour.plane(c);
        const double d = double(plane[b]) - double(plane[a]);
        sum = sum + d * d;
    }
    return std::sqrt(sum);
}

// Nodes of the walk against voxels (Shape::index), and the steps from an
// edge's first node or voxel to its second.
struct ColumnOrder {
    uint32_t height, width, pixels;
    size_t nodeStep[kDirections], voxelStep[kDirections];

    explicit ColumnOrder(const Shape& s)
        : height(uint32_t(s.height)), width(uint32_t(s.width)), pixels(uint32_t(s.pixels())),
          nodeStep{1, size_t(s.height), s.pixels()}, voxelStep{size_t(s.width), 1, s.pixels()}
    {
    }
    size_t node(size_t t, size_t y, size_t x) const { return t * pixels + x * height + y; }
    size_t voxel(uint32_t node) const
    {
        const uint32_t t = node / pixels, inFrame = node - t * pixels;
        const uint32_t x = inFrame / height, y = inFrame - x * height;
        return (size_t(t) * height + y) * width + x;
    }
};

// The edges of the 6-connected voxel graph in the order the walk takes
// them: level by level of weight, and within a level by the first voxel
// down the columns (rows fastest, then columns, then frames), then down,
// right, next frame. Each edge is its level above its index, the levels
// sorted in a stable counting sort. The weights are formed again from the
// colours when the walk reads the edges: that takes 8 bytes an edge, not 16.
std::vector<uint64_t> voxelEdges(const Volume& colour, double timeWeight, int threads)
{
    const Shape s = colour.shape;
    const int32_t T = s.frames, H = s.height, W = s.width;
    const size_t frame = s.pixels();
    const size_t inFrame = size_t(H - 1) * size_t(W) + size_t(H) * size_t(W - 1);
    const size_t total = inFrame * size_t(T) + frame * size_t(T - 1);
    std::vector<uint64_t> edges(total);
    const ColumnOrder order(s);
    parallelFor(size_t(T), threads, [&](size_t task) {
        const int32_t t = int32_t(task);
        uint64_t* out = edges.data() + (inFrame + frame) * size_t(t);
        auto put = [&](size_t n, int d, double w) {
            *out++ = weightLevel(w) << kLevelShift | uint64_t(kDirections * n + size_t(d));
        };
        for (int32_t x = 0; x < W; ++x)
            for (int32_t y = 0; y < H; ++y) {
                const size_t v = s.index(t, y, x), n = order.node(size_t(t), size_t(y), size_t(x));
                if (y + 1 < H) put(n, 0, colourDistance(colour, v, v + order.voxelStep[0]));
                if (x + 1 < W) put(n, 1, colourDistance(colour, v, v + order.voxelStep[1]));
                if (t + 1 < T) put(n, 2, timeWeight * colourDistance(colour, v, v + order.voxelStep[2]));
            }
    });
    return edges;
}

// Sorted by the bits from kLevelShift up, stable: the lower bits keep their
// order. Counting passes of 9 bits, each split into chunks whose counts are
// added in chunk order: the same places whatever the number of chunks.
void sortByLevel(std::vector<uint64_t>& values, int threads)
{
    constexpr int kBits = 9;
    constexpr size_t kBuckets = size_t(1) << kBits;
    const size_t n = values.size();
    const size_t chunks = std::max<size_t>(1, std::min(size_t(workerCount(threads)), n / 65536));
    const size_t chunkSize = (n + chunks - 1) / chunks;
    std::vector<uint64_t> spare;
    std::vector<size_t> counts(chunks * kBuckets);
    for (int shift = kLevelShift; shift < 64; shift += kBits) {
        auto bucket = [shift](uint64_t v) { return size_t(v >> shift) & (kBuckets - 1); };
        std::fill(counts.begin(), counts.end(), size_t(0));
        parallelFor(chunks, threads, [&](size_t c) {
            size_t* count = counts.data() + c * kBuckets;
            const size_t end = std::min(n, (c + 1) * chunkSize);
            for (size_t k = c * chunkSize; k < end; ++k) ++count[bucket(values[k])];
        });
        size_t place = 0;
        bool oneBucket = false;
        for (size_t b = 0; b < kBuckets; ++b) {
            size_t inBucket = 0;
            for (size_t c = 0; c < chunks; ++c) {
                const size_t k = counts[c * kBuckets + b];
                counts[c * kBuckets + b] = place;
                place += k;
                inBucket += k;
            }
            oneBucket = oneBucket || inBucket == n;
        }
        if (oneBucket) continue;  // every value has this digit: the pass moves nothing
        spare.resize(n);
        parallelFor(chunks, threads, [&](size_t c) {
            size_t* next = counts.data() + c * kBuckets;
            const size_t end = std::min(n, (c + 1) * chunkSize);
            for (size_t k = c * chunkSize; k < end; ++k) spare[next[bucket(values[k])]++] = values[k];
        });
        values.swap(spare);
    }
}

struct Regions {
    std::vector<uint32_t> labels;  // 1 to count
    uint32_t count = 0;
    std::vector<Extent> extents;
};

// The roots of NODES numbered 1 to count in the order of their rows, and
// LABELS (node ids from 1) replaced by the number of their root.
template <class Layout>
void numberByRoots(const NodesIn<Layout>& nodes, std::vector<uint32_t>& labels, Regions& out, bool labelsAreRoots,
                   int threads)
{
    std::vector<uint32_t> number(size_t(nodes.rows), 0);
    out.count = 0;
    out.extents.clear();
    out.extents.reserve(nodes.rootCount());  // no doubling of a vector that may hold a million
    for (int32_t k = 0; k < nodes.rows; ++k)
        if (nodes.isRoot(uint32_t(k))) {
            number[size_t(k)] = ++out.count;
            out.extents.push_back(nodes.extent(uint32_t(k)));
        }
    const size_t n = labels.size();
    const size_t piece = 1 << 16;
    parallelFor((n + piece - 1) / piece, threads, [&](size_t p) {
        const size_t end = std::min(n, (p + 1) * piece);
        for (size_t v = p * piece; v < end; ++v) {
            const uint32_t node = labelsAreRoots ? labels[v] : nodes.root(labels[v] - 1);
            labels[v] = number[node];
        }
    });
    out.labels = std::move(labels);
}

// fuseAlikeRegions over the voxel graph with SCALE, MIN_NODES 0 and no
// overlap test, lightest edge first.
Regions voxelRegions(const Volume& colour, double scale, double timeWeight, int threads)
{
    const Shape s = colour.shape;
    const size_t N = s.voxels();
    // The walking order, and then the edges' indices alone: 4 bytes an edge
    // while the walk holds NODES.
    std::vector<uint32_t> edges;
    {
        std::vector<uint64_t> levelled = voxelEdges(colour, timeWeight, threads);
        sortByLevel(levelled, threads);
        edges.resize(levelled.size());
        constexpr uint64_t indexBits = (uint64_t(1) << kLevelShift) - 1;
        const size_t piece = size_t(1) << 16;
        parallelFor((edges.size() + piece - 1) / piece, threads, [&](size_t p) {
            const size_t end = std::min(edges.size(), (p + 1) * piece);
            for (size_t k = p * piece; k < end; ++k) edges[k] = uint32_t(levelled[k] & indexBits);
        });
    }

    VoxelNodes nodes(int32_t(N), kMinNodeColumns, threads);
    const ColumnOrder order(s);
    parallelFor(size_t(s.frames), threads, [&](size_t task) {
        const int32_t t = int32_t(task);
        for (int32_t y = 0; y < s.height; ++y)
            for (int32_t x = 0; x < s.width; ++x) {
                const size_t n = order.node(size_t(t), size_t(y), size_t(x));
                nodes.at(n, nodecol::size) = 1;
                nodes.at(n, nodecol::timeMin) = nodes.at(n, nodecol::timeMax) = t + 1;
                nodes.at(n, nodecol::span1Min) = nodes.at(n, nodecol::span1Max) = y + 1;
                nodes.at(n, nodecol::span2Min) = nodes.at(n, nodecol::span2Max) = x + 1;
            }
    });

    // EDGES of the block from edge `start` on, by `workers` threads.
    auto fill = [&](EdgeBlock& block, size_t start, int workers) {
        block.resize(std::min(EDGE_BLOCK, edges.size() - start));
        double *a = block.first(), *b = block.second(), *w = block.weight();
        constexpr size_t piece = size_t(1) << 15;
        parallelFor((size_t(block.rows) + piece - 1) / piece, workers, [&](size_t p) {
            const size_t end = std::min(size_t(block.rows), (p + 1) * piece);
            for (size_t k = p * piece; k < end; ++k) {
                // The edges go by weight, so their voxels lie anywhere: the
                // colours of an edge a few rows on are fetched ahead.
                const size_t ahead = std::min(k + kFillAhead, end - 1);
                const uint32_t later = edges[start + ahead];
                const size_t laterVoxel = order.voxel(uint32_t(later / kDirections));
                const size_t laterSecond = laterVoxel + order.voxelStep[later % kDirections];
                for (int32_t c = 0; c < colour.channels; ++c) {
                    prefetch(colour.plane(c) + laterVoxel);
                    prefetch(colour.plane(c) + laterSecond);
                }
                const uint32_t e = edges[start + k];
                const uint32_t n = uint32_t(e / kDirections);
                const int d = int(e % kDirections);
                a[k] = double(n + 1);
                b[k] = double(n + order.nodeStep[d] + 1);
                const size_t v = order.voxel(n), second = v + order.voxelStep[d];
                w[k] = d == 2 ? timeWeight * colourDistance(colour, v, second) : colourDistance(colour, v, second);
            }
        });
    };
    // With more than one thread, the others fill the next block while one
    // walks this one: the walk is the one part that cannot be shared.
    const int workers = workerCount(threads);
    AlikeRule rule{scale, false};
    EdgeBlock blocks[2];
    if (!edges.empty()) fill(blocks[0], 0, workers);
    for (size_t start = 0, b = 0; start < edges.size(); start += EDGE_BLOCK, b ^= 1) {
        const size_t next = start + EDGE_BLOCK;
        std::exception_ptr fillFailure;
        std::thread filler;
        auto fillNext = [&] {
            try {
                fill(blocks[b ^ 1], next, std::max(1, workers - 1));
            } catch (...) {
                fillFailure = std::current_exception();
            }
        };
        if (next < edges.size()) {
            if (workers > 1) filler = std::thread(fillNext);
        }
        // The nodes are checked with the first block; after that only the
        // walk writes them, so each further block brings only its edges to check.
        const auto graph = nodes.view(blocks[b]);
        const Outcome walked = start == 0 ? mergeScan(graph, 0.0, rule) : mergeScanOnCheckedNodes(graph, 0.0, rule);
        if (filler.joinable()) filler.join();
        else if (next < edges.size()) fillNext();
        raiseIfFailed(walked, "the voxel walk");
        if (fillFailure) std::rethrow_exception(fillFailure);
    }
    std::vector<uint32_t>().swap(edges);
    blocks[0] = EdgeBlock{};
    blocks[1] = EdgeBlock{};

    std::vector<uint32_t> roots(N);
    const size_t piece = 1 << 16;
    parallelFor((N + piece - 1) / piece, threads, [&](size_t p) {
        const size_t end = std::min(N, (p + 1) * piece);
        for (size_t n = p * piece; n < end; ++n) roots[order.voxel(uint32_t(n))] = nodes.root(uint32_t(n));
    });
    Regions out;
    numberByRoots(nodes, roots, out, true, threads);
    return out;
}

// An edge of the region graph between regions a < b (node ids from 1).
struct RegionEdge {
    uint32_t a, b;
    double weight;
};

uint64_t pairKey(uint32_t a, uint32_t b) { return a < b ? uint64_t(a) << 32 | b : uint64_t(b) << 32 | a; }

std::vector<RegionEdge> edgesOfKeys(std::vector<uint64_t>& keys)
{
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    std::vector<RegionEdge> edges(keys.size());
    for (size_t k = 0; k < keys.size(); ++k) edges[k] = {uint32_t(keys[k] >> 32), uint32_t(keys[k]), 0.0};
    return edges;
}

// One edge for every pair of regions that touch along x, y or t, sorted by
// the smaller id, then the larger.
std::vector<RegionEdge> regionNeighbours(const std::vector<uint32_t>& labels, const Shape& s, int threads)
{
    std::vector<std::vector<uint64_t>> pairs(size_t(s.frames));
    parallelFor(size_t(s.frames), threads, [&](size_t task) {
        const int32_t t = int32_t(task);
        std::vector<uint64_t>& out = pairs[task];
        auto meet = [&](uint32_t a, uint32_t b) {
            if (a != b) out.push_back(pairKey(a, b));
        };
        for (int32_t y = 0; y < s.height; ++y)
            for (int32_t x = 0; x < s.width; ++x) {
                const size_t v = s.index(t, y, x);
                if (x + 1 < s.width) meet(labels[v], labels[v + 1]);
                if (y + 1 < s.height) meet(labels[v], labels[v + size_t(s.width)]);
                if (t + 1 < s.frames) meet(labels[v], labels[v + s.pixels()]);
            }
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        out.shrink_to_fit();  // a textured frame meets a region at most voxels
    });
    size_t total = 0;
    for (const std::vector<uint64_t>& p : pairs) total += p.size();
    std::vector<uint64_t> keys;
    keys.reserve(total);
    for (std::vector<uint64_t>& p : pairs) {
        keys.insert(keys.end(), p.begin(), p.end());
        std::vector<uint64_t>().swap(p);
    }
    return edgesOfKeys(keys);
}

// Lightest first, equal weights by the ids: a total order, so any sort
// gives the same rows.
void sortByWeight(std::vector<RegionEdge>& edges)
{
    std::sort(edges.begin(), edges.end(), [](const RegionEdge& x, const RegionEdge& y) {
        if (x.weight != y.weight) return x.weight < y.weight;
        return x.a != y.a ? x.a < y.a : x.b < y.b;
    });
}

// The distance of the two regions' mean colours.
void weighByMeans(std::vector<RegionEdge>& edges, Nodes& nodes, int32_t channels)
{
    for (RegionEdge& e : edges) {
        double sum = 0;
        for (int32_t c = 0; c < channels; ++c) {
            const double* mean = nodes.column(nodecol::firstFeature + c);
            const double d = mean[e.a - 1] - mean[e.b - 1];
            sum = sum + d * d;
        }
        e.weight = std::sqrt(sum);
    }
}

// The edges that are the lightest of one of their regions among those that
// CHOSEN marks (every region when it is empty), lightest first: the rows of
// the sorted list in their order, sorting only the few it keeps.
std::vector<RegionEdge> lightestEdges(const std::vector<RegionEdge>& edges, uint32_t count,
                                      const std::vector<bool>& chosen = {})
{
    auto isChosen = [&](uint32_t r) { return chosen.empty() || chosen[r - 1]; };
    std::vector<double> lightest(count, std::numeric_limits<double>::infinity());
    for (const RegionEdge& e : edges) {
        if (isChosen(e.a)) lightest[e.a - 1] = std::min(lightest[e.a - 1], e.weight);
        if (isChosen(e.b)) lightest[e.b - 1] = std::min(lightest[e.b - 1], e.weight);
    }
    std::vector<RegionEdge> offered;
    for (const RegionEdge& e : edges)
        if ((isChosen(e.a) && e.weight == lightest[e.a - 1]) || (isChosen(e.b) && e.weight == lightest[e.b - 1]))
            offered.push_back(e);
    sortByWeight(offered);
    return offered;
}

template <class Rule>
void scan(const std::vector<RegionEdge>& edges, Nodes& nodes, Rule rule, const char* walk)
{
    EdgeBlock block;
    block.resize(edges.size());
    for (size_t k = 0; k < edges.size(); ++k) {
        block.first()[k] = edges[k].a;
        block.second()[k] = edges[k].b;
        block.weight()[k] = edges[k].weight;
    }
    raiseIfFailed(mergeScan(nodes.view(block), 0.0, rule), walk);
}

// The edges between the roots after unions, once each.
void currentEdges(std::vector<RegionEdge>& edges, const Nodes& nodes)
{
    std::vector<uint64_t> keys;
    keys.reserve(edges.size());
    for (const RegionEdge& e : edges) {
        const uint32_t a = nodes.root(e.a - 1) + 1, b = nodes.root(e.b - 1) + 1;
        if (a != b) keys.push_back(pairKey(a, b));
    }
    edges = edgesOfKeys(keys);
}

// The fragments grown by the distance of their mean colours, then the ones
// too small, too narrow, too short, or crumbs, absorbed.
Regions mergeByMeans(Regions fragments, const Volume& colour, double minSize, int threads)
{
    const Shape s = colour.shape;
    const int32_t C = colour.channels;
    const uint32_t count = fragments.count;
    Nodes nodes(int32_t(count), nodecol::firstFeature + C, threads);
    for (uint32_t k = 0; k < count; ++k) {
        const Extent& e = fragments.extents[k];
        nodes.column(nodecol::size)[k] = e.size;
        nodes.column(nodecol::timeMin)[k] = e.timeMin;
        nodes.column(nodecol::timeMax)[k] = e.timeMax;
        nodes.column(nodecol::span1Min)[k] = e.rowMin;
        nodes.column(nodecol::span1Max)[k] = e.rowMax;
        nodes.column(nodecol::span2Min)[k] = e.columnMin;
        nodes.column(nodecol::span2Max)[k] = e.columnMax;
    }
    // The sums of each channel over every region, a frame of voxels at a time.
    parallelFor(size_t(C), threads, [&](size_t c) {
        const size_t frame = s.pixels();
        std::vector<double> positions(frame), values(frame);
        const double column = double(nodecol::firstFeature + int32_t(c)) * double(count);
        for (int32_t t = 0; t < s.frames; ++t) {
            const size_t at = size_t(t) * frame;
            for (size_t k = 0; k < frame; ++k) {
                positions[k] = column + double(fragments.labels[at + k]);
                values[k] = colour.plane(int32_t(c))[at + k];
            }
            raiseIfFailed(scatterAdd(nodes.values.data(), nodes.values.size(), positions.data(), values.data(),
                                     int32_t(frame)),
                          "the sums of the colours");
        }
        double* mean = nodes.column(nodecol::firstFeature + int32_t(c));
        const double* size = nodes.column(nodecol::size);
        for (uint32_t k = 0; k < count; ++k) mean[k] = mean[k] / size[k];
    });

    std::vector<RegionEdge> edges = regionNeighbours(fragments.labels, s, threads);
    for (int round = 0; round < GROW_ROUNDS; ++round) {
        std::fill(nodes.column(nodecol::maxWeight), nodes.column(nodecol::maxWeight) + count, 0.0);
        weighByMeans(edges, nodes, C);
        const uint32_t before = nodes.rootCount();
        scan(lightestEdges(edges, count), nodes, AlikeRule{GROW_SCALE, false}, "growing by means");
        if (nodes.rootCount() == before) break;
        currentEdges(edges, nodes);
    }
    const MinorRule minor{minSize, MIN_SPAN, MIN_SPAN, MIN_DURATION};
    for (int round = 0; round < CLEANUP_ROUNDS && !minor.nothingToAbsorb(); ++round) {
        const uint32_t before = nodes.rootCount();
        weighByMeans(edges, nodes, C);
        sortByWeight(edges);
        scan(edges, nodes, minor, "absorbing small supervoxels");
        if (nodes.rootCount() == before) break;
        currentEdges(edges, nodes);
    }
    // Crumbs that the minimum per frame lets stand count as regions like any
    // other and explain next to nothing.
    const double shortFrames = SHORT_SHARE * s.frames;
    const double minVoxels = MIN_RELATIVE_SIZE * s.height * s.width * s.frames / nodes.rootCount();
    for (int round = 0; round < CLEANUP_ROUNDS; ++round) {
        std::vector<bool> small(count, false);
        for (uint32_t k = 0; k < count; ++k) {
            if (!nodes.isRoot(k)) continue;
            const Extent e = nodes.extent(k);
            small[k] = e.size < minVoxels && e.timeMax - e.timeMin + 1 < shortFrames;
        }
        const bool any = std::any_of(edges.begin(), edges.end(),
                                     [&](const RegionEdge& e) { return small[e.a - 1] || small[e.b - 1]; });
        if (!any) break;
        weighByMeans(edges, nodes, C);
        scan(lightestEdges(edges, count, small), nodes, QuotaRule{std::numeric_limits<double>::infinity()},
             "absorbing crumbs");
        currentEdges(edges, nodes);
    }

    Regions out;
    numberByRoots(nodes, fragments.labels, out, false, threads);
    return out;
}

}  // namespace

Supervoxels computeSupervoxels(const Features& f, const Parameters& p, int threads)
{
    const Volume& colour = f.voxelColour;
    const Shape s = colour.shape;
    if (s.voxels() > size_t(std::numeric_limits<uint32_t>::max()) / kDirections)
        throw std::length_error("supervoxels: " + std::to_string(s.voxels()) +
                                " voxels are more than one walk holds; segment the video in windows");
    Supervoxels out;
    out.shape = s;
    if (s.voxels() == 0) return out;
    Regions regions = voxelRegions(colour, p.voxel.supervoxelScale, p.voxel.timeWeight, threads);
    regions = mergeByMeans(std::move(regions), colour, p.voxel.minSize, threads);
    out.labels = std::move(regions.labels);
    out.count = regions.count;
    out.extents = std::move(regions.extents);
    return out;
}

}  // namespace regionfuse::segmentation
