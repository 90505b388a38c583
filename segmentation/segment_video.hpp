// The entry: checks the parameters and the frames once, then runs the
// stages in order (features, supervoxels, region graph, levels), in windows
// of frames when run.window asks for them.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "segmentation/hierarchy.hpp"
#include "segmentation/parameters.hpp"
#include "segmentation/progress.hpp"
#include "segmentation/video.hpp"

namespace regionfuse::segmentation {

// Frames that cannot be segmented: the message says what is wrong.
struct VideoError : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

Hierarchy segmentVideo(const VideoView& video, const Parameters& p, const Progress& progress = {});

// A long video that is not held: read(first, last) gives frames first to
// last (from 0) of a video of `frames` frames of height x width, as a view
// valid until its next call; it is called once for each window of
// run.window frames (0: the whole video at once), in order. The hierarchy
// goes to the file at `path` window by window (as saveHierarchy writes it),
// so memory holds one window's frames and work whatever the length.
// Each window's frames are checked as segmentVideo checks a video.
void segmentVideoToFile(const std::function<VideoView(int32_t first, int32_t last)>& read, int32_t frames,
                        int32_t height, int32_t width, const Parameters& p, const std::string& path,
                        const Progress& progress = {});

}  // namespace regionfuse::segmentation
