// The levels stage and the hierarchy's expansion of a level to the voxels,
// on small fixtures with known answers.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>

#include "levels_fixture.hpp"
#include "segmentation/hierarchy.hpp"
#include "segmentation/levels.hpp"
#include "segmentation/region_histograms.hpp"

namespace regionfuse::segmentation {
namespace {

using testing::featuresOf;
using testing::Look;
using testing::stripes;
using testing::supervoxelsOf;

std::vector<Level> levelsOf(const Supervoxels& s, const std::vector<Look>& looks, const Parameters& p)
{
    return computeLevels(buildRegionGraph(s, featuresOf(s, looks), p, 1), s, p, {});
}

std::vector<uint32_t> countsOf(const std::vector<Level>& levels)
{
    std::vector<uint32_t> counts;
    for (const Level& l : levels) counts.push_back(l.count);
    return counts;
}

// Twelve stripes of 4 columns whose L* falls in bins 1 1 2 3 3 4 5 5 6 7 7 8:
// neighbours in one bin are alike (weight 0), all others apart (weight 1).
struct TwelveStripes {
    Supervoxels s = stripes(4, 8, std::vector<int32_t>(12, 4));
    std::vector<Look> looks;
    TwelveStripes()
    {
        for (int k = 0; k < 12; ++k) looks.push_back(Look{4 + 8.3f * float(k), 0, 0});
    }
};

TEST(Levels, UnitesTwoAlikeRegionsAndKeepsAnUnlikeOne)
{
    // Two alike quarters side by side, and an unlike half.
    const Supervoxels s = stripes(4, 8, {4, 4, 8});
    Parameters p;
    p.stop.minRegions = 1;
    const std::vector<Level> levels = levelsOf(s, {Look{50, 0, 0}, Look{50, 0, 0}, Look{90, 50, 0}}, p);
    ASSERT_EQ(levels.size(), 1u);
    // On equal ranks the first id of the edge survives.
    EXPECT_EQ(levels[0].regionOf, (std::vector<uint32_t>{1, 1, 3}));
    EXPECT_EQ(levels[0].count, 2u);
}

TEST(Levels, AUnionIntoMoreThanHalfTheVoxelsIsNotKept)
{
    const Supervoxels s = stripes(4, 8, {8, 8, 4});
    Parameters p;
    p.stop.minRegions = 1;
    EXPECT_TRUE(levelsOf(s, {Look{50, 0, 0}, Look{50, 0, 0}, Look{90, 50, 0}}, p).empty());
}

TEST(Levels, ALevelThatErasesTheBoundaryEndsTheHierarchy)
{
    // Frames 1 to 4: two alike halves; frames 5 to 8: one unlike region that
    // meets them only across time. Uniting the halves leaves no boundary.
    const Shape shape{8, 8, 8};
    std::vector<uint32_t> labels(shape.voxels());
    for (int32_t t = 0; t < 8; ++t)
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 8; ++x) labels[shape.index(t, y, x)] = t >= 4 ? 3 : x < 4 ? 1 : 2;
    const Supervoxels s = supervoxelsOf(shape, labels);
    Parameters p;
    p.stop.minRegions = 1;
    EXPECT_TRUE(levelsOf(s, {Look{50, 0, 0}, Look{50, 0, 0}, Look{90, 50, 0}}, p).empty());
}

TEST(Levels, ACrumbJoinsItsClosestNeighbour)
{
    // 10 frames of 16 x 20: alike halves A1 (top) and A2 (bottom) of the
    // left 8 columns, B the next 8, D the last 4, all unlike; in frame 6 a
    // 4 x 4 crumb C across the boundary of A and B, half of it like B.
    const Shape shape{10, 16, 20};
    std::vector<uint32_t> labels(shape.voxels());
    for (int32_t t = 0; t < 10; ++t)
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 20; ++x) {
                const bool crumb = t == 5 && y >= 6 && y < 10 && x >= 6 && x < 10;
                labels[shape.index(t, y, x)] = crumb ? 4 : x >= 16 ? 5 : x >= 8 ? 3 : y < 8 ? 1 : 2;
            }
    const Supervoxels s = supervoxelsOf(shape, labels);
    const Look a{20, 0, 0}, b{90, 40, 0}, other{50, 0, 40}, d{60, -40, -40};
    Features f = featuresOf(s, {a, a, b, b, d});
    for (size_t v = 0; v < labels.size(); v += 2)
        if (labels[v] == 4) f.colour.plane(0)[v] = other.lightness, f.colour.plane(1)[v] = other.a,
                            f.colour.plane(2)[v] = other.b;
    Parameters p;
    p.stop.minRegions = 1;
    const std::vector<Level> levels = computeLevels(buildRegionGraph(s, f, p, 1), s, p, {});
    ASSERT_EQ(levels.size(), 1u);
    // Too unlike B to unite by likeness (0.70 above max_weight), too large
    // a frame to be absorbed as minor, but a crumb: 16 voxels in one frame.
    EXPECT_EQ(levels[0].regionOf, (std::vector<uint32_t>{1, 1, 3, 3, 5}));
    EXPECT_EQ(levels[0].count, 3u);
}

