// The voxel stages (features, supervoxels) on a raw clip: frames a second of
// each at one thread and at every core, peak memory a voxel, and optionally
// the supervoxel labels for a comparison with another implementation.
//
//   segmentation_stages CLIP.u8 FRAMES HEIGHT WIDTH [LABELS.u32] [name=value ...]
//
// CLIP.u8 holds (frames, height, width, 3) 8-bit RGB samples; LABELS.u32, when
// given, receives the supervoxel of every voxel in (t, y, x) order. Further
// arguments set parameters by their names (flow_weight=0, ...).
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/core.hpp>

#include "segmentation/features.hpp"
#include "segmentation/supervoxels.hpp"

using namespace regionfuse::segmentation;

namespace {

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::cerr << "usage: segmentation_stages CLIP.u8 FRAMES HEIGHT WIDTH [LABELS.u32] [name=value ...]\n";
        return 2;
    }
    const int32_t T = std::atoi(argv[2]), H = std::atoi(argv[3]), W = std::atoi(argv[4]);
    std::vector<uint8_t> clip(size_t(T) * H * W * 3);
    std::ifstream(argv[1], std::ios::binary).read(reinterpret_cast<char*>(clip.data()), std::streamsize(clip.size()));
    std::string labelsPath;
    Parameters p;
    for (int k = 5; k < argc; ++k) {
        const std::string arg = argv[k];
        const size_t eq = arg.find('=');
        if (eq == std::string::npos) {
            labelsPath = arg;
            continue;
        }
        setParameter(p, arg.substr(0, eq), std::stod(arg.substr(eq + 1)));
    }
    const VideoView video = framesHeightWidthChannels(clip.data(), SampleType::uint8, T, H, W);
    const double voxels = double(video.voxels());
    const long before = peakKilobytes();

    const int cores = int(std::thread::hardware_concurrency());
    Supervoxels kept;
    for (int threads : {1, cores}) {
        // OpenCV's own workers too, so that one thread is one thread.
        cv::setNumThreads(threads);
        // The fastest of three runs: other work on the machine only slows a run.
        double featureSeconds = 1e300, supervoxelSeconds = 1e300;
        Supervoxels s;
        for (int run = 0; run < 3; ++run) {
            auto start = std::chrono::steady_clock::now();
            Features f = computeFeatures(video, p, threads);
            featureSeconds = std::min(featureSeconds, seconds(start));
            start = std::chrono::steady_clock::now();
            s = computeSupervoxels(f, p, threads);
            supervoxelSeconds = std::min(supervoxelSeconds, seconds(start));
        }
        std::printf("threads %2d: features %6.1f frames/s, supervoxels %6.1f frames/s, %u supervoxels\n", threads,
                    T / featureSeconds, T / supervoxelSeconds, s.count);
        kept = std::move(s);
        std::printf("            peak %.0f bytes a voxel beyond the clip so far\n",
                    double(peakKilobytes() - before) * 1024.0 / voxels);
    }
    if (!labelsPath.empty())
        std::ofstream(labelsPath, std::ios::binary)
            .write(reinterpret_cast<const char*>(kept.labels.data()), std::streamsize(kept.labels.size() * 4));
    return 0;
}
