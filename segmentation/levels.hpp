// Stage 4, levels: coarser and coarser regions from the region graph, and
// the rule that ends the hierarchy.
#pragma once

#include <cstdint>
#include <vector>

#include "segmentation/hierarchy.hpp"
#include "segmentation/parameters.hpp"
#include "segmentation/progress.hpp"
#include "segmentation/region_histograms.hpp"
#include "segmentation/supervoxels.hpp"

namespace regionfuse::segmentation {

// The levels above the supervoxels, each as the region id of every
// supervoxel. Consumes the graph (boundaryPairs included). progress hears of
// every level kept, `done` the share of stop.levels reached (0 to 1).
std::vector<Level> computeLevels(RegionGraphArrays graph, const Supervoxels& s, const Parameters& p,
                                 const Progress& progress);

}  // namespace regionfuse::segmentation
