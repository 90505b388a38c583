// Long video in windows of frames that overlap. Each window is segmented on
// its own; a region that lasts across a cut keeps its id. The stitching is
// its own class so that a batch runner can segment the windows elsewhere
// and stitch them here, in order.
#pragma once

#include <cstdint>
#include <functional>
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

// Joins the windows' hierarchies, given in the plan's order, into one over
// the whole video. Its supervoxels are those of each window within the
// frames it writes; every level, the first too, maps them to ids that go on
// across the cuts: a window's region takes the id of the earlier window's
// region that holds the most of its voxels in the overlap, at least a third
// of them, and a fresh id otherwise. Levels are those of the first window;
// a later window with fewer levels repeats its coarsest.
class WindowStitcher {
public:
    WindowStitcher(const WindowPlan& plan, int32_t height, int32_t width);
    // The next window's hierarchy, shape (its frames, height, width);
    // std::invalid_argument for another shape or one window too many.
    void add(const Hierarchy& window);
    // Once every window is in (std::invalid_argument otherwise). Times add
    // up stage by stage.
    Hierarchy finish(const Parameters& used);

private:
    WindowPlan plan_;
    int32_t height_, width_;
    size_t next_ = 0;
    Hierarchy result_;
    // The last `overlap` frames of the window before: its supervoxel labels,
    // and for each level the key of each of its supervoxels' region: the id
    // it carries, or one above every id for a region that window never wrote.
    std::vector<uint32_t> beforeLabels_;
    std::vector<std::vector<uint64_t>> beforeKeys_;
};

using WindowSegmenter =
    std::function<Hierarchy(const VideoView& window, const Parameters& p, const Progress& progress, double from,
                            double to)>;

// segmentVideo's way for run.window > 0: each window's frames are a view of
// the caller's, so memory holds one window's work at a time (and the result).
Hierarchy segmentInWindows(const VideoView& video, const Parameters& p, const Progress& progress,
                           const WindowSegmenter& segmentWindow);

}  // namespace regionfuse::segmentation
