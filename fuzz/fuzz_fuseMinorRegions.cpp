// The merge scan under the small-region rule, on any region graph.
#include "merge_scan_fuzz.hpp"

using namespace regionfuse;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzz::fuzzMergeScan<MinorRule>(data, size, [](fuzz::Input& in) {
        return MinorRule{in.value(), in.value(), in.value(), in.value()};
    });
}
