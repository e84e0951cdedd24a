// The fatal ending: its framed message on the standard error stream and its exit code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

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

// Every Japanese text of an ending has its English one, which stands in the same place of the
// message: it opens and closes on the same marks ("<", ">", "[", a blank the name before it
// leaves) and spans as many lines, and it is ASCII, so no Japanese is left in the edition.
TEST(FatalError, EveryJapaneseTextHasItsEnglishOneInItsPlace) {
    auto opens_with_mark = [](std::string_view s) { return s.empty() ? '\0' : (s.front() == '>' || s.front() == '\n' ? s.front() : '-'); };
    auto closes_with_mark = [](std::string_view s) { return s.empty() ? '\0' : (s.back() == '<' || s.back() == '\n' ? s.back() : '-'); };
    for (const k2::FatalTextRow& row : k2::kFatalTexts) {
        const std::string name = std::to_string(static_cast<int>(row.text));
        ASSERT_FALSE(row.japanese.empty()) << name;
        ASSERT_FALSE(row.english.empty()) << name << ": " << row.japanese;
        EXPECT_EQ(opens_with_mark(row.english), opens_with_mark(row.japanese)) << row.english;
        EXPECT_EQ(closes_with_mark(row.english), closes_with_mark(row.japanese)) << row.english;
        EXPECT_EQ(std::count(row.english.begin(), row.english.end(), '\n'),
                  std::count(row.japanese.begin(), row.japanese.end(), '\n')) << row.english;
        for (unsigned char b : row.english) EXPECT_LT(b, 0x80) << row.english;
        EXPECT_TRUE(std::any_of(row.japanese.begin(), row.japanese.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
            << "the Japanese row holds Japanese: " << row.japanese;
    }
}

}  // namespace
