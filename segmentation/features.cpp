#include "segmentation/features.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/video/tracking.hpp>

#include "segmentation/parallel_for.hpp"

namespace regionfuse::segmentation {

namespace {

// Gaussian window (pixels) of the blur before the L* gradient that weighs a
// pixel's flow: flat pixels' flow is mostly noise.
constexpr double FLOW_WINDOW = 2.0;
// L* per pixel from which a pixel's flow counts in full.
constexpr double FLOW_TRUST = 1.0;
// Blur (pixels) before the texture gradient: unblurred, the noise of a flat
// patch is as steep as a faint texture.
constexpr double TEXTURE_SIGMA = 1.5;

// OpenCV's DIS flow at its FAST preset (patches of 8 pixels): on clips of
// known motion (bench/flow_accuracy) it erred less than the former
// hand-written Lucas-Kanade and about as much as Farneback, in an eighth of
// Farneback's time. Without
// spatial propagation every patch is searched on its own, so the flow does
// not depend on how OpenCV splits the frame among its threads.
constexpr int FLOW_PRESET = cv::DISOpticalFlow::PRESET_FAST;
// DIS needs a few patches across its coarsest level: smaller frames are
// searched inside this many pixels of repeated edge.
constexpr int32_t FLOW_MIN_SIDE = 32;

// One frame as three planes of doubles (R, G, B), rows of `width`.
struct Planes {
    int32_t height = 0, width = 0;
    std::vector<double> values;

