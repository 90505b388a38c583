// Long video in windows of frames that overlap. Each window is segmented on
// its own; a region that lasts across a cut keeps its id. The stitching is
// its own class so that a batch runner can segment the windows elsewhere
// and stitch them here, in order.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "segmentation/hierarchy.hpp"
#include "segmentation/parameters.hpp"
#include "segmentation/progress.hpp"
#include "segmentation/video.hpp"

namespace regionfuse::segmentation {

// Frames are counted from 0; first and last are inclusive.
struct WindowSpan {
    int32_t first = 0, last = 0;                // the frames the window reads
    int32_t writtenFirst = 0, writtenLast = 0;  // the frames the result takes from it
};

struct WindowPlan {
    int32_t window = 0;   // frames a window, at most the video's
    int32_t overlap = 0;  // frames two neighbours share, clamped to 0 .. window - 1
    std::vector<WindowSpan> spans;
};

// Windows of `window` frames, each starting window - overlap after the one
// before, the last ending at the last frame. Frames before the middle of an
// overlap come from the earlier window.
WindowPlan planWindows(int32_t frames, int32_t window, int32_t overlap);

// Where a stitched hierarchy goes, piece by piece: a Hierarchy in memory
// (MemorySink) or the hierarchy file (hierarchyFileSink), so that a long
// video's result need not be held.
class StitchSink {
public:
    virtual ~StitchSink() = default;
    // Once, before anything else.
    virtual void begin(const Shape& video, size_t levels) = 0;
    // The supervoxels of frames first to first + count - 1, in Shape order.
    virtual void addFrames(int32_t first, int32_t count, const std::vector<uint32_t>& labels) = 0;
    // For each level, the region ids of the supervoxels that follow those
    // given so far (one vector per level, all of one length).
    virtual void addSupervoxels(const std::vector<std::vector<uint32_t>>& regionOf) = 0;
    // Once, after the last piece.
    virtual void finish(const std::vector<uint32_t>& counts, const std::vector<StageTime>& times,
                        const Parameters& used) = 0;
};

class MemorySink : public StitchSink {
public:
    void begin(const Shape& video, size_t levels) override;
    void addFrames(int32_t first, int32_t count, const std::vector<uint32_t>& labels) override;
    void addSupervoxels(const std::vector<std::vector<uint32_t>>& regionOf) override;
    void finish(const std::vector<uint32_t>& counts, const std::vector<StageTime>& times,
                const Parameters& used) override;
    Hierarchy take() { return std::move(h_); }

private:
    Hierarchy h_;
};

// The hierarchy file at `path`, written under a temporary name in its
// folder and renamed into place by finish; a sink destroyed before finish
// leaves nothing. Throws std::runtime_error naming the file.
std::unique_ptr<StitchSink> hierarchyFileSink(const std::string& path);

// Joins the windows' hierarchies, given in the plan's order, into one over
// the whole video. Its supervoxels are those of each window within the
// frames it writes; every level, the first too, maps them to ids that go on
// across the cuts: a window's region takes the id of the earlier window's
// region that holds the most of its voxels in the overlap, at least a third
// of them, and a fresh id otherwise. Levels are those of the first window;
// a later window with fewer levels repeats its coarsest.
class WindowStitcher {
public:
    WindowStitcher(const WindowPlan& plan, int32_t height, int32_t width, StitchSink& sink);
    // The next window's hierarchy, shape (its frames, height, width);
    // std::invalid_argument for another shape or one window too many.
    void add(const Hierarchy& window);
    // Once every window is in (std::invalid_argument otherwise). Times add
    // up stage by stage.
    void finish(const Parameters& used);

private:
    WindowPlan plan_;
    int32_t height_, width_;
    StitchSink& sink_;
    size_t next_ = 0;
    uint32_t supervoxels_ = 0;
    std::vector<uint32_t> counts_;
    std::vector<StageTime> times_;
    // The last `overlap` frames of the window before: its supervoxel labels,
    // and for each level the key of each of its supervoxels' region: the id
    // it carries, or one above every id for a region that window never wrote.
    std::vector<uint32_t> beforeLabels_;
    std::vector<std::vector<uint64_t>> beforeKeys_;
};

using WindowSegmenter =
    std::function<Hierarchy(const VideoView& window, const Parameters& p, const Progress& progress, double from,
                            double to)>;

// The frames first to last (from 0) of a video, as a view that stays valid
// until the next call. Windows read in order, each overlapping the one before.
using FrameReader = std::function<VideoView(int32_t first, int32_t last)>;

// Each window's frames through `read`, segmented by `segmentWindow` and
// stitched into `sink`: memory holds one window's frames and work.
void segmentWindowsInto(const FrameReader& read, int32_t frames, int32_t height, int32_t width, const Parameters& p,
                        const Progress& progress, const WindowSegmenter& segmentWindow, StitchSink& sink);

// segmentVideo's way for run.window > 0: each window's frames are a view of
// the caller's, and the result is held in memory.
Hierarchy segmentInWindows(const VideoView& video, const Parameters& p, const Progress& progress,
                           const WindowSegmenter& segmentWindow);

}  // namespace regionfuse::segmentation
