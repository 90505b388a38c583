// OpenCV's dense flows on a raw clip of known, even motion: mean endpoint
// error inside a margin and milliseconds a frame pair, on one thread.
//
//   flow_accuracy CLIP.u8 FRAMES HEIGHT WIDTH U V
//
// CLIP.u8 holds (frames, height, width, 3) 8-bit RGB; every frame is the one
// before moved by (U, V) pixels.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/video/tracking.hpp>

namespace {

// Averages the three bytes of each pixel of frame t with equal weights. CV_8U rounds the mean and
// the other branch writes floats, so depth must be CV_8U or CV_32F: bytes 10, 20, 31 give 20 or
// 20.33.
cv::Mat grey(const std::vector<uint8_t>& clip, int t, int H, int W, int depth)
{
    cv::Mat out(H, W, depth);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // The cast comes first so that the whole offset is computed in size_t, not int. With H
            // = 2 and W = 4, pixel (t 1, y 1, x 2) starts at ((1 * 2 + 1) * 4 + 2) * 3 = 42.
            const uint8_t* p = clip.data() + ((size_t(t) * H + y) * W + x) * 3;
            const double m = (p[0] + p[1] + p[2]) / 3.0;
            if (depth == CV_8U)
                out.at<uint8_t>(y, x) = cv::saturate_cast<uint8_t>(m);
            else
                out.at<float>(y, x) = float(m);
        }
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 7) {
        std::fprintf(stderr, "usage: flow_accuracy CLIP.u8 FRAMES HEIGHT WIDTH U V\n");
        return 2;
    }
    const int T = std::atoi(argv[2]), H = std::atoi(argv[3]), W = std::atoi(argv[4]);
    const double U = std::atof(argv[5]), V = std::atof(argv[6]);
    std::vector<uint8_t> clip(size_t(T) * H * W * 3);
    std::ifstream(argv[1], std::ios::binary).read(reinterpret_cast<char*>(clip.data()), std::streamsize(clip.size()));
    cv::setNumThreads(1);

    // The input depth travels with the flow call, because DIS takes 8-bit images while Farneback
    // is given floats that keep the fraction of the mean.
    struct Method {
        std::string name;
        int depth;
        std::function<void(const cv::Mat&, const cv::Mat&, cv::Mat&)> flow;
    };
    std::vector<Method> methods;
    for (int preset : {cv::DISOpticalFlow::PRESET_ULTRAFAST, cv::DISOpticalFlow::PRESET_FAST,
                       cv::DISOpticalFlow::PRESET_MEDIUM}) {
        auto dis = cv::DISOpticalFlow::create(preset);
        // The lambda copies the smart pointer, which keeps this DIS instance alive after the loop
        // variable is gone.
        methods.push_back({"DIS preset " + std::to_string(preset), CV_8U,
                           [dis](const cv::Mat& a, const cv::Mat& b, cv::Mat& f) { dis->calc(a, b, f); }});
    }
    for (int preset : {cv::DISOpticalFlow::PRESET_ULTRAFAST, cv::DISOpticalFlow::PRESET_FAST,
                       cv::DISOpticalFlow::PRESET_MEDIUM}) {
        auto dis = cv::DISOpticalFlow::create(preset);
        dis->setUseSpatialPropagation(false);
        methods.push_back({"DIS " + std::to_string(preset) + " unpropagated", CV_8U,
                           [dis](const cv::Mat& a, const cv::Mat& b, cv::Mat& f) { dis->calc(a, b, f); }});
    }
    for (int window : {9, 15, 21})
        for (double sigma : {1.1}) {
            methods.push_back({"Farneback window " + std::to_string(window), CV_32F,
                               [window, sigma](const cv::Mat& a, const cv::Mat& b, cv::Mat& f) {
                                   // In order after the flow: pyramid scale 0.5, 3 levels, the
                                   // window, 3 iterations, a polynomial neighbourhood of 5 with
                                   // its sigma, no flags.
                                   cv::calcOpticalFlowFarneback(a, b, f, 0.5, 3, window, 3, 5, sigma, 0);
                               }});
        }
    // Pixels near the border may have moved in or out of the frame and have no match, so they are
    // not scored. A side must exceed 32 pixels to leave any.
    const int margin = 16;
    for (const Method& m : methods) {
        double error = 0, count = 0, ms = 0;
        for (int t = 0; t + 1 < T; ++t) {
            // Both conversions happen before the clock starts, so the time is that of the flow
            // alone.
            const cv::Mat a = grey(clip, t, H, W, m.depth), b = grey(clip, t + 1, H, W, m.depth);
            cv::Mat f;
            const auto start = std::chrono::steady_clock::now();
            m.flow(a, b, f);
            ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            for (int y = margin; y < H - margin; ++y)
                for (int x = margin; x < W - margin; ++x) {
                    const cv::Vec2f d = f.at<cv::Vec2f>(y, x);
                    // Distance between found and true motion: a flow of (0, 0) against (3, 4) adds
                    // 5. The sum runs over all pairs and is divided by the pixel count at the end.
                    error += std::hypot(d[0] - U, d[1] - V);
                    ++count;
                }
        }
        // The same pair with OpenCV at several threads: does the flow change?
        double change = 0;
        {
            const cv::Mat a = grey(clip, 0, H, W, m.depth), b = grey(clip, 1, H, W, m.depth);
            cv::Mat one, several;
            m.flow(a, b, one);
            cv::setNumThreads(7);
            m.flow(a, b, several);
            // Back to one thread, or the next method would be timed on seven.
            cv::setNumThreads(1);
            // The largest absolute difference in a single flow component; 0 means that the thread
            // count changed nothing.
            change = cv::norm(one, several, cv::NORM_INF);
        }
        std::printf("%-26s threads change it by %.3g; endpoint error %.3f px, %.1f ms a pair\n", m.name.c_str(), change, error / count, ms / (T - 1));
    }
    return 0;
}
