// Per-voxel arrays of the stages: one value (or a few channels) for every
// voxel of a (frames, height, width) volume, columns fastest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace regionfuse::segmentation {

struct Shape {
    int32_t frames = 0, height = 0, width = 0;
    size_t pixels() const { return size_t(height) * size_t(width); }
    size_t voxels() const { return size_t(frames) * pixels(); }
    // Voxel (t, y, x) at t * height * width + y * width + x.
    size_t index(int32_t t, int32_t y, int32_t x) const { return (size_t(t) * height + y) * width + x; }
};

// `channels` planes of floats, each a whole volume: plane c of voxel v at
// c * shape.voxels() + v.
struct Volume {
    Shape shape;
    int32_t channels = 0;
    std::vector<float> values;

    Volume() = default;
    Volume(Shape s, int32_t c) : shape(s), channels(c), values(s.voxels() * size_t(c), 0.0f) {}
    float* plane(int32_t c) { return values.data() + size_t(c) * shape.voxels(); }
    const float* plane(int32_t c) const { return values.data() + size_t(c) * shape.voxels(); }
};

}  // namespace regionfuse::segmentation
