// The seed corpora of the text formats' fuzz targets, replayed under the test build's
// sanitizers: each input must end as a valid run of its format does (the fuzzed functions
// abort otherwise).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/fuzz/inputs.hpp"

namespace {

TEST(FuzzCorpora, EveryInputOfEveryTextFormatRuns) {
    for (const k2fuzz::Target& target : k2fuzz::kTargets) {
        const std::filesystem::path dir = std::filesystem::path(KORVEL2_SOURCE_DIR) / "tools/fuzz" / target.name;
        int inputs = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            std::ifstream file(entry.path(), std::ios::binary);
            const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
            testing::internal::CaptureStderr();
            target.run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
            testing::internal::GetCapturedStderr();
            ++inputs;
        }
        EXPECT_GT(inputs, 0) << target.name << ": an empty corpus replays nothing";
    }
}

}  // namespace
