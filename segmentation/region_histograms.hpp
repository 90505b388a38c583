// Stage 3, region graph: the supervoxels as the three arrays the merging
// plug-ins' kernels work on, one histogram set per region.
#pragma once

#include <cstdint>
#include <vector>

#include "segmentation/features.hpp"
#include "segmentation/parameters.hpp"
#include "segmentation/supervoxels.hpp"

namespace regionfuse::segmentation {

struct RegionGraphArrays {
    // Column-major, as the core's RegionGraph reads them: edges edgeRows x 3,
    // nodes nodeRows x nodeColumns (13 + histogram bins), parents nodeRows.
    std::vector<double> edges, nodes, parents;
    int32_t edgeRows = 0, nodeRows = 0, nodeColumns = 0;
    // HIST_COLUMNS as scoreLinks reads it, column-major H x 2: histogram k
    // spans NODES columns histColumns[k] to histColumns[H + k] (1-based,
    // inclusive), for L*, a*, b*, motion, texture.
    std::vector<double> histColumns;
    // boundaryPairs[row]: the pixel pairs within a frame (4-connected) across
    // the two supervoxels of edge row; 0 where they meet only across time.
    // The levels' stop rule weighs how much boundary a level erases.
    std::vector<double> boundaryPairs;
};

RegionGraphArrays buildRegionGraph(const Supervoxels& s, const Features& f, const Parameters& p, int threads);

}  // namespace regionfuse::segmentation
