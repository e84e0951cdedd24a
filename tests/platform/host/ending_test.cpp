// The fatal ending: its framed message on the standard error stream and its exit code.
#include <gtest/gtest.h>

#include "platform/host/ending.hpp"

namespace {

TEST(FatalError, PartsRunTogetherInsideTheFrameAndEndWithCodeTwo) {
    testing::internal::CaptureStderr();
    try {
        k2::fatal_error({"<KORVEL2.dat / ", "c32> ", "bad"});
        FAIL() << "fatal_error returned";
    } catch (const k2::ProgramExit& ending) {
        EXPECT_EQ(ending.code, 2);
        EXPECT_EQ(ending.path, k2::ExitPath::orderly);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "\nThe program was terminated because of lack of memory or the following reason. \n"
              "*** <KORVEL2.dat / c32> bad *** \n");
}

}  // namespace