    Planes() = default;
    Planes(int32_t h, int32_t w) : height(h), width(w), values(size_t(3) * h * w) {}
    size_t pixels() const { return size_t(height) * size_t(width); }
    double* plane(int c) { return values.data() + size_t(c) * pixels(); }
    const double* plane(int c) const { return values.data() + size_t(c) * pixels(); }
};

void readFrame(const VideoView& video, int32_t t, Planes& out)
{
    for (int c = 0; c < 3; ++c) {
        double* p = out.plane(c);
        for (int32_t y = 0; y < video.height; ++y)
            for (int32_t x = 0; x < video.width; ++x) *p++ = video.at(t, y, x, c);
    }
}

// Normalised Gaussian of SIGMA pixels over ceil(3 SIGMA) pixels each side.
std::vector<double> gaussianKernel(double sigma)
{
    const int r = int(std::ceil(3 * sigma));
    std::vector<double> g(size_t(2 * r + 1));
    double sum = 0;
    for (int k = -r; k <= r; ++k) {
        g[size_t(k + r)] = std::exp(-double(k * k) / (2 * sigma * sigma));
        sum += g[size_t(k + r)];
    }
    for (double& v : g) v /= sum;
    return g;
}

// Each plane blurred by the separable KERNEL, rows then columns; pixels
// beyond the edge repeat the edge's.
void blurPlanes(const Planes& in, const std::vector<double>& kernel, Planes& out, std::vector<double>& line)
{
    const int32_t H = in.height, W = in.width;
    const int r = int(kernel.size() / 2);
    const int taps = int(kernel.size());
    line.assign(size_t(W) + 2 * size_t(r), 0.0);
    std::vector<double> columns(static_cast<size_t>(W));
    for (int c = 0; c < 3; ++c) {
        const double* src = in.plane(c);
        double* dst = out.plane(c);
        for (int32_t y = 0; y < H; ++y) {
            // Down the columns first: every output pixel of the row at once.
            std::fill(columns.begin(), columns.end(), 0.0);
            for (int k = 0; k < taps; ++k) {
                const int32_t row = std::clamp(y + k - r, 0, H - 1);
                const double g = kernel[size_t(k)];
                const double* s = src + size_t(row) * W;
                for (int32_t x = 0; x < W; ++x) columns[size_t(x)] = columns[size_t(x)] + g * s[x];
            }
            for (int k = 0; k < r; ++k) {
                line[size_t(k)] = columns[0];
                line[size_t(W + r + k)] = columns[size_t(W - 1)];
            }
            std::copy(columns.begin(), columns.end(), line.begin() + r);
            double* d = dst + size_t(y) * W;
            std::fill(d, d + W, 0.0);
            for (int k = 0; k < taps; ++k) {
                const double g = kernel[size_t(k)];
                const double* s = line.data() + k;
                for (int32_t x = 0; x < W; ++x) d[x] = d[x] + g * s[x];
            }
        }
    }
}

// sRGB in [0, 1] to linear light.
double linearLightExact(double v) { return v > 0.04045 ? std::pow((v + 0.055) / 1.055, 2.4) : v / 12.92; }

// The same, interpolated in a table of 2^16 steps: within 1e-10 of the
// exact curve, at a fraction of the cost of pow. The colours the
// histograms count and the gradients take it; the voxel stage's colours,
// whose every bit decides which edge comes first, take pow.
constexpr int LINEAR_LIGHT_STEPS = 1 << 16;

const std::vector<double>& linearLightTable()
{
    static const std::vector<double> table = [] {
        std::vector<double> t(LINEAR_LIGHT_STEPS + 2);
        for (int k = 0; k <= LINEAR_LIGHT_STEPS + 1; ++k) t[size_t(k)] = linearLightExact(double(k) / LINEAR_LIGHT_STEPS);
        return t;
    }();
    return table;
}

inline double linearLight(double v)
{
    static const double* table = linearLightTable().data();
    // The straight part exactly; the step across the bend and values past 1 by pow.
    if (!(v > 0.04045)) return v / 12.92;
    const double at = v * LINEAR_LIGHT_STEPS;
    const int k = int(at);
    if (k <= int(0.04045 * LINEAR_LIGHT_STEPS) || v >= 1.0) return linearLightExact(v);
    const double share = at - k;
    return table[k] + share * (table[k + 1] - table[k]);
}

inline double labCurve(double t)
{
    constexpr double edge = 6.0 / 29.0;
    return t <= edge * edge * edge ? t / (3 * edge * edge) + 4.0 / 29.0 : std::cbrt(t);
}

// CIE L*a*b* (D65 white) of an sRGB colour.
template <double (*toLinear)(double)>
inline void rgbToLab(double r, double g, double b, double& L, double& A, double& B)
{
    r = toLinear(r);
    g = toLinear(g);
    b = toLinear(b);
    const double X = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
    const double Y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double Z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
    const double fx = labCurve(X), fy = labCurve(Y), fz = labCurve(Z);
    L = 116 * fy - 16;
    A = 500 * (fx - fy);
    B = 200 * (fy - fz);
}

// L* alone: Y is all it needs.
inline double lightness(double r, double g, double b)
{
    const double Y = 0.2126729 * linearLight(r) + 0.7151522 * linearLight(g) + 0.0721750 * linearLight(b);
    return 116 * labCurve(Y) - 16;
}

void lightnessOf(const Planes& rgb, std::vector<double>& L)
{
    const size_t n = rgb.pixels();
    L.resize(n);
    const double *r = rgb.plane(0), *g = rgb.plane(1), *b = rgb.plane(2);
    for (size_t k = 0; k < n; ++k) L[k] = lightness(r[k], g[k], b[k]);
}

// Central differences inside, one-sided at the borders, 0 across a
// dimension of one pixel.
inline double derivative(const double* v, int32_t i, int32_t n, ptrdiff_t step)
{
    if (n < 2) return 0;
    if (i == 0) return v[step] - v[0];
    if (i == n - 1) return v[0] - v[-step];
    return (v[step] - v[-step]) / 2;
}

// Pixels a frame of motion from grey frame A to grey frame B (8-bit), where
// B(y + v, x + u) matches A(y, x). No motion where there is no second row or
// column.
void frameFlow(cv::DISOpticalFlow& dis, const cv::Mat& a, const cv::Mat& b, float* u, float* v)
{
    const int32_t H = a.rows, W = a.cols;
    const size_t n = size_t(H) * size_t(W);
    if (H < 2 || W < 2) {
        std::fill(u, u + n, 0.0f);
        std::fill(v, v + n, 0.0f);
        return;
    }
    cv::Mat first = a, second = b, flow;
    const int32_t down = std::max(0, FLOW_MIN_SIDE - H), right = std::max(0, FLOW_MIN_SIDE - W);
    if (down > 0 || right > 0) {
        cv::copyMakeBorder(a, first, 0, down, 0, right, cv::BORDER_REPLICATE);
        cv::copyMakeBorder(b, second, 0, down, 0, right, cv::BORDER_REPLICATE);
    }
    dis.calc(first, second, flow);
    for (int32_t y = 0; y < H; ++y) {
        const cv::Vec2f* row = flow.ptr<cv::Vec2f>(y);
        for (int32_t x = 0; x < W; ++x) {
            u[size_t(y) * W + x] = row[x][0];
            v[size_t(y) * W + x] = row[x][1];
        }
    }
}

// The mean of the three channels of A and of B, B scaled to the mean
// brightness of A (a change of exposure or a flicker brightens every pixel
// alike, which the flow would read as motion where the picture is flat),
// both on 8 bits as DIS takes them.
void greyPair(const Planes& a, const Planes& b, cv::Mat& greyA, cv::Mat& greyB, std::vector<double>& mean)
{
    const size_t n = a.pixels();
    mean.resize(2 * n);
    double sumA = 0, sumB = 0;
    for (size_t k = 0; k < n; ++k) {
        mean[k] = (a.plane(0)[k] + a.plane(1)[k] + a.plane(2)[k]) / 3;
        mean[n + k] = (b.plane(0)[k] + b.plane(1)[k] + b.plane(2)[k]) / 3;
        sumA += mean[k];
        sumB += mean[n + k];
    }
    const double factor = sumB > 0 ? sumA / sumB : 1.0;
    greyA.create(a.height, a.width, CV_8U);
    greyB.create(a.height, a.width, CV_8U);
    uint8_t* pa = greyA.ptr<uint8_t>();
    uint8_t* pb = greyB.ptr<uint8_t>();
    for (size_t k = 0; k < n; ++k) {
        pa[k] = cv::saturate_cast<uint8_t>(255 * mean[k]);
        pb[k] = cv::saturate_cast<uint8_t>(255 * (mean[n + k] * factor));
    }
}

// What one worker holds: frame-sized buffers only.
struct FrameWork {
    Planes frame, other, blurred;
    std::vector<double> line, lightness, grey;
    cv::Mat greyFrame, greyOther;
    cv::Ptr<cv::DISOpticalFlow> dis;
};

}  // namespace

Features computeFeatures(const VideoView& video, const Parameters& p, int threads)
{
    const Shape shape{video.frames, video.height, video.width};
    const int32_t T = shape.frames, H = shape.height, W = shape.width;
    const size_t n = shape.pixels();
    const bool withFlow = p.voxel.flowWeight > 0;

    Features f;
    f.voxelColour = Volume(shape, withFlow ? 5 : 3);
    f.flow = Volume(shape, 2);
    f.colour = Volume(shape, 3);
    f.texture = Volume(shape, 3);
    if (shape.voxels() == 0) return f;

    const std::vector<double> smoothing = p.voxel.smoothing > 0 ? gaussianKernel(p.voxel.smoothing)
                                                                : std::vector<double>{1.0};
    const std::vector<double> textureKernel = gaussianKernel(TEXTURE_SIGMA);
    const std::vector<double> trustKernel = gaussianKernel(FLOW_WINDOW);
    const double flowWeight = p.voxel.flowWeight;

    const int workers = std::min(workerCount(threads), std::max(T, 1));
    std::vector<FrameWork> work(static_cast<size_t>(workers));

    // One task a frame: its colours, its texture, and its flow to the next
    // frame (from the previous one, negated, at the last).
    auto frameTask = [&](size_t task, FrameWork& w) {
        const int32_t t = int32_t(task);
        const size_t at = size_t(t) * n;
        if (w.frame.pixels() != n) w.frame = w.other = w.blurred = Planes(H, W);
        readFrame(video, t, w.frame);

        float* L = f.colour.plane(0) + at;
        float* A = f.colour.plane(1) + at;
        float* B = f.colour.plane(2) + at;
        const double *r = w.frame.plane(0), *g = w.frame.plane(1), *b = w.frame.plane(2);
        for (size_t k = 0; k < n; ++k) {
            double l, a, bb;
            rgbToLab<linearLight>(r[k], g[k], b[k], l, a, bb);
            L[k] = float(l);
            A[k] = float(a);
            B[k] = float(bb);
        }

        blurPlanes(w.frame, smoothing, w.blurred, w.line);
        float* vL = f.voxelColour.plane(0) + at;
        float* vA = f.voxelColour.plane(1) + at;
        float* vB = f.voxelColour.plane(2) + at;
        r = w.blurred.plane(0), g = w.blurred.plane(1), b = w.blurred.plane(2);
        for (size_t k = 0; k < n; ++k) {
            double l, a, bb;
            rgbToLab<linearLightExact>(r[k], g[k], b[k], l, a, bb);
            vL[k] = float(l / 100);
            vA[k] = float(a / 100);
            vB[k] = float(bb / 100);
        }

        blurPlanes(w.frame, textureKernel, w.blurred, w.line);
        lightnessOf(w.blurred, w.lightness);
        float* gx = f.texture.plane(0) + at;
        float* gy = f.texture.plane(1) + at;
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) {
                const size_t k = size_t(y) * W + x;
                gx[k] = float(derivative(w.lightness.data() + k, x, W, 1));
                gy[k] = float(derivative(w.lightness.data() + k, y, H, W));
            }

        blurPlanes(w.frame, trustKernel, w.blurred, w.line);
        lightnessOf(w.blurred, w.lightness);
        float* trust = f.texture.plane(2) + at;
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) {
                const size_t k = size_t(y) * W + x;
                const double dx = derivative(w.lightness.data() + k, x, W, 1);
                const double dy = derivative(w.lightness.data() + k, y, H, W);
                trust[k] = float(std::min(1.0, (dx * dx + dy * dy) / (FLOW_TRUST * FLOW_TRUST)));
            }

