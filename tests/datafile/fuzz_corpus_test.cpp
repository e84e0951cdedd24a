// Every input of the decoder's fuzz corpus, replayed under the test build's sanitizers: each
// ends with code 0 or 3 and leaves the bytes after every plane untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "datafile/picture_codec.hpp"
#include "datafile/sections.hpp"

namespace {

// Every plane is checked after each input, whatever code came back, because a rejected picture may
// already have been partly painted.
TEST(FuzzCorpus, EveryInputEndsCleanlyInsideItsPlanes) {
    const std::filesystem::path dir = KORVEL2_SOURCE_DIR "/datafile/fuzz/corpus";
    int inputs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> picture((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // An input over the limit is cut to it and still decoded, so none is skipped.
        if (picture.size() > static_cast<std::size_t>(k2::kPictureMaxBytes)) picture.resize(k2::kPictureMaxBytes);
        std::array<std::vector<uint8_t>, 4> store;
        k2::PlaneSpans planes;
        for (int p = 0; p < 4; ++p) {
            store[p].assign(k2::kPlaneStreamBytes + 16, 0xEE);
            // The span ends 16 bytes before the buffer does. The decoder is never told of those
            // bytes, so a changed 0xEE among them means it wrote too far.
            planes[p] = std::span<uint8_t>(store[p].data(), k2::kPlaneStreamBytes);
        }
        const int code = k2::paint_picture(picture, planes);
        EXPECT_TRUE(code == k2::title_painted || code == k2::title_bad_path_or_picture) << entry.path();
        for (const auto& s : store)
            EXPECT_TRUE(std::all_of(s.end() - 16, s.end(), [](uint8_t b) { return b == 0xEE; })) << entry.path();
        ++inputs;
    }
    // An empty corpus directory would run no checks and pass; the count turns that into a failure.
    EXPECT_GT(inputs, 0);
}

}  // namespace
