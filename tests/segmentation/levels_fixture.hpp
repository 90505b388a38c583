// Small labellings and features for the region graph and level tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "segmentation/features.hpp"
#include "segmentation/supervoxels.hpp"

namespace regionfuse::segmentation::testing {

// Supervoxels from labels in Shape::index order, with their extents.
inline Supervoxels supervoxelsOf(Shape shape, std::vector<uint32_t> labels)
{
    Supervoxels s;
    s.shape = shape;
    s.count = labels.empty() ? 0 : *std::max_element(labels.begin(), labels.end());
    s.extents.assign(s.count, Extent{0, 1e9, -1e9, 1e9, -1e9, 1e9, -1e9});
    for (int32_t t = 0; t < shape.frames; ++t)
        for (int32_t y = 0; y < shape.height; ++y)
            for (int32_t x = 0; x < shape.width; ++x) {
                Extent& e = s.extents.at(labels[shape.index(t, y, x)] - 1);
                e.size += 1;
                e.timeMin = std::min(e.timeMin, t + 1.0), e.timeMax = std::max(e.timeMax, t + 1.0);
                e.rowMin = std::min(e.rowMin, y + 1.0), e.rowMax = std::max(e.rowMax, y + 1.0);
                e.columnMin = std::min(e.columnMin, x + 1.0), e.columnMax = std::max(e.columnMax, x + 1.0);
            }
    s.labels = std::move(labels);
    return s;
}

// What each supervoxel looks like: its L*, a*, b*, flow (x, y), L* gradient
// (x, y) and flow trust, the same at every voxel of it.
struct Look {
    float lightness = 50, a = 0, b = 0;
    float flowX = 0, flowY = 0;
    float gradientX = 0, gradientY = 0;
    float trust = 1;
};

// Features that give every voxel of supervoxel k the look looks[k - 1].
inline Features featuresOf(const Supervoxels& s, const std::vector<Look>& looks)
{
    Features f;
    f.colour = Volume(s.shape, 3);
    f.flow = Volume(s.shape, 2);
    f.texture = Volume(s.shape, 3);
    for (size_t v = 0; v < s.labels.size(); ++v) {
        const Look& look = looks.at(s.labels[v] - 1);
        f.colour.plane(0)[v] = look.lightness;
        f.colour.plane(1)[v] = look.a;
        f.colour.plane(2)[v] = look.b;
        f.flow.plane(0)[v] = look.flowX;
        f.flow.plane(1)[v] = look.flowY;
        f.texture.plane(0)[v] = look.gradientX;
        f.texture.plane(1)[v] = look.gradientY;
        f.texture.plane(2)[v] = look.trust;
    }
    return f;
}

// Vertical stripes: supervoxel k holds columns widths[0] + ... + widths[k - 2]
// onwards, over every row and frame.
inline Supervoxels stripes(int32_t frames, int32_t height, const std::vector<int32_t>& widths)
{
    int32_t width = 0;
    for (int32_t w : widths) width += w;
    const Shape shape{frames, height, width};
    std::vector<uint32_t> labels(shape.voxels());
    for (int32_t t = 0; t < frames; ++t)
        for (int32_t y = 0; y < height; ++y) {
            int32_t x = 0;
            for (size_t k = 0; k < widths.size(); ++k)
                for (int32_t i = 0; i < widths[k]; ++i, ++x) labels[shape.index(t, y, x)] = uint32_t(k + 1);
        }
    return supervoxelsOf(shape, std::move(labels));
}

}  // namespace regionfuse::segmentation::testing
