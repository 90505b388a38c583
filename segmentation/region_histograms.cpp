#include "segmentation/region_histograms.hpp"

#include "segmentation/parallel_for.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include <regionfuse/region_graph.hpp>

namespace regionfuse::segmentation {

namespace {

// Former parameters of segmentation_defaults, at their defaults, under their
// names. The motion histogram: one bin for still pixels, one per direction
// for each of two speeds (pixels a frame).
constexpr int32_t FLOW_DIRECTIONS = 8;   // directions over the full turn
constexpr double FLOW_STILL = 0.5;       // slower than this: still
constexpr double FLOW_FAST = 2.0;        // faster than this: the fast half
// The texture histogram over the L* gradient of Features::texture: only how
// steep (flat, soft, strong), as four or eight orientations gained nothing.
constexpr int32_t TEXTURE_DIRECTIONS = 1;  // orientations over half a turn
constexpr double TEXTURE_FLAT = 1.0;       // L* a pixel: flat below
constexpr double TEXTURE_STRONG = 2.0;     // L* a pixel: strong above
// Even bins of L*, a* and b* over these ranges; values outside go to the end bins.
constexpr double kColourLow[3] = {0.0, -64.0, -64.0};
constexpr double kColourHigh[3] = {100.0, 64.0, 64.0};
constexpr double kTwoPi = 2.0 * 3.14159265358979323846;
constexpr double kPi = 3.14159265358979323846;

constexpr int32_t kHistograms = 5;  // L*, a*, b*, motion, texture
constexpr int32_t kMotion = 3;

// Octave's mod(x, period) for the angle of atan2 and a period of pi or 2 pi:
// x itself when not negative, else x + period; an angle at a whole multiple
// of a period that is not an integer (x / period within one epsilon of it) is 0.
double angleModulo(double x, double period)
{
    const double q = x / period;
    const double nearest = std::floor(q + 0.5);
    if (std::abs((q - nearest) / nearest) < std::numeric_limits<double>::epsilon()) return 0.0;
    const double r = x - period * std::floor(q);
    return std::copysign(r, period);
}

// 1 below `low`; else 1 + the direction's sector (of `directions` over
// `period` radians), plus `directions` above `high`.
int32_t directionBin(double x, double y, int32_t directions, double period, double low, double high)
{
    const double strength = std::sqrt(x * x + y * y);
    if (strength < low) return 1;
    int32_t sector = 1;
    if (directions > 1) {
        // Not negative: the modulo's sign is the period's.
        const double turned = angleModulo(std::atan2(y, x), period) / period * directions;
        if (!(turned >= 0.0)) return 1;  // NaN motion counts as still
        sector = static_cast<int32_t>(turned) % directions + 1;
    }
    return 1 + sector + (strength > high ? directions : 0);
}

// floor((value - low) / (high - low) * bins) + 1 within 1 .. bins: past the
// two ends no floor is needed, and a cast truncates what is not negative.
int32_t colourBin(double value, int32_t c, int32_t bins)
{
    const double scaled = (value - kColourLow[c]) / (kColourHigh[c] - kColourLow[c]) * bins;
    if (!(scaled >= 0.0)) return 1;  // NaN too, as Octave's max(1, NaN)
    if (scaled >= bins) return bins;
    return static_cast<int32_t>(scaled) + 1;
}

void requireShape(const Shape& a, const Shape& b, int32_t channels, int32_t needed, const char* what)
{
    if (a.frames != b.frames || a.height != b.height || a.width != b.width || channels < needed)
        throw std::invalid_argument(std::string("region graph: ") + what +
                                    " does not match the supervoxels' shape");
}

// One pair of supervoxels that touch, with the pixel pairs within a frame
// that join them (0 for a pair that meets only across time).
struct Touch {
    uint64_t key;  // low * (count + 1) + high, as unique_edges sorts them
    double pairs;
};

// The touching pairs of frame t (to frame t + 1 included), sorted by key, each once.
std::vector<Touch> frameTouches(const Supervoxels& s, int32_t t)
{
    const Shape& shape = s.shape;
    const uint64_t stride = uint64_t(s.count) + 1;
    const uint32_t* f = s.labels.data() + shape.index(t, 0, 0);
    std::vector<Touch> touches;
    // Neighbouring pixels mostly repeat the pair before: count it there.
    auto add = [&](uint32_t a, uint32_t b, double pairs) {
        if (a == b) return;
        const uint64_t key = a < b ? a * stride + b : b * stride + a;
        if (!touches.empty() && touches.back().key == key)
            touches.back().pairs += pairs;
        else
            touches.push_back({key, pairs});
    };
    const int32_t H = shape.height, W = shape.width;
    for (int32_t y = 0; y < H; ++y) {
        const uint32_t* row = f + size_t(y) * W;
        for (int32_t x = 0; x + 1 < W; ++x) add(row[x], row[x + 1], 1.0);
        if (y + 1 < H)
            for (int32_t x = 0; x < W; ++x) add(row[x], row[x + W], 1.0);
    }
    if (t + 1 < shape.frames) {
        const uint32_t* next = f + shape.pixels();
        for (size_t k = 0; k < shape.pixels(); ++k) add(f[k], next[k], 0.0);
    }
    std::sort(touches.begin(), touches.end(), [](const Touch& a, const Touch& b) { return a.key < b.key; });
    size_t kept = 0;
    for (size_t k = 0; k < touches.size(); ++k) {
        if (kept > 0 && touches[kept - 1].key == touches[k].key)
            touches[kept - 1].pairs += touches[k].pairs;
        else
            touches[kept++] = touches[k];
    }
    touches.resize(kept);
    touches.shrink_to_fit();  // the raw pairs of a frame may be three a pixel; its distinct pairs are few
    return touches;
}

// EDGES (weight 0) of every pair of supervoxels that touch along y, x or t,
// sorted by the smaller id, then the larger; their pixel pairs within frames.
void regionNeighbours(const Supervoxels& s, int threads, RegionGraphArrays& g)
{
    const int32_t T = s.shape.frames;
    std::vector<std::vector<Touch>> perFrame(T);
    parallelFor(size_t(T), threads, [&](size_t t) { perFrame[t] = frameTouches(s, int32_t(t)); });
    std::vector<Touch> all;
    size_t total = 0;
    for (const auto& f : perFrame) total += f.size();
    all.reserve(total);
    for (auto& f : perFrame) {
        all.insert(all.end(), f.begin(), f.end());
        std::vector<Touch>().swap(f);
    }
    // Integer counts: their sums are exact in any order.
    std::sort(all.begin(), all.end(), [](const Touch& a, const Touch& b) { return a.key < b.key; });
    size_t kept = 0;
    for (size_t k = 0; k < all.size(); ++k) {
        if (kept > 0 && all[kept - 1].key == all[k].key)
            all[kept - 1].pairs += all[k].pairs;
        else
            all[kept++] = all[k];
    }
    all.resize(kept);
    if (kept > size_t(INT32_MAX))
        throw std::length_error("region graph: more adjacencies than 32-bit row counts hold");
    const int32_t E = static_cast<int32_t>(kept);
    const uint64_t stride = uint64_t(s.count) + 1;
    g.edgeRows = E;
    g.edges.assign(size_t(E) * 3, 0.0);
    g.boundaryPairs.resize(E);
    for (int32_t i = 0; i < E; ++i) {
        g.edges[i] = double(all[i].key / stride);
        g.edges[size_t(E) + i] = double(all[i].key % stride);
        g.boundaryPairs[i] = all[i].pairs;
    }
}

// The bins of frame t for every histogram, 1-based: bins[k * pixels + p]
// for pixel p of the frame in Shape::index order.
void frameBins(const Features& f, int32_t t, int32_t bins, std::vector<uint8_t>& out)
{
    const size_t pixels = f.colour.shape.pixels();
    const size_t first = f.colour.shape.index(t, 0, 0);
    const float* lab[3] = {f.colour.plane(0) + first, f.colour.plane(1) + first, f.colour.plane(2) + first};
    const float* u = f.flow.plane(0) + first;
    const float* v = f.flow.plane(1) + first;
    const float* gx = f.texture.plane(0) + first;
    const float* gy = f.texture.plane(1) + first;
    out.resize(pixels * kHistograms);
    for (int32_t c = 0; c < 3; ++c)
        for (size_t p = 0; p < pixels; ++p) out[c * pixels + p] = uint8_t(colourBin(lab[c][p], c, bins));
    for (size_t p = 0; p < pixels; ++p)
        out[3 * pixels + p] = uint8_t(directionBin(u[p], v[p], FLOW_DIRECTIONS, kTwoPi, FLOW_STILL, FLOW_FAST));
    for (size_t p = 0; p < pixels; ++p)
        out[4 * pixels + p] =
            uint8_t(directionBin(gx[p], gy[p], TEXTURE_DIRECTIONS, kPi, TEXTURE_FLAT, TEXTURE_STRONG));
}

// Bins of each histogram in NODES order: a motion or texture histogram has
// one bin for still or flat and one per direction for each of two strengths.
std::vector<int32_t> histogramSizes(int32_t bins)
{
    return {bins, bins, bins, 1 + 2 * FLOW_DIRECTIONS, 1 + 2 * TEXTURE_DIRECTIONS};
}

}  // namespace

RegionGraphArrays buildRegionGraph(const Supervoxels& s, const Features& f, const Parameters& p, int threads)
{
    const Shape& shape = s.shape;
    requireShape(f.colour.shape, shape, f.colour.channels, 3, "the colour");
    requireShape(f.flow.shape, shape, f.flow.channels, 2, "the flow");
    requireShape(f.texture.shape, shape, f.texture.channels, 3, "the texture");
    if (s.labels.size() != shape.voxels() || s.extents.size() != s.count)
        throw std::invalid_argument("region graph: the supervoxels' labels or extents do not match their shape");
    const int32_t bins = p.histogram.bins;
    if (bins < 1 || bins > 255) throw std::invalid_argument("region graph: bins must lie in [1, 255]");
    if (s.count > uint32_t(INT32_MAX - 1)) throw std::length_error("region graph: too many supervoxels");

    RegionGraphArrays g;
    const std::vector<int32_t> sizes = histogramSizes(bins);
    const int32_t H = static_cast<int32_t>(sizes.size());
    g.histColumns.resize(2 * size_t(H));
    int32_t end = kMinNodeColumns;
    for (int32_t k = 0; k < H; ++k) {
        g.histColumns[k] = end + 1;
        end += sizes[k];
        g.histColumns[H + k] = end;
    }
    const int32_t n = static_cast<int32_t>(s.count);
    g.nodeRows = n;
    g.nodeColumns = end;
    g.nodes.assign(size_t(n) * end, 0.0);
    g.parents.resize(n);
    RegionGraph view{nullptr, 0, g.nodes.data(), n, end, g.parents.data()};
    for (int32_t r = 0; r < n; ++r) {
        const Extent& e = s.extents[r];
        view.node(r, nodecol::size) = e.size;
        view.node(r, nodecol::timeMin) = e.timeMin;
        view.node(r, nodecol::timeMax) = e.timeMax;
        view.node(r, nodecol::span1Min) = e.rowMin;
        view.node(r, nodecol::span1Max) = e.rowMax;
        view.node(r, nodecol::span2Min) = e.columnMin;
        view.node(r, nodecol::span2Max) = e.columnMax;
        g.parents[r] = r + 1.0;
    }

    // The bins of a few frames at a time in parallel, then counted frame by
    // frame, one histogram a thread. The motion histogram adds fractional
    // trust weights, whose sums depend on their order: in Octave's pixel
    // order (down the columns, column after column). The other counts are
    // 1, exact in any order.
    const int32_t T = shape.frames;
    const size_t pixels = shape.pixels();
    const int32_t block = std::max(1, std::min(T, 2 * workerCount(threads)));
    std::vector<std::vector<uint8_t>> blockBins(block);
    std::vector<double*> histogram(H);
    for (int32_t k = 0; k < H; ++k) histogram[k] = g.nodes.data() + size_t(g.histColumns[k] - 2) * n;
    for (int32_t first = 0; first < T; first += block) {
        const int32_t frames = std::min(block, T - first);
        parallelFor(size_t(frames), threads, [&](size_t b) { frameBins(f, first + int32_t(b), bins, blockBins[b]); });
        for (int32_t b = 0; b < frames; ++b) {
            const size_t firstVoxel = shape.index(first + b, 0, 0);
            const uint32_t* labels = s.labels.data() + firstVoxel;
            for (size_t q = 0; q < pixels; ++q)
                if (labels[q] < 1 || labels[q] > s.count)
                    throw std::invalid_argument("region graph: a supervoxel label outside 1 to the count");
        }
        // Each histogram has columns of its own: one thread each, the order
        // of its sums the same for any thread count.
        parallelFor(size_t(H), threads, [&](size_t k) {
            // Column-major position (bin - 1) * n + row, from the histogram's first column.
            double* column = histogram[k];
            for (int32_t b = 0; b < frames; ++b) {
                const size_t firstVoxel = shape.index(first + b, 0, 0);
                const uint32_t* labels = s.labels.data() + firstVoxel;
                const uint8_t* kb = blockBins[b].data() + size_t(k) * pixels;
                if (k != kMotion) {
                    for (size_t q = 0; q < pixels; ++q) column[size_t(kb[q]) * n + (labels[q] - 1)] += 1.0;
                    continue;
                }
                const float* trust = f.texture.plane(2) + firstVoxel;
                for (int32_t x = 0; x < shape.width; ++x)
                    for (size_t q = size_t(x); q < pixels; q += size_t(shape.width))
                        column[size_t(kb[q]) * n + (labels[q] - 1)] += double(trust[q]);
            }
        });
    }
    // Histograms over the region's size: a union's size-weighted mean is
    // then the histogram of the united region.
    for (int32_t c = nodecol::firstFeature; c < end; ++c)
        for (int32_t r = 0; r < n; ++r) view.node(r, c) = view.node(r, c) / view.node(r, nodecol::size);

    regionNeighbours(s, threads, g);
    return g;
}

}  // namespace regionfuse::segmentation
