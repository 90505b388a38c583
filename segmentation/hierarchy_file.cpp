#include "segmentation/hierarchy.hpp"

#include <stdexcept>

// The hierarchy file: stubs that let the library link until the hosts' file lands.
namespace regionfuse::segmentation {
void saveHierarchy(const Hierarchy&, const std::string&) { throw std::logic_error("hierarchy file: not yet built"); }
Hierarchy loadHierarchy(const std::string&) { throw std::logic_error("hierarchy file: not yet built"); }
}  // namespace regionfuse::segmentation
