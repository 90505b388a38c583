#include "segmentation/region_histograms.hpp"

namespace regionfuse::segmentation {
RegionGraphArrays buildRegionGraph(const Supervoxels&, const Features&, const Parameters&, int) { throw std::logic_error("region graph: not yet built"); }
}  // namespace regionfuse::segmentation