        float* u = f.flow.plane(0) + at;
        float* v = f.flow.plane(1) + at;
        if (T < 2) {
            std::fill(u, u + n, 0.0f);
            std::fill(v, v + n, 0.0f);
        } else {
            const bool last = t == T - 1;
            readFrame(video, last ? t - 1 : t + 1, w.other);
            greyPair(w.frame, w.other, w.greyFrame, w.greyOther, w.grey);
            if (!w.dis) {
                w.dis = cv::DISOpticalFlow::create(FLOW_PRESET);
                w.dis->setUseSpatialPropagation(false);
            }
            frameFlow(*w.dis, w.greyFrame, w.greyOther, u, v);
            if (last)
                for (size_t k = 0; k < n; ++k) {
                    u[k] = -u[k];
                    v[k] = -v[k];
                }
        }
        if (withFlow) {
            float* fu = f.voxelColour.plane(3) + at;
            float* fv = f.voxelColour.plane(4) + at;
            for (size_t k = 0; k < n; ++k) {
                fu[k] = float(flowWeight * u[k]);
                fv[k] = float(flowWeight * v[k]);
            }
        }
    };

    // Each worker takes frames in turn with buffers of its own.
    std::atomic<size_t> nextFrame{0};
    parallelFor(size_t(workers), workers, [&](size_t k) {
        for (size_t t = nextFrame++; t < size_t(T); t = nextFrame++) frameTask(t, work[k]);
    });
    return f;
}

}  // namespace regionfuse::segmentation
