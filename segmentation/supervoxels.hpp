// Stage 2, supervoxels: the finest level, voxels merged into regions that
// hold inside object boundaries.
#pragma once

#include <cstdint>
#include <vector>

#include "segmentation/features.hpp"
#include "segmentation/parameters.hpp"

namespace regionfuse::segmentation {

// Size and ranges of a region, as NODES columns size, timeMin .. span2Max
// (1-based frames, rows and columns, inclusive).
struct Extent {
    double size = 0;
    double timeMin = 0, timeMax = 0, rowMin = 0, rowMax = 0, columnMin = 0, columnMax = 0;
};

struct Supervoxels {
    Shape shape;
    // The supervoxel of every voxel (Shape::index order), 1 to count.
    std::vector<uint32_t> labels;
    uint32_t count = 0;
    std::vector<Extent> extents;  // count entries, extents[label - 1]
};

Supervoxels computeSupervoxels(const Features& f, const Parameters& p, int threads);

}  // namespace regionfuse::segmentation
