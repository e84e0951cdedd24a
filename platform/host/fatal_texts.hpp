// The texts of the program's endings and host messages: what a fatal error, the exit routine,
// the refused screens and the shell say, in the game's Japanese and beside it in the English edition (KORVEL2_LANG=en).
// UTF-8 here; fatal_text (ending.hpp) gives a row in the edition's language in Shift-JIS.
// A message is made of these texts and of names (files, settings, routines) between them, so
// each row is a piece that stands where the Japanese one stands.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace k2 {

enum class FatalText : uint8_t {
    internal_fault, bad_value, damaged, no_memory, not_found,
    no_memory_bare, cannot_open, cannot_open_stop, invalid_value, invalid_value_bare,
    cannot_create, config_file, config_format, format_string, format_string_bad,
    cannot_write, direction, bad_table_name, name_too_long, only_kdl,
    table_entry_file, table_file, table_bad_option, table_no_right_player, file_in,
    not_found_in_file, high_resolution, screen_modes, already_resident, abnormal_end,
    kordal_error_open, kordal_error_close, no_terminal, shell_return,
};

struct FatalTextRow {
    FatalText text;
    std::string_view japanese;  // the game's text, the default
    std::string_view english;   // our own wording, in the same place of the message
};

inline constexpr std::array<FatalTextRow, 34> kFatalTexts{{
    // a state the program never reaches; the routine follows
    {FatalText::internal_fault, "バグです。ごめんなさい。", "This is a bug. We are sorry."},
    // after the name of a setting or a value and a blank
    {FatalText::bad_value, "の値が異常です。", "has a wrong value."},
    // after a part of the data file and a blank
    {FatalText::damaged, "が異常です。", "is damaged."},
    {FatalText::no_memory, "メモリが足りません。", "Not enough memory."},
    // after "<" and a file name
    {FatalText::not_found, "> が見つかりません。", "> was not found."},
    // the results' store of a match
    {FatalText::no_memory_bare, "メモリが足りません", "Not enough memory"},
    // after "<" and a file name; a routine may follow
    {FatalText::cannot_open, "> がオープンできません", "> cannot be opened"},
    {FatalText::cannot_open_stop, "> がオープンできません。", "> cannot be opened."},
    // after the name of a setting and a blank; the routine follows
    {FatalText::invalid_value, "の値が不正です。", "has an invalid value."},
    {FatalText::invalid_value_bare, "の値が不正です", "has an invalid value"},
    // the score file at a campaign's end
    {FatalText::cannot_create, "ファイルが作れません", "The file cannot be made"},
    // before the configuration file's name; cannot_open follows
    {FatalText::config_file, "コンフィグファイル <", "Configuration file <"},
    // after "Error", the file and the line number: exit code 1
    {FatalText::config_format, "コンフィグファイルの書式が間違っています。", "The configuration file's format is wrong."},
    // a result format: before and after the rest of the format string
    {FatalText::format_string, "書式文字列[", "Format string ["},
    {FatalText::format_string_bad, "]が不正です。", "] is invalid."},
    // after "<" and a file name; the host's reason follows
    {FatalText::cannot_write, "> に書き込めません: ", "> cannot be written: "},
    // after "@di = " and the value; bad_value follows
    {FatalText::direction, " : ディレクション", " : direction "},
    // after "<@:" and a match table's entry
    {FatalText::bad_table_name, "> は不正なファイル名です。", "> is not a valid file name."},
    {FatalText::name_too_long, "ファイル名が長すぎます", "The file name is too long"},
    {FatalText::only_kdl, ".kdl 以外の拡張子は指定しないで下さい", "Give no extension other than .kdl"},
    // before a match table's entry; cannot_open_stop follows
    {FatalText::table_entry_file, "対戦表ファイルにある<", "The match table's file <"},
    // before the match table's name; cannot_open_stop follows
    {FatalText::table_file, "対戦表ファイル <", "Match table file <"},
    // after "<" and a table line that reads as an option: the usage screen follows
    {FatalText::table_bad_option, "> : 対戦表のこの行は正しいオプションではありません。",
     "> : this line of the match table is not a valid option."},
    // after "<" and a table line with one player: the table ends
    {FatalText::table_no_right_player, "> : 対戦表のこの行には右のプレイヤーがありません。対戦表を終わります。",
     "> : this line of the match table has no right player. The match table ends."},
    // "<" folder, file_in, the name sought, not_found_in_file and the routine
    {FatalText::file_in, ">で<", "> holds no <"},
    {FatalText::not_found_in_file, ">を見つけられませんでした", ">"},
    // the screens the game cannot draw on
    {FatalText::high_resolution, "ハイレゾモードでは動きません", "The game does not run in high-resolution mode"},
    {FatalText::screen_modes, "３０ｎ行環境やハイレゾモードには対応していません",
     "Screens of 30 lines or more and high-resolution mode are not supported"},
    {FatalText::already_resident, "既にメモリ上に KORVEL2 がいます", "KORVEL2 is already in memory"},
    // the exit routine of a run that ended while it was still running: three lines
    {FatalText::abnormal_end,
     "\nすいません。プログラムが異常終了しました。\n"
     "エラーが起きた状況などを下記までお知らせ頂ければ幸いです。\n"
     "連絡先: KORVEL II 開発チーム (README.md の案内をご覧ください)\n",
     "\nSorry: the program ended abnormally.\n"
     "We would be glad to hear what happened when the error came about.\n"
     "Contact: the KORVEL II team (see README.md)\n"},
    // a kordal error whose program file is gone: around the error's message, then "<" the
    // file and not_found
    {FatalText::kordal_error_open, "【", "["},
    {FatalText::kordal_error_close, "】というエラーが発生しましたが ", "] came about, but "},
    // the shell key (H) with no terminal on the standard input: the screen goes on
    {FatalText::no_terminal, "端末がないため、シェルは起動できません。", "There is no terminal, so no shell can be started."},
    // before the interactive shell the shell key starts: the way back
    {FatalText::shell_return, "［ｆ・１０］(EXIT)で ＫＯＲＶＥＬⅡに戻ります。", "[f.10] (EXIT) takes you back to KORVEL II."},
}};

constexpr bool fatal_texts_in_order() {
    for (size_t i = 0; i < kFatalTexts.size(); ++i)
        if (static_cast<size_t>(kFatalTexts[i].text) != i) return false;
    return true;
}
static_assert(fatal_texts_in_order(), "rows must follow the order of FatalText");
static_assert(kFatalTexts.size() == static_cast<size_t>(FatalText::shell_return) + 1);

}  // namespace k2
