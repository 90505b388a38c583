// The region graph stage: histograms, bins and neighbours on small fixtures.
#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

#include "levels_fixture.hpp"
#include "segmentation/region_histograms.hpp"

namespace regionfuse::segmentation {
namespace {

using testing::featuresOf;
using testing::Look;
using testing::stripes;
using testing::supervoxelsOf;

// Reads NODES, which is stored column after column, with region and column both counted from 1.
// With 2 rows, region 2 in column 8 is element 7 * 2 + 1 = 15.
double node(const RegionGraphArrays& g, int32_t region, int32_t column1)
{
    return g.nodes[size_t(column1 - 1) * g.nodeRows + (region - 1)];
}

// The histogram k of a region (NODES columns histColumns[k] to histColumns[H + k]).
std::vector<double> histogram(const RegionGraphArrays& g, int32_t region, int32_t k)
{
    // The first half of histColumns holds first columns, the second half last columns, both
    // inclusive. With 10 entries H is 5, and histogram 3 runs from entry 3 to entry 8: columns 38
    // to 54, which is 17 bins. Here k counts from 0, unlike the columns.
    const int32_t H = int32_t(g.histColumns.size() / 2);
    std::vector<double> h;
    for (int32_t c = int32_t(g.histColumns[k]); c <= int32_t(g.histColumns[H + k]); ++c)
        h.push_back(node(g, region, c));
    return h;
}

// The expected histogram with all its mass in one bin. Bins count from 1; a bin of 0 wraps around
// in the subtraction and at() throws.
std::vector<double> oneHot(size_t bins, size_t bin, double value = 1.0)
{
    std::vector<double> h(bins, 0.0);
    h.at(bin - 1) = value;
    return h;
}

TEST(RegionHistograms, TwoRegionsGetTheirBinsOverTheirSizes)
{
    // 2 frames of 2 x 4: region 1 the left two columns, region 2 the right two.
    const Supervoxels s = stripes(2, 2, {2, 2});
    Look dark{10, 0, 0};
    dark.trust = 1;
    Look bright{90, 40, -40, 3, 0, 3, 0, 0.5f};  // moving fast to the right, strongly textured, half trusted
    const Parameters p;
    const RegionGraphArrays g = buildRegionGraph(s, featuresOf(s, {dark, bright}), p, 1);

    EXPECT_EQ(g.nodeRows, 2);
    // 13 leading columns, three colour histograms of 8 bins, 17 flow bins and 3 texture bins: 57
    // columns, the last entry of histColumns.
    EXPECT_EQ(g.nodeColumns, 13 + 3 * 8 + 17 + 3);
    EXPECT_EQ(g.histColumns, (std::vector<double>{14, 22, 30, 38, 55, 21, 29, 37, 54, 57}));
    // Size and extents (frames, rows, columns) as the supervoxels give them.
    for (int32_t r : {1, 2}) {
        // 2 frames x 2 rows x 2 columns make 8 voxels.
        EXPECT_EQ(node(g, r, 2), 8.0);
        EXPECT_EQ(node(g, r, 8), 1.0);
        EXPECT_EQ(node(g, r, 9), 2.0);
        EXPECT_EQ(node(g, r, 10), 1.0);
        EXPECT_EQ(node(g, r, 11), 2.0);
        // Region 1 spans columns 1 to 2 and region 2 columns 3 to 4, counted from 1 with both ends
        // included.
        EXPECT_EQ(node(g, r, 12), 2.0 * r - 1);
        EXPECT_EQ(node(g, r, 13), 2.0 * r);
        for (int32_t c : {1, 3, 4, 5, 6, 7}) EXPECT_EQ(node(g, r, c), 0.0) << "column " << c;
    }
    // Before any union each region is its own parent.
    EXPECT_EQ(g.parents, (std::vector<double>{1, 2}));
    // L* 10 in bin 1 of [0, 100]; a*, b* 0 in bin 5 of [-64, 64].
    EXPECT_EQ(histogram(g, 1, 0), oneHot(8, 1));
    EXPECT_EQ(histogram(g, 1, 1), oneHot(8, 5));
    EXPECT_EQ(histogram(g, 1, 2), oneHot(8, 5));
    EXPECT_EQ(histogram(g, 1, 3), oneHot(17, 1));  // still, fully trusted
    EXPECT_EQ(histogram(g, 1, 4), oneHot(3, 1));   // flat
    // L* 90 in bin 8, a* 40 in bin 7, b* -40 in bin 2.
    EXPECT_EQ(histogram(g, 2, 0), oneHot(8, 8));
    // Bins of a* and b* are 128 / 8 = 16 wide: (40 + 64) / 16 = 6.5 falls in bin 7, and (-40 + 64)
    // / 16 = 1.5 in bin 2.
    EXPECT_EQ(histogram(g, 2, 1), oneHot(8, 7));
    EXPECT_EQ(histogram(g, 2, 2), oneHot(8, 2));
    // Flow bins are 1 for still, 2 to 9 for the eight slow directions and 10 to 17 for the fast
    // ones. Eight voxels at trust 0.5 add up to 4, and over the size of 8 that is 0.5, so a flow
    // histogram need not sum to 1.
    EXPECT_EQ(histogram(g, 2, 3), oneHot(17, 10, 0.5));  // direction 1, fast, counted at its trust
    // The gradient is counted in full: trust weighs the flow histogram and not this one.
    EXPECT_EQ(histogram(g, 2, 4), oneHot(3, 3));          // strong
    // Also column by column: first ids, second ids, then weights, which are 0 at this stage.
    EXPECT_EQ(g.edges, (std::vector<double>{1, 2, 0}));
    EXPECT_EQ(g.boundaryPairs, (std::vector<double>{4}));  // 2 rows in 2 frames
}

TEST(RegionHistograms, BinsAtTheirLimits)
{
    // One region per pixel, in a row: each case's bin in the histogram it tests.
    struct Case {
        const char* what;
        Look look;
        int32_t histogram;
        size_t bin;
    };
    // Values beyond a colour range go to its end bins. Flow and texture are binned by vector
    // length: 0.5 already moves and 2 is still slow; 1 is soft and above 2 is strong. Sectors are
    // 45 degrees wide: (1.5, -3) points at about 297 degrees, sector 7, with length 3.35, so its
    // bin is 1 + 8 + 7 = 16. The angle just below right can round to a full turn; unless it wraps
    // to sector 1 it would land in bin 10, the first fast one.
    const Case cases[] = {
        {"L* 0", {0, 0, 0}, 0, 1},
        {"L* below 0", {-3, 0, 0}, 0, 1},
        {"L* 12.5 opens bin 2", {12.5f, 0, 0}, 0, 2},
        {"L* 100 in the last bin", {100, 0, 0}, 0, 8},
        {"L* above 100", {130, 0, 0}, 0, 8},
        {"a* -64", {50, -64, 0}, 1, 1},
        {"a* below -64", {50, -90, 0}, 1, 1},
        {"a* 64 in the last bin", {50, 64, 0}, 1, 8},
        {"b* -0.5 below the middle", {50, 0, -0.5f}, 2, 4},
        {"still below 0.5", {50, 0, 0, 0.49f, 0}, 3, 1},
        {"0.5 moves", {50, 0, 0, 0.5f, 0}, 3, 2},
        {"right, slow", {50, 0, 0, 1, 0}, 3, 2},
        {"first sector", {50, 0, 0, 0.8f, 0.4f}, 3, 2},
        {"second sector", {50, 0, 0, 0.4f, 0.8f}, 3, 3},
        {"third sector", {50, 0, 0, -0.4f, 0.8f}, 3, 4},
        {"left, slow", {50, 0, 0, -1, 0}, 3, 6},
        {"fifth sector", {50, 0, 0, -0.8f, -0.4f}, 3, 6},
        {"seventh sector", {50, 0, 0, 0.4f, -0.8f}, 3, 8},
        {"a hair below right goes round to right", {50, 0, 0, 1, -1e-30f}, 3, 2},
        {"2 is still slow", {50, 0, 0, 2, 0}, 3, 2},
        {"above 2 fast", {50, 0, 0, 2.01f, 0}, 3, 10},
        {"seventh sector, fast", {50, 0, 0, 1.5f, -3}, 3, 16},
        {"flat below 1", {50, 0, 0, 0, 0, 0.99f, 0}, 4, 1},
        {"1 is soft", {50, 0, 0, 0, 0, 1, 0}, 4, 2},
        {"soft, any orientation", {50, 0, 0, 0, 0, 0, -1.5f}, 4, 2},
        {"strong above 2", {50, 0, 0, 0, 0, -2.5f, 0.5f}, 4, 3},
    };
    const int32_t n = int32_t(std::size(cases));
    std::vector<uint32_t> labels(n);
    std::vector<Look> looks;
    // Region k + 1 is a single voxel with the look of case k, so its histogram has one filled bin
    // and cases cannot mix.
    for (int32_t k = 0; k < n; ++k) labels[k] = uint32_t(k + 1), looks.push_back(cases[k].look);
    const Supervoxels s = supervoxelsOf(Shape{1, 1, n}, labels);
    const RegionGraphArrays g = buildRegionGraph(s, featuresOf(s, looks), Parameters{}, 1);
    const size_t sizes[] = {8, 8, 8, 17, 3};
    for (int32_t k = 0; k < n; ++k)
        EXPECT_EQ(histogram(g, k + 1, cases[k].histogram), oneHot(sizes[cases[k].histogram], cases[k].bin))
            << cases[k].what;
}

// The parameter resizes the three colour histograms; flow keeps 17 bins and texture 3. With 4 bins
// L* is cut every 25, so 60 falls in bin 3.
TEST(RegionHistograms, BinsFollowTheParameter)
{
    const Supervoxels s = stripes(1, 1, {1});
    Parameters p;
    p.histogram.bins = 4;
    const RegionGraphArrays g = buildRegionGraph(s, featuresOf(s, {Look{60, 0, 0}}), p, 1);
    EXPECT_EQ(g.histColumns, (std::vector<double>{14, 18, 22, 26, 43, 17, 21, 25, 42, 45}));
    EXPECT_EQ(histogram(g, 1, 0), oneHot(4, 3));
}

TEST(RegionHistograms, NeighboursOfATwoByTwoByTwoLabelling)
{
    // Frame 1: 1 2 / 3 3; frame 2: 1 4 / 4 3 (rows top to bottom).
    const Supervoxels s = supervoxelsOf(Shape{2, 2, 2}, {1, 2, 3, 3, 1, 4, 4, 3});
    // Equal looks for all four regions, as the neighbours depend on the labels alone.
    const RegionGraphArrays g = buildRegionGraph(s, featuresOf(s, std::vector<Look>(4)), Parameters{}, 1);
    // Six rows are all the pairs of four regions, counting those that touch only across time.
    ASSERT_EQ(g.edgeRows, 6);
    // Sorted by the smaller id, then the larger; weights 0.
    EXPECT_EQ(g.edges, (std::vector<double>{1, 1, 1, 2, 2, 3, 2, 3, 4, 3, 4, 4, 0, 0, 0, 0, 0, 0}));
    // Pixel pairs within a frame: 2 and 4 meet only from frame to frame.
    EXPECT_EQ(g.boundaryPairs, (std::vector<double>{1, 1, 2, 1, 0, 2}));
}

TEST(RegionHistograms, OneRegionHasNoEdges)
{
    const Supervoxels s = stripes(3, 2, {3});
    const RegionGraphArrays g = buildRegionGraph(s, featuresOf(s, {Look{}}), Parameters{}, 1);
    EXPECT_EQ(g.edgeRows, 0);
    EXPECT_TRUE(g.edges.empty());
    EXPECT_TRUE(g.boundaryPairs.empty());
}

TEST(RegionHistograms, SameArraysForAnyThreadCount)
{
    const Shape shape{9, 13, 17};
    std::mt19937 random(5);
    std::vector<uint32_t> labels(shape.voxels());
    for (auto& l : labels) l = 1 + uint32_t(random() % 40);
    // Pins the largest label at 40 whatever the draw, so that the region count, taken from the
    // maximum, matches the 40 looks.
    labels[0] = 40;
    const Supervoxels s = supervoxelsOf(shape, labels);
    std::vector<Look> looks(40);
    Features f = featuresOf(s, looks);
    std::uniform_real_distribution<float> any(-5, 5), share(0, 1);
    // Varied values matter here: with equal ones, sums taken in another order could agree by luck.
    for (float& v : f.flow.values) v = any(random);
    for (float& v : f.texture.values) v = any(random);
    // Must follow the fill of all texture planes above, which also wrote -5 to 5 into the trust
    // plane; trust is drawn from 0 to 1.
    for (size_t v = 0; v < shape.voxels(); ++v) f.texture.plane(2)[v] = share(random);
    const RegionGraphArrays one = buildRegionGraph(s, f, Parameters{}, 1);
    for (int threads : {0, 2, 7}) {
        const RegionGraphArrays many = buildRegionGraph(s, f, Parameters{}, threads);
        // Exact equality of doubles. Floating-point sums depend on the order of adding, so the
        // split among threads must not change the result, even in the last digit.
        EXPECT_EQ(many.nodes, one.nodes) << threads << " threads";
        EXPECT_EQ(many.edges, one.edges) << threads << " threads";
        EXPECT_EQ(many.boundaryPairs, one.boundaryPairs) << threads << " threads";
    }
}

TEST(RegionHistograms, RefusesWhatDoesNotMatch)
{
    const Supervoxels s = stripes(1, 2, {2, 2});
    const Features f = featuresOf(s, std::vector<Look>(2));
    {
        Features small = f;
        // The right number of planes, but 3 columns where the labels have 4.
        small.flow = Volume(Shape{1, 2, 3}, 2);
        EXPECT_THROW(buildRegionGraph(s, small, Parameters{}, 1), std::invalid_argument);
    }
    {
        Features flat = f;
        flat.texture = Volume(s.shape, 2);  // no trust plane
        EXPECT_THROW(buildRegionGraph(s, flat, Parameters{}, 1), std::invalid_argument);
    }
    {
        Supervoxels outside = s;
        // The label is changed after the count was taken, so id 3 lies above a count of 2.
        outside.labels[3] = 3;
        EXPECT_THROW(buildRegionGraph(outside, f, Parameters{}, 1), std::invalid_argument);
    }
    {
        Supervoxels zero = s;
        // Ids start at 1, so 0 belongs to no region and has no row in NODES.
        zero.labels[0] = 0;
        EXPECT_THROW(buildRegionGraph(zero, f, Parameters{}, 1), std::invalid_argument);
    }
}

}  // namespace
}  // namespace regionfuse::segmentation
