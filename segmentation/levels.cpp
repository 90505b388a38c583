#include "segmentation/levels.hpp"

namespace regionfuse::segmentation {
std::vector<Level> computeLevels(RegionGraphArrays, const Supervoxels&, const Parameters&, const Progress&) { throw std::logic_error("levels: not yet built"); }
}  // namespace regionfuse::segmentation
