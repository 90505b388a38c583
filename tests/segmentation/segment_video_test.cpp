// The entry: frames and parameters refused before any work with a message
// that says what is wrong; then (once the stages are in) the hierarchy of a
// small generated clip, whole and in windows, and what it reports.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <unistd.h>
#include <utility>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "segmentation/segment_video.hpp"

namespace regionfuse::segmentation {
namespace {

// A (frames, height, width, 3) clip in [0, 1]: a dark left half, a light
// right half, and a red square moving right one pixel a frame.
std::vector<double> clip(int32_t frames, int32_t height, int32_t width)
{
    // The cast comes first so that the whole product is worked out in size_t rather than in 32-bit
    // integers.
    std::vector<double> rgb(size_t(frames) * height * width * 3);
    for (int32_t t = 0; t < frames; ++t)
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                // Samples run channel fastest, then column, row and frame. In a clip of 4 x 5
                // frames, pixel (t 1, y 2, x 3) starts at ((1 * 4 + 2) * 5 + 3) * 3 = 99.
                double* v = &rgb[((size_t(t) * height + y) * width + x) * 3];
                // Integer division sets the square: in 16 x 20 frames it covers rows 4 to 7 and
                // columns 2 + t to 6 + t. A clip one row high has none, since height / 4 and
                // height / 2 are both 0, and one column wide is all light.
                const bool square = y >= height / 4 && y < height / 2 && x >= 2 + t && x < 2 + t + width / 4;
                const double grey = x < width / 2 ? 0.2 : 0.8;
                v[0] = square ? 0.9 : grey;
                v[1] = square ? 0.1 : grey;
                v[2] = square ? 0.1 : grey * 0.9;
            }
    return rgb;
}

// Gives back the message of the VideoError, so that a test can compare the exact wording. An
// exception of an unrelated type is not caught here and fails the calling test.
std::string videoError(const VideoView& v, const Parameters& p = Parameters())
{
    try {
        segmentVideo(v, p);
    } catch (const VideoError& e) {
        return e.what();
    }
    // Returned as text, so a call that refuses nothing shows up as a mismatch against the expected
    // message.
    return "(no VideoError)";
}

TEST(SegmentVideo, RefusesFramesThatCannotBeSegmented)
{
    std::vector<double> rgb = clip(3, 4, 5);
    const VideoView good = framesHeightWidthChannels(rgb.data(), SampleType::float64, 3, 4, 5);
    // Each case starts again from the good view, so that one dimension is wrong at a time and the
    // message can be pinned to it.
    VideoView v = good;
    v.frames = 0;
    EXPECT_EQ(videoError(v), "the video has no frames");
    v = good;
    v.height = 0;
    EXPECT_EQ(videoError(v), "the frames are empty (0 x 5 pixels): each needs at least one row and one column");
    v = good;
    v.width = 0;
    EXPECT_EQ(videoError(v), "the frames are empty (4 x 0 pixels): each needs at least one row and one column");

    struct Case {
        size_t sample;
        double value;
        const char* message;
    };
    // Sample 99, the red of the pixel at t 1, y 2, x 3 counted from 0. The messages count from 1,
    // hence frame 2, row 3, column 4; the case adds 1 to spoil the green instead, as a bad sample
    // in any channel is reported by its pixel.
    const size_t frame2row3column4 = ((size_t(1) * 4 + 2) * 5 + 3) * 3;
    // The cases spoil a sample in the middle, the very first and the very last (179 of 0 to 179),
    // so a check that stops short at either end is caught.
    const Case cases[] = {
        {frame2row3column4 + 1, std::numeric_limits<double>::quiet_NaN(),
         "the video has a NaN colour at frame 2 of 3, row 3 of 4, column 4 of 5"},
        {0, 1.5, "the video's floating-point colours must lie in [0, 1], not 1.5 at frame 1 of 3, row 1 of 4, "
                 "column 1 of 5"},
        {rgb.size() - 1, -0.25, "the video's floating-point colours must lie in [0, 1], not -0.25 at frame 3 of "
                                "3, row 4 of 4, column 5 of 5"},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case: a bad sample left over from an earlier one could be reported
        // in place of this one.
        std::vector<double> bad = rgb;
        bad[c.sample] = c.value;
        EXPECT_EQ(videoError(framesHeightWidthChannels(bad.data(), SampleType::float64, 3, 4, 5)), c.message);
        // 1.5 and -0.25 are exact in single precision and NaN stays NaN, so the float32 clip must
        // give the same message to the letter.
        std::vector<float> single(bad.begin(), bad.end());
        EXPECT_EQ(videoError(framesHeightWidthChannels(single.data(), SampleType::float32, 3, 4, 5)), c.message);
    }
}

// Both the parameters and the frames are wrong here, and the complaint must be about the
// parameters: the order of the checks is what is tested.
TEST(SegmentVideo, RefusesParametersBeforeTheFrames)
{
    std::vector<double> rgb = clip(3, 4, 5);
    rgb[0] = std::numeric_limits<double>::quiet_NaN();
    Parameters p;
    p.histogram.bins = 1;
    try {
        segmentVideo(framesHeightWidthChannels(rgb.data(), SampleType::float64, 3, 4, 5), p);
        ADD_FAILURE() << "no error";
    } catch (const ParameterError& e) {
        EXPECT_EQ(std::string(e.what()), "bins must lie in [2, 64], not 1");
    }
}

TEST(SegmentVideoToFile, RefusesFramesThatDoNotComeAsPlanned)
{
    std::vector<double> rgb = clip(6, 4, 5);
    // The process id in the name keeps test processes that run at the same time from sharing a
    // file.
    const std::string path = ::testing::TempDir() + "refused_" + std::to_string(::getpid()) + ".h5";
    Parameters p;
    // Six frames in windows of 4 overlapping by 2 are planned as frames 0 to 3 and 2 to 5, so the
    // first read asks for four frames.
    p.run.window = 4;
    p.run.overlap = 2;
    // The reader gives one frame too few.
    const auto shortRead = [&](int32_t first, int32_t last) {
        // A reader is given its first and last frame counted from 0, both included. Leaving out
        // the + 1 turns the request for 0 to 3 into 3 frames.
        return framesHeightWidthChannels(rgb.data() + size_t(first) * 4 * 5 * 3, SampleType::float64, last - first,
                                         4, 5);
    };
    try {
        segmentVideoToFile(shortRead, 6, 4, 5, p, path);
        ADD_FAILURE() << "no error";
    } catch (const VideoError& e) {
        // The message counts frames from 1, so the request for 0 to 3 reads as frames 1 to 4.
        EXPECT_STREQ(e.what(), "frames 1 to 4 came as 3 frames of 4 x 5, not 4 frames of 4 x 5");
    }
    // A NaN in the second pixel of the first frame, so it lies in the first window read. The
    // lambdas hold rgb by reference and see the change.
    rgb[3] = std::numeric_limits<double>::quiet_NaN();
    const auto read = [&](int32_t first, int32_t last) {
        return framesHeightWidthChannels(rgb.data() + size_t(first) * 4 * 5 * 3, SampleType::float64,
                                         last - first + 1, 4, 5);
    };
    EXPECT_THROW(segmentVideoToFile(read, 6, 4, 5, p, path), VideoError);
    EXPECT_THROW(segmentVideoToFile(read, 0, 4, 5, p, path), VideoError);
    // The NaN is still in the clip, so this also checks that parameters are refused ahead of the
    // frames when writing to a file.
    p.histogram.bins = 99;
    EXPECT_THROW(segmentVideoToFile(read, 6, 4, 5, p, path), ParameterError);
    // Opening for reading does not create a file, so a stream that is not good means that none of
    // the refused calls above left one at this path.
    std::ifstream left(path);
    EXPECT_FALSE(left.good()) << "nothing is written";
}

// ---- end to end: these wait for the stages -----------------------------

// Every level maps each supervoxel to the id of one of its supervoxels;
// labels number the regions 1 to count.
void expectWellFormed(const Hierarchy& h, const Shape& shape)
{
    // An ASSERT that fails in this helper returns from the helper alone; the calling test goes on
    // with the failure recorded.
    EXPECT_EQ(h.shape.frames, shape.frames);
    EXPECT_EQ(h.shape.height, shape.height);
    EXPECT_EQ(h.shape.width, shape.width);
    // ASSERT rather than EXPECT where later lines index or dereference what is checked, so that a
    // wrong size ends the check instead of reading out of bounds.
    ASSERT_EQ(h.supervoxels.size(), shape.voxels());
    ASSERT_FALSE(h.levels.empty());
    for (size_t k = 0; k < h.levels.size(); ++k) {
        const Level& level = h.levels[k];
        ASSERT_EQ(level.regionOf.size(), h.supervoxelCount) << k;
        // A region id is the number of a supervoxel, so ids lie in 1 to supervoxelCount but may
        // have gaps: regionOf {1, 3, 3} has count 2 with ids 1 and 3.
        std::set<uint32_t> ids(level.regionOf.begin(), level.regionOf.end());
        EXPECT_EQ(ids.size(), level.count) << k;
        EXPECT_GE(*ids.begin(), 1u);
        EXPECT_LE(*ids.rbegin(), h.supervoxelCount);
        // Labels are given per voxel and renumbered without the gaps of the ids, so the largest
        // label equals the number of distinct ones.
        const std::vector<uint32_t> labels = h.labels(k);
        ASSERT_EQ(labels.size(), shape.voxels());
        const std::set<uint32_t> used(labels.begin(), labels.end());
        EXPECT_EQ(used.size(), level.count) << k;
        EXPECT_EQ(*used.rbegin(), level.count) << k;
        // Levels go from fine to coarse: a later one may keep the number of regions but not raise
        // it.
        if (k > 0) {
            EXPECT_LE(level.count, h.levels[k - 1].count) << k;
        }
    }
}

TEST(SegmentVideo, SegmentsAClipAndReportsOnTheCallingThread)
{
    const Shape shape{6, 16, 20};
    std::vector<double> rgb = clip(shape.frames, shape.height, shape.width);
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<double> shares;
    bool elsewhere = false;
    const Progress progress = [&](const std::string&, double done, const std::string& text) {
        shares.push_back(done);
        // The flag stays set once a call comes from another thread or without a text, so one check
        // after the run covers all the calls.
        elsewhere = elsewhere || std::this_thread::get_id() != caller || text.empty();
    };
    const Hierarchy h = segmentVideo(
        framesHeightWidthChannels(rgb.data(), SampleType::float64, shape.frames, shape.height, shape.width),
        Parameters(), progress);
    expectWellFormed(h, shape);
    // At the finest level each supervoxel is its own region. Supervoxels are numbered from 1 but
    // indexed from 0, hence s + 1.
    for (uint32_t s = 0; s < h.supervoxelCount; ++s) EXPECT_EQ(h.levels[0].regionOf[s], s + 1);
    std::vector<std::string> stages;
    for (const StageTime& t : h.times) {
        stages.push_back(t.stage);
        EXPECT_GE(t.seconds, 0);
    }
    // Compared as a whole, so a missing, repeated or reordered stage fails.
    EXPECT_EQ(stages, (std::vector<std::string>{"features", "supervoxels", "region graph", "levels"}));
    EXPECT_FALSE(elsewhere);
    // back() on an empty vector is undefined, so the test stops here if no progress came.
    ASSERT_FALSE(shares.empty());
    // The share done may stand still between two calls but must not fall, and must end at exactly
    // 1.
    for (size_t k = 1; k < shares.size(); ++k) EXPECT_GE(shares[k], shares[k - 1]);
    EXPECT_EQ(shares.back(), 1.0);
}

TEST(SegmentVideo, TakesOneFrameAndOnePixelFramesAndAnyLayout)
{
    // One frame, one pixel over time, a single voxel, one row and one column: shapes where some or
    // all neighbours in space or time do not exist.
    for (const Shape shape : {Shape{1, 12, 14}, Shape{5, 1, 1}, Shape{1, 1, 1}, Shape{4, 1, 9}, Shape{4, 9, 1}}) {
        std::vector<double> rgb = clip(shape.frames, shape.height, shape.width);
        expectWellFormed(segmentVideo(framesHeightWidthChannels(rgb.data(), SampleType::float64, shape.frames,
                                                                shape.height, shape.width),
                                      Parameters()),
                         shape);
    }
    // The same frames as 8-bit samples, and as Octave lays them out.
    const Shape shape{4, 10, 12};
    std::vector<double> rgb = clip(shape.frames, shape.height, shape.width);
    std::vector<uint8_t> bytes(rgb.size());
    // Rounds to the nearest step: 0.72 * 255 = 183.6 becomes 184, where a plain cast would cut it
    // to 183.
    for (size_t k = 0; k < rgb.size(); ++k) bytes[k] = uint8_t(std::lround(rgb[k] * 255));
    std::vector<uint8_t> columnMajor(rgb.size());
    // Column-major order: the row runs fastest, then column, channel and frame. With 10 x 12
    // frames the green of the first pixel moves from index 1 to (1 * 12 + 0) * 10 = 120.
    for (int32_t t = 0; t < shape.frames; ++t)
        for (int32_t y = 0; y < shape.height; ++y)
            for (int32_t x = 0; x < shape.width; ++x)
                for (int32_t c = 0; c < 3; ++c)
                    columnMajor[((size_t(t) * 3 + c) * shape.width + x) * shape.height + y] =
                        bytes[((size_t(t) * shape.height + y) * shape.width + x) * 3 + c];
    const Hierarchy a = segmentVideo(
        framesHeightWidthChannels(bytes.data(), SampleType::uint8, shape.frames, shape.height, shape.width),
        Parameters());
    // The sizes are passed in the order of this layout, height and width first and frames last.
    // Both runs read the same bytes, so the labels must match exactly.
    const Hierarchy b = segmentVideo(
        heightWidthChannelsFrames(columnMajor.data(), SampleType::uint8, shape.height, shape.width, shape.frames),
        Parameters());
    ASSERT_EQ(a.levels.size(), b.levels.size());
    for (size_t k = 0; k < a.levels.size(); ++k) EXPECT_EQ(a.labels(k), b.labels(k)) << k;
}

TEST(SegmentVideo, LabelsDoNotDependOnTheThreadCount)
{
    const Shape shape{5, 14, 18};
    std::vector<double> rgb = clip(shape.frames, shape.height, shape.width);
    const VideoView v =
        framesHeightWidthChannels(rgb.data(), SampleType::float64, shape.frames, shape.height, shape.width);
    Parameters one, many;
    one.run.threads = 1;
    many.run.threads = 7;
    // The two runs differ in the thread count alone, so equality is exact, down to how supervoxels
    // are numbered.
    const Hierarchy a = segmentVideo(v, one), b = segmentVideo(v, many);
    ASSERT_EQ(a.levels.size(), b.levels.size());
    EXPECT_EQ(a.supervoxels, b.supervoxels);
    for (size_t k = 0; k < a.levels.size(); ++k) EXPECT_EQ(a.levels[k].regionOf, b.levels[k].regionOf) << k;
}

TEST(SegmentVideo, WindowsCoverTheVideoAndReportTheOverlapUsed)
{
    const Shape shape{14, 16, 20};
    std::vector<double> rgb = clip(shape.frames, shape.height, shape.width);
    const VideoView v =
        framesHeightWidthChannels(rgb.data(), SampleType::float64, shape.frames, shape.height, shape.width);
    Parameters p;
    // Windows of 6 overlapping by 2 start every 4 frames: 0 to 5, 4 to 9 and 8 to 13 cover the 14
    // frames in 3 windows.
    p.run.window = 6;
    p.run.overlap = 2;
    std::vector<std::string> lines;
    const Progress progress = [&](const std::string&, double, const std::string& text) { lines.push_back(text); };
    const Hierarchy h = segmentVideo(v, p, progress);
    expectWellFormed(h, shape);
    EXPECT_EQ(h.parameters.run.overlap, 2);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "3 windows of 6 frames overlapping by 2");
    // The still halves last through the whole clip: at the coarsest level
    // some region holds a voxel in the first frame and in the last.
    const std::vector<uint32_t> ids = h.ids(h.levels.size() - 1);
    // ids holds one value per voxel in frame order, so the first and the last shape.pixels() = 320
    // values are the first and the last frame. These two frames share no window, so an id found in
    // both was carried across the cuts.
    const std::set<uint32_t> first(ids.begin(), ids.begin() + ptrdiff_t(shape.pixels()));
    const std::set<uint32_t> last(ids.end() - ptrdiff_t(shape.pixels()), ids.end());
    bool lasting = false;
    for (uint32_t id : first) lasting = lasting || last.count(id);
    EXPECT_TRUE(lasting);

