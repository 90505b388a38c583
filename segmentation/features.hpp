// Stage 1, features: what the later stages read of each voxel.
#pragma once

#include "segmentation/parameters.hpp"
#include "segmentation/video.hpp"
#include "segmentation/volume.hpp"

namespace regionfuse::segmentation {

struct Features {
    // L*, a*, b* over 100 of the frames blurred by voxel.smoothing, then,
    // with voxel.flowWeight > 0, the flow (x, y) times voxel.flowWeight:
    // the voxel stage compares these.
    Volume voxelColour;
    // Optical flow of each frame to the next (from the previous at the last
    // frame), pixels a frame, planes x then y.
    Volume flow;
    // L*, a*, b* of the unblurred frames: the colour histograms count these.
    Volume colour;
    // The texture gradient (x, y) of L* after a blur, and the weight of each
    // pixel's flow in the motion histogram (0 to 1): planes gx, gy, trust.
    Volume texture;
};

// Threads: frames are independent; results do not depend on the count.
Features computeFeatures(const VideoView& video, const Parameters& p, int threads);

}  // namespace regionfuse::segmentation
