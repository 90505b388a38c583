// A view of the caller's frames: any layout, RGB, 8-bit or floating point in
// [0, 1]. Nothing is copied or owned; a host maps its own array onto it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace regionfuse::segmentation {

enum class SampleType { uint8, float32, float64 };

struct VideoView {
    const void* data = nullptr;
    SampleType type = SampleType::float64;
    int32_t frames = 0, height = 0, width = 0;  // three colour channels
    // Strides in samples (not bytes) along frame, row, column and channel.
    ptrdiff_t frameStride = 0, rowStride = 0, columnStride = 0, channelStride = 0;

    // The sample as a value in [0, 1] (8-bit samples over 255).
    double at(int32_t t, int32_t y, int32_t x, int32_t c) const
    {
        const ptrdiff_t k = t * frameStride + y * rowStride + x * columnStride + c * channelStride;
        switch (type) {
        case SampleType::uint8: return static_cast<const uint8_t*>(data)[k] / 255.0;
        case SampleType::float32: return static_cast<const float*>(data)[k];
        case SampleType::float64: break;
        }
        return static_cast<const double*>(data)[k];
    }
    size_t voxels() const { return size_t(frames) * size_t(height) * size_t(width); }
};

// A contiguous (frames, height, width, 3) array, as NumPy holds a video.
inline VideoView framesHeightWidthChannels(const void* data, SampleType type, int32_t t, int32_t h, int32_t w)
{
    return {data, type, t, h, w, ptrdiff_t(h) * w * 3, ptrdiff_t(w) * 3, 3, 1};
}

// A column-major height x width x 3 x frames array, as Octave and MATLAB hold one.
inline VideoView heightWidthChannelsFrames(const void* data, SampleType type, int32_t h, int32_t w, int32_t t)
{
    return {data, type, t, h, w, ptrdiff_t(h) * w * 3, 1, h, ptrdiff_t(h) * w};
}

}  // namespace regionfuse::segmentation
