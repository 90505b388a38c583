// The merge scan under the similarity rule, on any region graph.
#include "merge_scan_fuzz.hpp"

using namespace regionfuse;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzz::fuzzMergeScan<AlikeRule>(data, size,
                                          [](fuzz::Input& in) { return AlikeRule{in.value(), in.flag()}; });
}
