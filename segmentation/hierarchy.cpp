/*
 * Both lookups of a level's per-voxel values throw std::logic_error, whatever level is asked for.
 */
#include "segmentation/hierarchy.hpp"

#include <stdexcept>

namespace regionfuse::segmentation {
std::vector<uint32_t> Hierarchy::ids(size_t) const { throw std::logic_error("hierarchy: not yet built"); }
std::vector<uint32_t> Hierarchy::labels(size_t) const { throw std::logic_error("hierarchy: not yet built"); }
}  // namespace regionfuse::segmentation
