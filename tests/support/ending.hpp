// Test helper: observing an ending of the program (fatal errors and the exits unwind as
// ProgramExit) together with what it wrote on the standard error stream.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/host/ending.hpp"

namespace k2test {

// Runs `body`, which must end the program; returns the ending and what it wrote on stderr.
template <typename Body>
std::pair<k2::ProgramExit, std::string> ending_of(Body body) {
    testing::internal::CaptureStderr();
    try {
        body();
    } catch (const k2::ProgramExit& ending) {
        return {ending, testing::internal::GetCapturedStderr()};
    }
    std::string err = testing::internal::GetCapturedStderr();
    ADD_FAILURE() << "no ending; stderr: " << err;
    return {k2::ProgramExit{-1, k2::ExitPath::quick}, err};
}

}  // namespace k2test
