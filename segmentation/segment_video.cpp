#include "segmentation/segment_video.hpp"

#include <chrono>

#include "segmentation/features.hpp"
#include "segmentation/levels.hpp"
#include "segmentation/region_histograms.hpp"
#include "segmentation/supervoxels.hpp"

namespace regionfuse::segmentation {

Hierarchy segmentVideo(const VideoView& video, const Parameters& p, const Progress& progress)
{
    checkParameters(p);
    // TODO(windows, video checks, threads): the entry's own work.
    const int threads = p.run.threads;
    Hierarchy h;
    h.parameters = p;
    Features f = computeFeatures(video, p, threads);
    Supervoxels s = computeSupervoxels(f, p, threads);
    RegionGraphArrays g = buildRegionGraph(s, f, p, threads);
    h.shape = s.shape;
    h.supervoxelCount = s.count;
    std::vector<Level> levels = computeLevels(std::move(g), s, p, progress);
    h.supervoxels = std::move(s.labels);
    h.levels = std::move(levels);
    return h;
}

}  // namespace regionfuse::segmentation
