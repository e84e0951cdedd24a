// A libFuzzer target of one text format: KORVEL2_FUZZ_INPUT names its function in inputs.hpp.
#include <cstddef>
#include <cstdint>

#include "tools/fuzz/inputs.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    k2fuzz::KORVEL2_FUZZ_INPUT(data, size);
    return 0;
}
