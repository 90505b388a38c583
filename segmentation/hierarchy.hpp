// The result: the supervoxel labels once, and for each level the region of
// every supervoxel. A region's id is the id of one of its supervoxels and
// stays with the region as it grows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "segmentation/parameters.hpp"
#include "segmentation/volume.hpp"

namespace regionfuse::segmentation {

struct Level {
    std::vector<uint32_t> regionOf;  // regionOf[supervoxel - 1]: the region's id (a supervoxel id, from 1)
    uint32_t count = 0;              // distinct regions
};

struct StageTime {
    std::string stage;
    double seconds = 0;
};

struct Hierarchy {
    Shape shape;
    std::vector<uint32_t> supervoxels;  // Shape::index order, 1 to supervoxelCount
    uint32_t supervoxelCount = 0;
    std::vector<Level> levels;          // levels[0]: the supervoxels themselves
    std::vector<StageTime> times;
    Parameters parameters;

    // Level k (0-based) for every voxel: the ids, and labels numbered 1 to
    // count in the order of the ids.
    std::vector<uint32_t> ids(size_t level) const;
    std::vector<uint32_t> labels(size_t level) const;
};

// One HDF5 file; throws std::runtime_error naming the file and what failed.
void saveHierarchy(const Hierarchy& h, const std::string& path);
Hierarchy loadHierarchy(const std::string& path);

}  // namespace regionfuse::segmentation
