// Windows of frames: where they start and what each writes, and how the
// stitching carries an id across a cut, on hierarchies written out by hand.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "segmentation/windows.hpp"

namespace regionfuse::segmentation {
namespace {

struct PlanCase {
    int32_t frames, window, overlap;
    int32_t usedWindow, usedOverlap;
    std::vector<std::vector<int32_t>> spans;  // first, last, written first, written last (from 0)
};

TEST(Windows, PlanOverlapsAndSplitsEachOverlapInTheMiddle)
{
    const PlanCase cases[] = {
        // The Octave example's plan for 14 frames, windows of 6 overlapping by 2.
        {14, 6, 2, 6, 2, {{0, 5, 0, 4}, {4, 9, 5, 8}, {8, 13, 9, 13}}},
        // An odd overlap: its middle frame goes to the later window.
        {10, 5, 3, 5, 3, {{0, 4, 0, 3}, {2, 6, 4, 5}, {4, 8, 6, 7}, {6, 9, 8, 9}}},
        // The overlap clamped to the window less one frame.
        {6, 3, 9, 3, 2, {{0, 2, 0, 1}, {1, 3, 2, 2}, {2, 4, 3, 3}, {3, 5, 4, 5}}},
        {3, 1, 8, 1, 0, {{0, 0, 0, 0}, {1, 1, 1, 1}, {2, 2, 2, 2}}},
        // A window as long as the video or longer, or none: one window.
        {7, 7, 2, 7, 2, {{0, 6, 0, 6}}},
        {7, 50, 2, 7, 2, {{0, 6, 0, 6}}},
        {7, 0, 2, 7, 2, {{0, 6, 0, 6}}},
        {1, 4, 2, 1, 0, {{0, 0, 0, 0}}},
    };
    for (const PlanCase& c : cases) {
        const WindowPlan plan = planWindows(c.frames, c.window, c.overlap);
        EXPECT_EQ(plan.window, c.usedWindow) << c.frames << " " << c.window << " " << c.overlap;
        EXPECT_EQ(plan.overlap, c.usedOverlap) << c.frames << " " << c.window << " " << c.overlap;
        std::vector<std::vector<int32_t>> spans;
        for (const WindowSpan& s : plan.spans) spans.push_back({s.first, s.last, s.writtenFirst, s.writtenLast});
        EXPECT_EQ(spans, c.spans) << c.frames << " " << c.window << " " << c.overlap;
    }
}

// A window of `frames` frames of one row: supervoxel labels frame by frame,
// and each level's region of each supervoxel.
Hierarchy window(int32_t frames, int32_t width, std::vector<uint32_t> labels, std::vector<std::vector<uint32_t>> levels)
{
    Hierarchy h;
    h.shape = {frames, 1, width};
    h.supervoxels = std::move(labels);
    h.supervoxelCount = uint32_t(levels.front().size());
    for (std::vector<uint32_t>& regionOf : levels) {
        std::vector<bool> seen(regionOf.size() + 1);
        uint32_t count = 0;
        for (uint32_t id : regionOf) count += !seen[id], seen[id] = true;
        h.levels.push_back({std::move(regionOf), count});
    }
    h.times = {{"features", 1}, {"levels", 0.5}};
    return h;
}

TEST(Windows, StitchingCarriesIdsAcrossTheCut)
{
    // Six frames of 1 x 4 pixels in windows of 4 overlapping by 2 (frames
    // 0-3 and 2-5; the first writes 0-2, the second 3-5).
    const WindowPlan plan = planWindows(6, 4, 2);
    MemorySink sink;
    WindowStitcher stitcher(plan, 1, 4, sink);
    // First window: pixels 0-1 are supervoxel 1, pixel 2 is 2, pixel 3 is 3;
    // level 1 unites 2 and 3.
    std::vector<uint32_t> first;
    for (int t = 0; t < 4; ++t) first.insert(first.end(), {1, 1, 2, 3});
    stitcher.add(window(4, 4, first, {{1, 2, 3}, {1, 2, 2}}));
    // Second window: pixels 0-2 are one supervoxel (1), pixel 3 is 2: the
    // new supervoxel 1 holds 4 of its 6 overlap voxels in the old 1 and
    // carries its id. The second window has one level less: at level 1 it
    // repeats its coarsest, where 1 holds 4 of 6 in the old region 1.
    std::vector<uint32_t> second;
    for (int t = 0; t < 4; ++t) second.insert(second.end(), {1, 1, 1, 2});
    stitcher.add(window(4, 4, second, {{1, 2}}));
    stitcher.finish(Parameters());
    Hierarchy h = sink.take();

    EXPECT_EQ(h.shape.frames, 6);
    // Atoms: the first window's 1, 2, 3, then the second's 4 (pixels 0-2), 5.
    std::vector<uint32_t> want;
    for (int t = 0; t < 3; ++t) want.insert(want.end(), {1, 1, 2, 3});
    for (int t = 0; t < 3; ++t) want.insert(want.end(), {4, 4, 4, 5});
    EXPECT_EQ(h.supervoxels, want);
    EXPECT_EQ(h.supervoxelCount, 5u);
    ASSERT_EQ(h.levels.size(), 2u);
    // Level 0: atom 4 continues supervoxel 1; atom 5 (pixel 3) continues 3.
    EXPECT_EQ(h.levels[0].regionOf, (std::vector<uint32_t>{1, 2, 3, 1, 3}));
    EXPECT_EQ(h.levels[0].count, 3u);
    EXPECT_EQ(h.levels[1].regionOf, (std::vector<uint32_t>{1, 2, 2, 1, 2}));
    EXPECT_EQ(h.levels[1].count, 2u);
    ASSERT_EQ(h.times.size(), 2u);
    EXPECT_EQ(h.times[0].stage, "features");
    EXPECT_EQ(h.times[0].seconds, 2);
}

TEST(Windows, ARegionWithLessThanAThirdInAnyEarlierOneStartsAfresh)
{
    // Windows of 2 frames overlapping by 1, of 1 x 4 pixels: four regions in
    // the first, one in the second, which holds a quarter of its overlap
    // voxels in each.
    const WindowPlan plan = planWindows(3, 2, 1);
    MemorySink sink;
    WindowStitcher stitcher(plan, 1, 4, sink);
    stitcher.add(window(2, 4, {1, 2, 3, 4, 1, 2, 3, 4}, {{1, 2, 3, 4}}));
    stitcher.add(window(2, 4, {1, 1, 1, 1, 1, 1, 1, 1}, {{1}}));
    stitcher.finish(Parameters());
    Hierarchy h = sink.take();
    // The first writes frames 0-1, the second frame 2.
    EXPECT_EQ(h.supervoxels, (std::vector<uint32_t>{1, 2, 3, 4, 1, 2, 3, 4, 5, 5, 5, 5}));
    EXPECT_EQ(h.levels[0].regionOf, (std::vector<uint32_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(h.levels[0].count, 5u);
}

TEST(Windows, TheFileSinkWritesWhatTheMemorySinkHolds)
{
    const WindowPlan plan = planWindows(6, 4, 2);
    std::vector<uint32_t> first, second;
    for (int t = 0; t < 4; ++t) first.insert(first.end(), {1, 1, 2, 3}), second.insert(second.end(), {1, 1, 1, 2});
    const Hierarchy a = window(4, 4, first, {{1, 2, 3}, {1, 2, 2}}), b = window(4, 4, second, {{1, 2}});
    MemorySink memory;
    WindowStitcher inMemory(plan, 1, 4, memory);
    inMemory.add(a);
    inMemory.add(b);
    inMemory.finish(Parameters());
    const Hierarchy want = memory.take();

    const std::string path = ::testing::TempDir() + "stitched_" + std::to_string(::getpid()) + ".h5";
    {
        const std::unique_ptr<StitchSink> file = hierarchyFileSink(path);
        WindowStitcher toFile(plan, 1, 4, *file);
        toFile.add(a);
        toFile.add(b);
        toFile.finish(Parameters());
    }
    const Hierarchy got = loadHierarchy(path);
    std::remove(path.c_str());
    EXPECT_EQ(got.supervoxels, want.supervoxels);
    ASSERT_EQ(got.levels.size(), want.levels.size());
    for (size_t k = 0; k < want.levels.size(); ++k) {
        EXPECT_EQ(got.levels[k].regionOf, want.levels[k].regionOf) << k;
        EXPECT_EQ(got.levels[k].count, want.levels[k].count) << k;
    }
    EXPECT_EQ(got.times.size(), want.times.size());

    // A sink given up before finish leaves no file.
    {
        const std::unique_ptr<StitchSink> file = hierarchyFileSink(path);
        WindowStitcher toFile(plan, 1, 4, *file);
        toFile.add(a);
    }
    std::ifstream left(path);
    EXPECT_FALSE(left.good());
}

TEST(Windows, OneWindowAloneKeepsItsNumberingAndIds)
{
    // Supervoxel 2 appears first and region ids are not the smallest of
    // their supervoxels: the hierarchy comes through as it is.
    MemorySink sink;
    WindowStitcher stitcher(planWindows(2, 0, 8), 1, 3, sink);
    const Hierarchy h = window(2, 3, {2, 1, 3, 2, 1, 3}, {{1, 2, 3}, {1, 3, 3}});
    stitcher.add(h);
    stitcher.finish(Parameters());
    const Hierarchy got = sink.take();
    EXPECT_EQ(got.supervoxels, h.supervoxels);
    EXPECT_EQ(got.levels[1].regionOf, (std::vector<uint32_t>{1, 3, 3}));
    EXPECT_EQ(got.levels[1].count, 2u);
}

TEST(Windows, AWindowOfAnotherShapeOrCountIsRefused)
{
    MemorySink sink;
    WindowStitcher stitcher(planWindows(6, 4, 2), 1, 4, sink);
    try {
        stitcher.add(window(3, 4, std::vector<uint32_t>(12, 1), {{1}}));
        ADD_FAILURE() << "a window of 3 frames was taken";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "window 1 of 2 has 3 frames of 1 x 4, not the 4 frames of 1 x 4 of frames 1 to 4");
    }
    try {
        stitcher.finish(Parameters());
        ADD_FAILURE() << "finished without windows";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "0 windows given, not the 2 planned");
    }
}

}  // namespace
}  // namespace regionfuse::segmentation
