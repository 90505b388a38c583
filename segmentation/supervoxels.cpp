#include "segmentation/supervoxels.hpp"

namespace regionfuse::segmentation {
Supervoxels computeSupervoxels(const Features&, const Parameters&, int) { throw std::logic_error("supervoxels: not yet built"); }
}  // namespace regionfuse::segmentation
