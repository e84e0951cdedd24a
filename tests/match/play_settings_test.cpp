// The one table of the play settings: every row is carried both ways between the settings and a
// match record, stored and read back by the match file at both ends of its range, refused past
// them, and set by its own option letter and nothing else.
#include <gtest/gtest.h>

#include <string>

#include "match/match_file.hpp"
#include "match/play_settings.hpp"
#include "settings/command_line.hpp"
#include "shell/context.hpp"

namespace {

using k2::kPlaySettingFields;
using k2::PlaySettingField;

// Every play setting's word of the settings, in table order.
std::vector<int16_t> words_of(const k2::Settings& s) {
    std::vector<int16_t> words;
    for (const PlaySettingField& f : kPlaySettingFields) words.push_back(s.*f.setting);
    return words;
}

TEST(PlaySettings, EveryRowIsCarriedBothWaysAlone) {
    for (const PlaySettingField& f : kPlaySettingFields) {
        for (const int16_t value : {f.low, f.high}) {
            k2::Settings s;
            s.*f.setting = value;
            const k2::PlaySettings p = k2::play_settings_of(s);
            EXPECT_EQ(p.*f.played, value) << f.name;
            k2::Settings back;
            k2::apply_play_settings(back, p);
            EXPECT_EQ(words_of(back), words_of(s)) << f.name << " " << value;
        }
    }
}

TEST(PlaySettings, TheFlagsAreCarriedBothWays) {
    k2::Settings s;
    s.play_mode = k2::PlayMode::campaign;
    s.show_memory = true;
    const k2::PlaySettings p = k2::play_settings_of(s);
    EXPECT_TRUE(p.campaign);
    EXPECT_TRUE(p.show_memory);
    k2::Settings back;
    k2::apply_play_settings(back, p);
    EXPECT_EQ(back.play_mode, k2::PlayMode::campaign);
    EXPECT_TRUE(back.show_memory);
}

// A match of two one-statement programs and no rounds: enough for its settings lines.
k2::MatchRecord small_match() {
    k2::MatchRecord m;
    for (k2::SideRecord& side : m.sides) {
        side.program_name = "a.kdl";
        side.source = {'@', '\r', '\n'};
    }
    return m;
}

TEST(PlaySettings, AMatchFileKeepsEveryRowAtBothEndsOfItsRangeAndRefusesPastThem) {
    for (const PlaySettingField& f : kPlaySettingFields) {
        for (const int16_t value : {f.low, f.high}) {
            k2::MatchRecord m = small_match();
            m.settings.*f.played = value;
            const std::string text = k2::write_match_file(m);
            EXPECT_NE(text.find(std::string("\nset ") + f.name + " " + std::to_string(value) + "\n"), std::string::npos) << f.name;
            EXPECT_EQ(k2::read_match_file(text).settings, m.settings) << f.name << " " << value;
        }
        for (const int outside : {f.low - 1, f.high + 1}) {
            std::string text = k2::write_match_file(small_match());
            const std::string line = std::string("\nset ") + f.name + " ";
            const size_t at = text.find(line) + line.size();
            text.replace(at, text.find('\n', at) - at, std::to_string(outside));
            EXPECT_THROW(k2::read_match_file(text), k2::MatchFileError) << f.name << " " << outside;
        }
    }
}

// The record's other words at the ends of their ranges come back as they were written: the seed's
// 32 bits, the date's bytes, the carried forces and controls.
TEST(MatchFileEdges, EveryWordAtItsEndsIsReadBackAsWritten) {
    k2::MatchRecord m = small_match();
    m.seed = 0xFFFFFFFFu;
    m.date = "2027-01-04 23:59:59 \\ \x82\xa0";
    m.carried.force[0] = {-32768, 24, 1};
    m.carried.force[1] = {32767, 0, -1};
    m.carried.controls[0] = {8, 1, 0};
    m.carried.previous[1] = {{-5, 1, 1}};
    const k2::MatchRecord back = k2::read_match_file(k2::write_match_file(m));
    EXPECT_EQ(back.seed, m.seed);
    EXPECT_EQ(back.date, m.date);
    EXPECT_EQ(back.carried, m.carried);
    m.seed = 65536;
    EXPECT_EQ(k2::read_match_file(k2::write_match_file(m)).seed, 65536u);
}

TEST(PlaySettings, EveryRowsOptionLetterSetsItsSettingAndNoOther) {
    for (const PlaySettingField& f : kPlaySettingFields) {
        const bool number = f.kind == k2::PlayOption::number;
        k2::Context ctx;
        const std::vector<int16_t> before = words_of(ctx.settings);
        // The two values an option gives: digits at both ends of a common range, or "+" and "-".
        const std::string first = number ? "1" : "+", second = number ? "10" : "-";
        k2::apply_option(ctx, std::string(1, f.option) + first);
        const std::vector<int16_t> after_first = words_of(ctx.settings);
        k2::apply_option(ctx, std::string(1, f.option) + second);
        const std::vector<int16_t> after_second = words_of(ctx.settings);
        for (size_t i = 0; i < kPlaySettingFields.size(); ++i) {
            if (&kPlaySettingFields[i] == &f) {
                EXPECT_NE(after_first[i], after_second[i]) << "-" << f.option << " does not set " << f.name;
                if (number) {
                    EXPECT_EQ(after_second[i], 10) << f.name;
                }
            } else {
                EXPECT_EQ(after_first[i], before[i]) << "-" << f.option << " sets " << kPlaySettingFields[i].name;
                EXPECT_EQ(after_second[i], before[i]) << "-" << f.option << " sets " << kPlaySettingFields[i].name;
            }
        }
        EXPECT_EQ(k2::play_setting_of_option(static_cast<char>(f.option - 'a' + 'A')), &f) << f.name;
    }
    EXPECT_EQ(k2::play_setting_of_option('f'), nullptr) << "fast mode does not act on play";
}

}  // namespace
