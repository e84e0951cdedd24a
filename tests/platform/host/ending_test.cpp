// The fatal ending: its framed message on the standard error stream and its exit code.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/host/ending.hpp"
#include "platform/host/host_text.hpp"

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

// The shared texts of fatal errors in the edition's language.
TEST(FatalError, TheSharedTextsComeInEnglishInTheEnglishEdition) {
    EXPECT_EQ(k2::fatal_text(k2::FatalText::not_found), k2::utf8_to_sjis("> が見つかりません。"));
    setenv("KORVEL2_LANG", "en", 1);
    EXPECT_EQ(k2::fatal_text(k2::FatalText::not_found), "> was not found.");
    EXPECT_EQ(k2::fatal_text(k2::FatalText::no_memory), "Not enough memory.");
    unsetenv("KORVEL2_LANG");
}

}  // namespace