    // Clamped to 5, the overlap leaves a step of one frame: windows start at frames 0 to 8, which
    // makes 9. The result's parameters report the 5 used, not the 9 asked for.
    p.run.overlap = 9;
    // The callback keeps adding to the same vector, so without this front() would still be the
    // line of the first run.
    lines.clear();
    EXPECT_EQ(segmentVideo(v, p, progress).parameters.run.overlap, 5);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "9 windows of 6 frames overlapping by 5 (overlap 9 clamped to 5: at most window - 1)");
}

TEST(SegmentVideoToFile, WritesWhatSegmentVideoGivesReadingOneWindowAtATime)
{
    const Shape shape{14, 16, 20};
    std::vector<double> rgb = clip(shape.frames, shape.height, shape.width);
    const VideoView v =
        framesHeightWidthChannels(rgb.data(), SampleType::float64, shape.frames, shape.height, shape.width);
    Parameters p;
    // A window of 0 means the whole video in one window, here frames 0 to 13.
    for (const int32_t window : {0, 6}) {
        p.run.window = window;
        p.run.overlap = 2;
        const Hierarchy want = segmentVideo(v, p);
        std::vector<std::pair<int32_t, int32_t>> reads;
        const auto read = [&](int32_t first, int32_t last) {
            // Records each request, so that the order and extent of the reads can be compared with
            // the plan as well as the result.
            reads.emplace_back(first, last);
            return framesHeightWidthChannels(rgb.data() + size_t(first) * shape.pixels() * 3, SampleType::float64,
                                             last - first + 1, shape.height, shape.width);
        };
        const std::string path = ::testing::TempDir() + "to_file_" + std::to_string(::getpid()) + ".h5";
        segmentVideoToFile(read, shape.frames, shape.height, shape.width, p, path);
        const Hierarchy got = loadHierarchy(path);
        // Removed before the checks, so that a failing ASSERT does not leave the file behind.
        std::remove(path.c_str());
        const std::vector<std::pair<int32_t, int32_t>> planned =
            window ? std::vector<std::pair<int32_t, int32_t>>{{0, 5}, {4, 9}, {8, 13}}
                   : std::vector<std::pair<int32_t, int32_t>>{{0, 13}};
        // Equality of the whole list means each window is read once, in order; the overlap frames
        // 4, 5, 8 and 9 are asked for twice because two windows hold them.
        EXPECT_EQ(reads, planned) << window;
        EXPECT_EQ(got.supervoxels, want.supervoxels) << window;
        ASSERT_EQ(got.levels.size(), want.levels.size()) << window;
        for (size_t k = 0; k < want.levels.size(); ++k) {
            EXPECT_EQ(got.levels[k].regionOf, want.levels[k].regionOf) << window << " " << k;
            EXPECT_EQ(got.levels[k].count, want.levels[k].count) << window << " " << k;
        }
    }
}

}  // namespace
}  // namespace regionfuse::segmentation