TEST(Levels, StopsAndRequestedCounts)
{
    struct Case {
        const char* what;
        int32_t levels, minRegions, regions;
        std::vector<uint32_t> counts;
    };
    const Case cases[] = {
        {"defaults: the alike neighbours unite, then nothing is left below the weight cap", 20, 7, 0, {8}},
        {"one level is the supervoxels alone", 1, 7, 0, {}},
        {"min_regions stops the unions", 20, 10, 0, {10}},
        {"no level at min_regions or below it", 20, 12, 0, {}},
        {"regions: the adaptive levels, then exactly that count", 20, 7, 3, {8, 3}},
        {"regions down to one", 20, 7, 1, {8, 1}},
        {"regions above min_regions is the floor of the adaptive levels", 20, 7, 10, {10}},
        {"regions with room for no adaptive level", 2, 7, 3, {3}},
        {"regions at the supervoxels' count", 20, 7, 12, {}},
    };
    const TwelveStripes fixture;
    for (const Case& c : cases) {
        Parameters p;
        p.stop.levels = c.levels;
        p.stop.minRegions = c.minRegions;
        p.stop.regions = c.regions;
        EXPECT_EQ(countsOf(levelsOf(fixture.s, fixture.looks, p)), c.counts) << c.what;
    }
}

TEST(Levels, RegionIdsAreRootsAndLevelsNest)
{
    const TwelveStripes fixture;
    Parameters p;
    p.stop.regions = 2;
    const std::vector<Level> levels = levelsOf(fixture.s, fixture.looks, p);
    ASSERT_EQ(levels.size(), 2u);
    for (size_t k = 0; k < levels.size(); ++k) {
        const std::vector<uint32_t>& of = levels[k].regionOf;
        ASSERT_EQ(of.size(), fixture.s.count);
        std::set<uint32_t> ids(of.begin(), of.end());
        EXPECT_EQ(ids.size(), levels[k].count) << "level " << k;
        for (uint32_t id : ids) EXPECT_EQ(of[id - 1], id) << "a region's id is one of its own supervoxels";
        if (k == 0) continue;
        // Every region of the level below lies in one region of this one.
        std::map<uint32_t, uint32_t> into;
        for (size_t v = 0; v < of.size(); ++v) {
            const auto [at, fresh] = into.emplace(levels[k - 1].regionOf[v], of[v]);
            EXPECT_EQ(at->second, of[v]) << "supervoxel " << v + 1;
        }
    }
}

TEST(Levels, OneRegionOrNoneHasNoLevelAboveIt)
{
    Parameters p;
    p.stop.minRegions = 1;
    p.stop.regions = 1;
    const Supervoxels one = stripes(2, 3, {3});
    EXPECT_TRUE(levelsOf(one, {Look{}}, p).empty());
    const Supervoxels none = stripes(0, 3, {3});
    EXPECT_TRUE(levelsOf(none, {}, p).empty());
}

TEST(Levels, RefusesAGraphWhoseArraysDoNotMatch)
{
    const Supervoxels s = stripes(1, 4, {4, 4});
    const Parameters p;
    const RegionGraphArrays g = buildRegionGraph(s, featuresOf(s, std::vector<Look>(2)), p, 1);
    RegionGraphArrays noPairs = g;
    noPairs.boundaryPairs.clear();
    EXPECT_THROW(computeLevels(noPairs, s, p, {}), std::invalid_argument);
    RegionGraphArrays badId = g;
    badId.edges[0] = 3;
    EXPECT_THROW(computeLevels(badId, s, p, {}), std::logic_error);
    const Supervoxels other = stripes(1, 4, {4, 4, 4});
    EXPECT_THROW(computeLevels(g, other, p, {}), std::invalid_argument);
}

Hierarchy threeLevelHierarchy()
{
    // 1 frame of 2 x 3: supervoxels 1 2 2 / 3 4 4.
    Hierarchy h;
    h.shape = Shape{1, 2, 3};
    h.supervoxels = {1, 2, 2, 3, 4, 4};
    h.supervoxelCount = 4;
    h.levels.resize(3);
    h.levels[1] = Level{{3, 2, 3, 2}, 2};
    h.levels[2] = Level{{2, 2, 2, 2}, 1};
    return h;
}

TEST(Hierarchy, IdsAndLabelsOfEveryVoxel)
{
    struct Case {
        size_t level;
        std::vector<uint32_t> ids, labels;
    };
    const Case cases[] = {
        {0, {1, 2, 2, 3, 4, 4}, {1, 2, 2, 3, 4, 4}},  // an empty map: the supervoxels
        {1, {3, 2, 2, 3, 2, 2}, {2, 1, 1, 2, 1, 1}},  // labels in the order of the ids
        {2, {2, 2, 2, 2, 2, 2}, {1, 1, 1, 1, 1, 1}},
    };
    const Hierarchy h = threeLevelHierarchy();
    for (const Case& c : cases) {
        EXPECT_EQ(h.ids(c.level), c.ids) << "level " << c.level;
        EXPECT_EQ(h.labels(c.level), c.labels) << "level " << c.level;
    }
    Hierarchy identity = h;
    identity.levels[0] = Level{{1, 2, 3, 4}, 4};
    EXPECT_EQ(identity.ids(0), h.ids(0));
}

TEST(Hierarchy, RefusesALevelItDoesNotHold)
{
    Hierarchy h = threeLevelHierarchy();
    EXPECT_THROW(h.ids(3), std::out_of_range);
    EXPECT_THROW(h.labels(3), std::out_of_range);
    h.levels[1].regionOf.pop_back();
    EXPECT_THROW(h.ids(1), std::logic_error);
    h.levels[2].regionOf[0] = 5;
    EXPECT_THROW(h.labels(2), std::logic_error);
}

}  // namespace
}  // namespace regionfuse::segmentation
