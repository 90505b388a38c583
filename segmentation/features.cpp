#include "segmentation/features.hpp"

namespace regionfuse::segmentation {
Features computeFeatures(const VideoView&, const Parameters&, int) { throw std::logic_error("features: not yet built"); }
}  // namespace regionfuse::segmentation
