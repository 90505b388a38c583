// What a long run tells its host as it goes: the stage, the share of the
// whole run done, and a line a user can read. Called on the thread that
// called segmentVideo, never from a worker.
#pragma once

#include <functional>
#include <string>

namespace regionfuse::segmentation {

// stage: "features", "supervoxels", "region graph", "level 3", ...;
// done: 0 to 1 over the whole run (windows included).
using Progress = std::function<void(const std::string& stage, double done, const std::string& text)>;

}  // namespace regionfuse::segmentation
