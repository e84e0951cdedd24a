// libFuzzer target: any byte string as a picture for the title program's decoder. The planes are
// exactly as long as a stream may fill (32400 bytes each), so AddressSanitizer reports any
// write beyond a plane; the decoder must end with code 0 or 3 and never hang.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "datafile/picture_codec.hpp"
#include "datafile/sections.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // The title program reads at most 32767 bytes of a picture.
    const std::size_t used = size < static_cast<std::size_t>(k2::kPictureMaxBytes) ? size : k2::kPictureMaxBytes;
    std::vector<uint8_t> picture(data, data + used);
    std::array<std::vector<uint8_t>, 4> store;
    k2::PlaneSpans planes;
    for (int p = 0; p < 4; ++p) {
        store[p].assign(k2::kPlaneStreamBytes, 0);
        planes[p] = std::span<uint8_t>(store[p]);
    }
    const int code = k2::paint_picture(picture, planes);
    if (code != k2::title_painted && code != k2::title_bad_path_or_picture) std::abort();
    return 0;
}
