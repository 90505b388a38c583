#include "segmentation/segment_video.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "segmentation/features.hpp"
#include "segmentation/levels.hpp"
#include "segmentation/region_histograms.hpp"
#include "segmentation/supervoxels.hpp"
#include "segmentation/windows.hpp"

namespace regionfuse::segmentation {

namespace {

// Shares of a window's run at the end of each stage, after the Octave
// profile (the supervoxels take most of it): they only pace the progress.
constexpr double kFeaturesEnd = 0.25;
constexpr double kSupervoxelsEnd = 0.65;
constexpr double kRegionGraphEnd = 0.85;

// Frame t of the view is frame first + t of a video of `frames` frames.
std::string where(const VideoView& v, int32_t t, int32_t y, int32_t x, int32_t first, int32_t frames)
{
    return "frame " + std::to_string(first + t + 1) + " of " + std::to_string(frames) + ", row " +
           std::to_string(y + 1) + " of " + std::to_string(v.height) + ", column " + std::to_string(x + 1) + " of " +
           std::to_string(v.width);
}

std::string formatValue(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

void checkShape(int32_t frames, int32_t height, int32_t width)
{
    if (frames < 0 || height < 0 || width < 0) throw VideoError("the video's dimensions must not be negative");
    if (frames == 0) throw VideoError("the video has no frames");
    if (height == 0 || width == 0)
        throw VideoError("the frames are empty (" + std::to_string(height) + " x " + std::to_string(width) +
                         " pixels): each needs at least one row and one column");
}

// The view may be frames first onwards of a longer video of `frames`
// frames: the messages count the video's frames.
void checkVideo(const VideoView& v, int32_t first = 0, int32_t frames = 0)
{
    checkShape(v.frames, v.height, v.width);
    if (frames == 0) frames = v.frames;
    if (!v.data) throw VideoError("the video has no data");
    if (v.type == SampleType::uint8) return;  // every 8-bit value is a colour
    for (int32_t t = 0; t < v.frames; ++t)
        for (int32_t y = 0; y < v.height; ++y)
            for (int32_t x = 0; x < v.width; ++x)
                for (int32_t c = 0; c < 3; ++c) {
                    const double value = v.at(t, y, x, c);
                    if (std::isnan(value))
                        throw VideoError("the video has a NaN colour at " + where(v, t, y, x, first, frames));
                    if (value < 0 || value > 1)
                        throw VideoError("the video's floating-point colours must lie in [0, 1], not " +
                                         formatValue(value) + " at " + where(v, t, y, x, first, frames));
                }
}

int threadCount(int32_t asked)
{
    if (asked > 0) return asked;
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

// Times each stage into h.times and tells the host the share of the whole
// run reached at its end.
class StageClock {
public:
    StageClock(Hierarchy& h, const Progress& progress, double from, double to)
        : h_(h), progress_(progress), from_(from), to_(to), started_(Clock::now())
    {
    }
    // The share of the whole run at `share` of this window.
    double overall(double share) const { return from_ + (to_ - from_) * std::clamp(share, 0.0, 1.0); }
    void finish(const char* stage, double share, const std::string& text)
    {
        const Clock::time_point now = Clock::now();
        const double seconds = std::chrono::duration<double>(now - started_).count();
        h_.times.push_back({stage, seconds});
        started_ = now;
        if (progress_) progress_(stage, overall(share), text + " (" + formatSeconds(seconds) + ")");
    }
    void restart() { started_ = Clock::now(); }

private:
    using Clock = std::chrono::steady_clock;
    static std::string formatSeconds(double s)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f s", s);
        return text;
    }
    Hierarchy& h_;
    const Progress& progress_;
    double from_, to_;
    Clock::time_point started_;
};

// The four stages over frames already checked, as one window of the run
// spanning the shares `from` to `to` of the whole.
Hierarchy runStages(const VideoView& video, const Parameters& p, const Progress& progress, double from, double to)
{
    const int threads = threadCount(p.run.threads);
    Hierarchy h;
    h.parameters = p;
    StageClock clock(h, progress, from, to);

    Features f = computeFeatures(video, p, threads);
    clock.finish("features", kFeaturesEnd, "features of " + std::to_string(video.frames) + " frames");

    Supervoxels s = computeSupervoxels(f, p, threads);
    clock.finish("supervoxels", kSupervoxelsEnd, std::to_string(s.count) + " supervoxels");

    RegionGraphArrays g = buildRegionGraph(s, f, p, threads);
    f = Features();  // the levels read the graph alone
    clock.finish("region graph", kRegionGraphEnd,
                 std::to_string(g.nodeRows) + " regions, " + std::to_string(g.edgeRows) + " adjacencies");

    // The levels report their own lines; their share is the rest of the window.
    Progress levelProgress;
    if (progress)
        levelProgress = [&](const std::string& stage, double done, const std::string& text) {
            progress(stage, clock.overall(kRegionGraphEnd + (1 - kRegionGraphEnd) * std::clamp(done, 0.0, 1.0)),
                     text);
        };
    std::vector<Level> above = computeLevels(std::move(g), s, p, levelProgress);

    h.shape = s.shape;
    h.supervoxelCount = s.count;
    Level identity;
    identity.count = s.count;
    identity.regionOf.resize(s.count);
    for (uint32_t k = 0; k < s.count; ++k) identity.regionOf[k] = k + 1;
    h.levels.reserve(above.size() + 1);
    h.levels.push_back(std::move(identity));
    for (Level& level : above) h.levels.push_back(std::move(level));
    h.supervoxels = std::move(s.labels);
    clock.finish("levels", 1.0, std::to_string(h.levels.size()) + " levels, " +
                                    std::to_string(h.levels.back().count) + " regions in the coarsest");
    return h;
}

Hierarchy runWindow(const VideoView& window, const Parameters& q, const Progress& report, double from, double to)
{
    return runStages(window, q, report, from, to);
}

}  // namespace

Hierarchy segmentVideo(const VideoView& video, const Parameters& p, const Progress& progress)
{
    checkParameters(p);
    checkVideo(video);
    if (p.run.window > 0 && p.run.window < video.frames)
        return segmentInWindows(video, p, progress, runWindow);
    return runStages(video, p, progress, 0, 1);
}

void segmentVideoToFile(const std::function<VideoView(int32_t first, int32_t last)>& read, int32_t frames,
                        int32_t height, int32_t width, const Parameters& p, const std::string& path,
                        const Progress& progress)
{
    checkParameters(p);
    checkShape(frames, height, width);
    const FrameReader checkedRead = [&](int32_t first, int32_t last) {
        const VideoView view = read(first, last);
        if (view.frames != last - first + 1 || view.height != height || view.width != width)
            throw VideoError("frames " + std::to_string(first + 1) + " to " + std::to_string(last + 1) +
                             " came as " + std::to_string(view.frames) + " frames of " +
                             std::to_string(view.height) + " x " + std::to_string(view.width) + ", not " +
                             std::to_string(last - first + 1) + " frames of " + std::to_string(height) + " x " +
                             std::to_string(width));
        checkVideo(view, first, frames);
        return view;
    };
    const std::unique_ptr<StitchSink> sink = hierarchyFileSink(path);
    segmentWindowsInto(checkedRead, frames, height, width, p, progress, runWindow, *sink);
}

}  // namespace regionfuse::segmentation
