#include "segmentation/hierarchy.hpp"

#include <stdexcept>

namespace regionfuse::segmentation {

std::vector<uint32_t> Hierarchy::ids(size_t level) const
{
    if (level >= levels.size())
        throw std::out_of_range("hierarchy: level " + std::to_string(level) + " of " + std::to_string(levels.size()));
    const std::vector<uint32_t>& regionOf = levels[level].regionOf;
    // levels[0] may leave its map empty: the supervoxels are their own regions.
    const bool identity = regionOf.empty() && level == 0;
    if (!identity && regionOf.size() != supervoxelCount)
        throw std::logic_error("hierarchy: level " + std::to_string(level) + " maps " +
                               std::to_string(regionOf.size()) + " supervoxels, not " +
                               std::to_string(supervoxelCount));
    std::vector<uint32_t> out(supervoxels.size());
    for (size_t v = 0; v < supervoxels.size(); ++v) {
        const uint32_t s = supervoxels[v];
        if (s < 1 || s > supervoxelCount)
            throw std::logic_error("hierarchy: a supervoxel label outside 1 to " + std::to_string(supervoxelCount));
        out[v] = identity ? s : regionOf[s - 1];
    }
    return out;
}

std::vector<uint32_t> Hierarchy::labels(size_t level) const
{
    std::vector<uint32_t> out = ids(level);
    // Numbered 1 to count in the order of the ids, as root_labels numbers roots.
    std::vector<uint32_t> number(size_t(supervoxelCount) + 1, 0);
    for (const uint32_t id : out) {
        if (id < 1 || id > supervoxelCount)
            throw std::logic_error("hierarchy: a region id outside 1 to " + std::to_string(supervoxelCount));
        number[id] = 1;
    }
    uint32_t next = 0;
    for (uint32_t& n : number)
        if (n) n = ++next;
    for (uint32_t& id : out) id = number[id];
    return out;
}

}  // namespace regionfuse::segmentation
