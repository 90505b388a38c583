// The voxel stages, features and supervoxels, on small clips whose answers
// are known.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numeric>
#include <random>
#include <set>
#include <vector>

#include "segmentation/features.hpp"
#include "segmentation/supervoxels.hpp"

namespace regionfuse::segmentation {
namespace {

// A (frames, height, width, 3) clip of doubles in [0, 1], as NumPy holds one.
struct Clip {
    // Owns its samples and hands out views of them. Sample order is channel fastest, then column,
    // row and frame, which at() and view() both rely on.
    int32_t frames, height, width;
    std::vector<double> rgb;

    // Starts all black; the size is worked out in size_t because t is cast first.
    Clip(int32_t t, int32_t h, int32_t w) : frames(t), height(h), width(w), rgb(size_t(t) * h * w * 3, 0.0) {}
    double& at(int32_t t, int32_t y, int32_t x, int c) { return rgb[((size_t(t) * height + y) * width + x) * 3 + c]; }
    // Visits the voxels in a fixed order, frame by frame and row by row, which makes random draws
    // inside colourOf repeatable. The pointer leads to three adjacent samples that still hold the
    // old colour, so a painter may build on what is there.
    void paint(const std::function<void(int32_t t, int32_t y, int32_t x, double* colour)>& colourOf)
    {
        for (int32_t t = 0; t < frames; ++t)
            for (int32_t y = 0; y < height; ++y)
                for (int32_t x = 0; x < width; ++x) colourOf(t, y, x, &at(t, y, x, 0));
    }
    // Passes a pointer to the clip's own samples, so the clip has to outlive the use of the view.
    // Calling it on a temporary works inside one full expression, as the temporary lives until
    // that expression ends.
    VideoView view() const
    {
        return framesHeightWidthChannels(rgb.data(), SampleType::float64, frames, height, width);
    }
};

Clip uniformClip(int32_t t, int32_t h, int32_t w, double r, double g, double b)
{
    Clip clip(t, h, w);
    clip.paint([&](int32_t, int32_t, int32_t, double* c) { c[0] = r, c[1] = g, c[2] = b; });
    return clip;
}

// A smooth pattern that moves (u, v) pixels a frame.
Clip movingPattern(int32_t t, int32_t h, int32_t w, double u, double v)
{
    Clip clip(t, h, w);
    clip.paint([&](int32_t f, int32_t y, int32_t x, double* c) {
        // Looks back to where the point was in frame 0: with u = 2, pixel 12 of frame 1 shows what
        // pixel 10 showed in frame 0, so the pattern moves right for positive u and down for
        // positive v.
        const double X = x - u * f, Y = y - v * f;
        // Waves in three different directions, since stripes in a single direction would not show
        // motion along themselves. The amplitudes add up to 0.45, so grey stays within 0.05 to
        // 0.95 and needs no clamping.
        const double grey = 0.5 + 0.2 * std::sin(0.31 * X + 0.11 * Y) + 0.15 * std::sin(0.37 * Y - 0.13 * X) +
                            0.1 * std::cos(0.23 * (X + Y));
        c[0] = grey, c[1] = 0.9 * grey, c[2] = 0.8 * grey;
    });
    return clip;
}

Parameters defaults() { return Parameters{}; }

struct LabCase {
    const char* name;
    double r, g, b;
    double L, A, B;
};

// The dark grey tests the straight parts of both curves near black: 0.02 / 12.92 = 0.00155 in
// linear light, and 903.3 times that gives L* 1.40. The mid grey tests the curved parts.
TEST(Features, LabOfKnownColours)
{
    // D65 values of the sRGB primaries and greys, to 0.01.
    const LabCase cases[] = {
        {"white", 1, 1, 1, 100, 0, 0},           {"black", 0, 0, 0, 0, 0, 0},
        {"red", 1, 0, 0, 53.24, 80.09, 67.20},   {"green", 0, 1, 0, 87.73, -86.18, 83.18},
        {"blue", 0, 0, 1, 32.30, 79.19, -107.86}, {"mid grey", 0.5, 0.5, 0.5, 53.39, 0, 0},
        {"dark grey", 0.02, 0.02, 0.02, 1.40, 0, 0},
    };
    for (const LabCase& c : cases) {
        SCOPED_TRACE(c.name);
        // One frame of 3 x 4 pixels gives the 12 voxels of the loop below.
        const Clip clip = uniformClip(1, 3, 4, c.r, c.g, c.b);
        const Features f = computeFeatures(clip.view(), defaults(), 1);
        for (size_t v = 0; v < 12; ++v) {
            EXPECT_NEAR(f.colour.plane(0)[v], c.L, 0.01);
            EXPECT_NEAR(f.colour.plane(1)[v], c.A, 0.01);
            EXPECT_NEAR(f.colour.plane(2)[v], c.B, 0.01);
            // A uniform frame blurs to itself; the voxel stage reads Lab / 100.
            EXPECT_NEAR(f.voxelColour.plane(0)[v], c.L / 100, 1e-4);
            EXPECT_NEAR(f.voxelColour.plane(1)[v], c.A / 100, 1e-4);
            EXPECT_NEAR(f.voxelColour.plane(2)[v], c.B / 100, 1e-4);
        }
    }
}

TEST(Features, PlanesFollowTheFlowWeight)
{
    const Clip clip = movingPattern(3, 40, 40, 1, 0);
    Parameters p = defaults();
    // A weight other than 0 or 1 shows that the flow is really scaled, not just copied or left
    // out.
    p.voxel.flowWeight = 0.5;
    const Features f = computeFeatures(clip.view(), p, 2);
    // Three colour planes and two of flow. The loop reads planes 3 and 4, so the test must stop
    // here if they do not exist.
    ASSERT_EQ(f.voxelColour.channels, 5);
    EXPECT_EQ(f.flow.channels, 2);
    EXPECT_EQ(f.colour.channels, 3);
    EXPECT_EQ(f.texture.channels, 3);
    for (size_t v = 0; v < f.flow.shape.voxels(); ++v) {
        // The product is formed in double and then narrowed to float; the comparison allows for a
        // few units in the last place.
        EXPECT_FLOAT_EQ(f.voxelColour.plane(3)[v], float(0.5 * f.flow.plane(0)[v]));
        EXPECT_FLOAT_EQ(f.voxelColour.plane(4)[v], float(0.5 * f.flow.plane(1)[v]));
    }
    // With no weight the two flow planes are dropped altogether rather than filled with zeros.
    p.voxel.flowWeight = 0;
    EXPECT_EQ(computeFeatures(clip.view(), p, 2).voxelColour.channels, 3);
}

TEST(Features, FlowOfKnownMotion)
{
    struct Case {
        double u, v;
    };
    // Whole and fractional steps, both signs, and a motion along one axis alone, which must leave
    // the other component near 0.
    for (Case c : {Case{2, -1}, Case{-1.5, 0.5}, Case{0, 3}}) {
        SCOPED_TRACE(testing::Message() << "motion " << c.u << ", " << c.v);
        const Clip clip = movingPattern(3, 96, 96, c.u, c.v);
        const Features f = computeFeatures(clip.view(), defaults(), 1);
        // Every frame, the last one included (its flow comes from the one
        // before, negated), moves the same way; inside a margin of the edges.
        for (int32_t t = 0; t < 3; ++t) {
            // The check is on the mean over the inner 64 x 64 pixels, so single pixels may be
            // further off. n is a double to keep the division in floating point.
            double u = 0, v = 0, n = 0;
            for (int32_t y = 16; y < 80; ++y)
                for (int32_t x = 16; x < 80; ++x) {
                    const size_t k = f.flow.shape.index(t, y, x);
                    u += f.flow.plane(0)[k];
                    v += f.flow.plane(1)[k];
                    ++n;
                }
            // A tenth of a pixel and a tenth of the motion.
            EXPECT_NEAR(u / n, c.u, 0.1 + 0.1 * std::abs(c.u)) << "frame " << t;
            EXPECT_NEAR(v / n, c.v, 0.1 + 0.1 * std::abs(c.v)) << "frame " << t;
        }
    }
}

TEST(Features, NoMotionInAStillClip)
{
    const Clip clip = movingPattern(3, 48, 48, 0, 0);
    const Features f = computeFeatures(clip.view(), defaults(), 1);
    // Tested voxel by voxel and without a margin, unlike the moving clips: with nothing moving,
    // the edges must stay still too.
    for (float value : f.flow.values) EXPECT_NEAR(value, 0, 0.05);
}

TEST(Features, TextureGradientOfARamp)
{
    // Brighter to the right: the L* gradient points along +x, and the ramp
    // is steep enough for the flow to count in full.
    Clip clip(1, 12, 40);
    // Runs from 0.1 to 0.1 + 0.02 * 39 = 0.88, so no column leaves [0, 1] and flattens the ramp.
    clip.paint([](int32_t, int32_t, int32_t x, double* c) { c[0] = c[1] = c[2] = 0.1 + 0.02 * x; });
    const Features f = computeFeatures(clip.view(), defaults(), 1);
    // Rows are tested up to the edge, since the clip does not vary along them, but columns keep a
    // margin of 8 on each side, where the ramp ends.
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 8; x < 32; ++x) {
            const size_t k = f.texture.shape.index(0, y, x);
            // Plane 0 is the gradient along x, plane 1 the one along y, and plane 2 how far the
            // flow is to be trusted, from 0 for none to 1 in full.
            EXPECT_GT(f.texture.plane(0)[k], 1.0f);
            EXPECT_NEAR(f.texture.plane(1)[k], 0, 1e-4);
            EXPECT_FLOAT_EQ(f.texture.plane(2)[k], 1.0f);
        }
    // A flat frame has no gradient and no trust in its flow.
    const Features flat = computeFeatures(uniformClip(1, 12, 40, 0.3, 0.4, 0.5).view(), defaults(), 1);
    // Exactly zero, not nearly: rounding must not leave a trace of a gradient in a flat frame.
    for (float value : flat.texture.values) EXPECT_EQ(value, 0.0f);
}

// Shapes at the edge of what has motion: one pixel, one row, one column,
// one frame, frames smaller than a flow patch.
TEST(VoxelStages, DegenerateShapes)
{
    struct Case {
        int32_t frames, height, width;
    };
    for (Case c : {Case{1, 1, 1}, Case{4, 1, 1}, Case{3, 1, 9}, Case{3, 9, 1}, Case{1, 6, 7}, Case{2, 2, 2},
                   Case{3, 5, 7}, Case{2, 40, 3}}) {
        SCOPED_TRACE(testing::Message() << c.frames << " x " << c.height << " x " << c.width);
        // The pattern is given a motion even where the shape leaves nothing to measure it by, so
        // the zeros expected below do not come from a still clip.
        Clip clip = movingPattern(c.frames, c.height, c.width, 1, 1);
        const Features f = computeFeatures(clip.view(), defaults(), 2);
        const Shape s = f.flow.shape;
        ASSERT_EQ(s.voxels(), size_t(c.frames) * c.height * c.width);
        for (float value : f.flow.values) {
            ASSERT_TRUE(std::isfinite(value));
            // With a single row, column or frame the flow must be exactly 0 in both components,
            // even along the side that is longer, as in the 1 x 9 frames.
            if (c.height < 2 || c.width < 2 || c.frames < 2) {
                ASSERT_EQ(value, 0.0f);
            }
        }
        for (float value : f.texture.values) ASSERT_TRUE(std::isfinite(value));
        const Supervoxels sv = computeSupervoxels(f, defaults(), 2);
        ASSERT_EQ(sv.labels.size(), s.voxels());
        ASSERT_GE(sv.count, 1u);
        ASSERT_EQ(sv.extents.size(), sv.count);
        // As many distinct labels as count, the smallest 1 and the largest count: together these
        // mean the numbers 1 to count are all in use, without gaps.
        std::set<uint32_t> seen(sv.labels.begin(), sv.labels.end());
        EXPECT_EQ(seen.size(), sv.count);
        EXPECT_EQ(*seen.begin(), 1u);
        EXPECT_EQ(*seen.rbegin(), sv.count);
        // The sizes must add up to the whole clip, for instance 3 * 5 * 7 = 105, so no voxel is
        // lost or counted twice when regions are merged.
        double size = 0;
        for (const Extent& e : sv.extents) size += e.size;
        EXPECT_EQ(size, double(s.voxels()));
    }
}

TEST(Supervoxels, OneVoxel)
{
    const Features f = computeFeatures(uniformClip(1, 1, 1, 0.2, 0.7, 0.4).view(), defaults(), 1);
    const Supervoxels s = computeSupervoxels(f, defaults(), 1);
    ASSERT_EQ(s.count, 1u);
    EXPECT_EQ(s.labels, std::vector<uint32_t>{1});
    // Extents count frames, rows and columns from 1 and include both ends, so a single voxel has 1
    // for each bound.
    const Extent& e = s.extents[0];
    EXPECT_EQ(e.size, 1);
    EXPECT_EQ(e.timeMin, 1);
    EXPECT_EQ(e.timeMax, 1);
    EXPECT_EQ(e.rowMin, 1);
    EXPECT_EQ(e.rowMax, 1);
    EXPECT_EQ(e.columnMin, 1);
    EXPECT_EQ(e.columnMax, 1);
}

// Left half red, right half blue.
Clip twoColours(int32_t frames, int32_t height, int32_t width)
{
    Clip clip(frames, height, width);
    clip.paint([&](int32_t, int32_t, int32_t x, double* c) {
        const bool left = x < width / 2;
        c[0] = left ? 0.8 : 0.2, c[1] = left ? 0.2 : 0.3, c[2] = left ? 0.1 : 0.9;
    });
    return clip;
}

TEST(Supervoxels, TwoColoursGiveTwoSupervoxels)
{
    struct Case {
        int32_t frames;
    };
    // The longer clip must still give two: a supervoxel runs on through the frames instead of
    // starting anew in each.
    for (Case c : {Case{1}, Case{5}}) {
        SCOPED_TRACE(testing::Message() << c.frames << " frames");
        const Clip clip = twoColours(c.frames, 12, 16);
        const Features f = computeFeatures(clip.view(), defaults(), 1);
        const Supervoxels s = computeSupervoxels(f, defaults(), 1);
        ASSERT_EQ(s.count, 2u);
        const Shape& shape = s.shape;
        // Which half gets which number is not fixed by the test; the labels are read from the
        // first and the last column instead.
        const uint32_t left = s.labels[0], right = s.labels[shape.index(0, 0, 15)];
        EXPECT_NE(left, right);
        for (int32_t t = 0; t < c.frames; ++t)
            for (int32_t y = 0; y < 12; ++y)
                for (int32_t x = 0; x < 16; ++x)
                    ASSERT_EQ(s.labels[shape.index(t, y, x)], x < 8 ? left : right) << t << " " << y << " " << x;
        // Labels start at 1 and extents at index 0, hence left - 1. The left half holds 12 * 8 =
        // 96 voxels a frame, 480 over five frames, and its last column, x = 7, is reported as 8.
        const Extent& e = s.extents[left - 1];
        EXPECT_EQ(e.size, 12.0 * 8 * c.frames);
        EXPECT_EQ(e.timeMin, 1);
        EXPECT_EQ(e.timeMax, c.frames);
        EXPECT_EQ(e.rowMin, 1);
        EXPECT_EQ(e.rowMax, 12);
        EXPECT_EQ(e.columnMin, 1);
        EXPECT_EQ(e.columnMax, 8);
    }
}

TEST(Supervoxels, MinSizeAbsorbsASmallRegion)
{
    // A 4 x 4 dark square on a light ground in every frame: 16 pixels a
    // frame, wide and long enough for every other minimum.
    Clip clip(4, 24, 24);
    clip.paint([](int32_t, int32_t y, int32_t x, double* c) {
        const bool square = y >= 10 && y < 14 && x >= 10 && x < 14;
        c[0] = c[1] = c[2] = square ? 0.1 : 0.9;
    });
    struct Case {
        double minSize;
        uint32_t count;
    };
    // The minimum is met at 16 and missed at 17, so a region of exactly the minimum is kept. It is
    // measured per frame: the square has 64 voxels over the four frames, yet 17 is enough to
    // absorb it.
    for (Case c : {Case{10, 2}, Case{16, 2}, Case{17, 1}, Case{100, 1}}) {
        SCOPED_TRACE(testing::Message() << "min_size " << c.minSize);
        Parameters p = defaults();
        // Blurring would soften the square's edge and could shift how many pixels count as dark;
        // without it the area stays at exactly 16.
        p.voxel.smoothing = 0;
        p.voxel.minSize = c.minSize;
        const Supervoxels s = computeSupervoxels(computeFeatures(clip.view(), p, 1), p, 1);
        EXPECT_EQ(s.count, c.count);
    }
}

// Noise and motion, so that the walks meet many near-equal weights.
Clip noisyClip(int32_t frames, int32_t height, int32_t width)
{
    // A fixed seed, so the clip is the same at each call and the runs compared within a test see
    // the same noise.
    std::mt19937 random(12);
    std::uniform_real_distribution<double> noise(-0.08, 0.08);
    Clip clip = movingPattern(frames, height, width, 1.3, -0.4);
    clip.paint([&](int32_t t, int32_t y, int32_t x, double* c) {
        // A square of 15 x 15 pixels that moves 2 a frame over ground moving 1.3: in the first
        // frame of a 48-row clip it covers rows 17 to 31 and columns 3 to 17.
        const bool square = std::abs(y - height / 2) < 8 && std::abs(x - 10 - 2 * t) < 8;
        // Outside the square c[k] still holds the moving pattern, to which the noise is added. The
        // pattern spans 0.04 to 0.95, so noise of 0.08 can leave [0, 1] on both sides and the
        // clamp is needed.
        for (int k = 0; k < 3; ++k) c[k] = std::clamp((square ? 0.9 - 0.3 * k : c[k]) + noise(random), 0.0, 1.0);
    });
    return clip;
}

TEST(VoxelStages, ThreadCountDoesNotChangeTheResults)
{
    const Clip clip = noisyClip(7, 48, 64);
    const Features one = computeFeatures(clip.view(), defaults(), 1);
    const Supervoxels oneLabels = computeSupervoxels(one, defaults(), 1);
    // Guards the test itself: with very few supervoxels the labels could agree without the threads
    // having had anything to disagree on.
    ASSERT_GT(oneLabels.count, 3u);
    for (int threads : {2, 4, 0}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        const Features f = computeFeatures(clip.view(), defaults(), threads);
        // Floats are compared exactly, so the stages may not let the order of their sums depend on
        // how the work is split.
        EXPECT_EQ(f.voxelColour.values, one.voxelColour.values);
        EXPECT_EQ(f.flow.values, one.flow.values);
        EXPECT_EQ(f.colour.values, one.colour.values);
        EXPECT_EQ(f.texture.values, one.texture.values);
        // Built from the features of the same thread count, so the two stages are also tested as
        // they run together.
        const Supervoxels s = computeSupervoxels(f, defaults(), threads);
        EXPECT_EQ(s.count, oneLabels.count);
        EXPECT_EQ(s.labels, oneLabels.labels);
    }
}

TEST(VoxelStages, SampleTypesAndLayoutsAgree)
{
    // The same clip as 8-bit samples and as doubles, and column-major as
    // Octave holds it.
    const int32_t T = 3, H = 20, W = 24;
    Clip clip = noisyClip(T, H, W);
    std::vector<uint8_t> bytes(clip.rgb.size());
    for (size_t k = 0; k < bytes.size(); ++k) {
        bytes[k] = uint8_t(std::lround(clip.rgb[k] * 255));
        // Writes the rounded value back, so that doubles and bytes hold the same colours: 0.5
        // becomes 128, and then 128 / 255 = 0.50196. Without this the rounding alone would make
        // the features differ.
        clip.rgb[k] = bytes[k] / 255.0;
    }
    std::vector<double> columnMajor(clip.rgb.size());
    // Row fastest, then column, channel and frame: with 20 x 24 frames the green of the first
    // pixel goes to (1 * 24 + 0) * 20 = 480.
    for (int32_t t = 0; t < T; ++t)
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x)
                for (int c = 0; c < 3; ++c)
                    columnMajor[((size_t(t) * 3 + c) * W + x) * H + y] = clip.at(t, y, x, c);
    const Features doubles = computeFeatures(clip.view(), defaults(), 1);
    const Features eightBit =
        computeFeatures(framesHeightWidthChannels(bytes.data(), SampleType::uint8, T, H, W), defaults(), 1);
    const Features octave =
        computeFeatures(heightWidthChannelsFrames(columnMajor.data(), SampleType::float64, H, W, T), defaults(), 1);
    // Exact equality: neither the sample type nor the layout may leave a trace in the features,
    // not even in the last bit.
    EXPECT_EQ(eightBit.voxelColour.values, doubles.voxelColour.values);
    EXPECT_EQ(octave.voxelColour.values, doubles.voxelColour.values);
    EXPECT_EQ(octave.flow.values, doubles.flow.values);
}

}  // namespace
}  // namespace regionfuse::segmentation
