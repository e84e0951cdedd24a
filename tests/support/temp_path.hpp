// Test helper: a file name in the temporary directory that belongs to this test process alone.
// Test programs run side by side (ctest -j, several build trees at once), so a fixed name there
// could be written by another process between a test's write and its read.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <string_view>

namespace k2test {

inline std::string temp_path(std::string_view name) {
    return ::testing::TempDir() + "k2_" + std::to_string(::getpid()) + "_" + std::string(name);
}

}  // namespace k2test
