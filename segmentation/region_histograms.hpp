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
    // Histogram k spans NODES columns histColumns[2k] to histColumns[2k + 1]
    // (1-based, inclusive), as scoreLinks reads them: L*, a*, b*, motion, texture.
    std::vector<double> histColumns;
};

RegionGraphArrays buildRegionGraph(const Supervoxels& s, const Features& f, const Parameters& p, int threads);

}  // namespace regionfuse::segmentation
