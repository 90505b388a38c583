// The entry: checks the parameters and the frames once, then runs the
// stages in order (features, supervoxels, region graph, levels), in windows
// of frames when run.window asks for them.
#pragma once

#include <stdexcept>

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

}  // namespace regionfuse::segmentation
