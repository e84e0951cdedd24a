// The texts of the language's error messages, in the order of KordalMessage. UTF-8 here;
// converted to Shift-JIS when a report is written.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "kordal/program_slot.hpp"

namespace k2 {

inline constexpr std::array<std::string_view, 17> kKordalMessages = {
    "この \" に対応する \" が見つかりません。",         // unmatched_quote: a string literal never closes
    "この｛ に対応する ｝が見つかりません。",           // unmatched_brace: a "{" without its "}"
    "ごめんなさい。ネストが深すぎます。",                // nest_too_deep: braces or groups too deep
    "ゼロで割ってはいけません。",                        // divide_by_zero: "/", "%", "%%", "\" by 0
    "負の数の平方根を取ろうとしました。",                // negative_root: "~" of a negative value
    "二項演算子ではありません。",                        // not_binary_operator: a group goes on wrongly
    "（）の中でファイルエンドに達しました。",            // end_in_group: the text ends in a group
    "単項演算子ではありません。",                        // not_unary_operator: a term starts with nothing
    "＠がないのにファイルエンドに達しました。",          // end_without_at: the text ends before "@"
    "これは文ではありません。",                          // not_statement: no statement starts here
    "｛ があるべきです。",                               // brace_expected: "[" not followed by "{"
    "｛ または ］ があるべきです。",                     // brace_or_bracket_expected: in a selection
    "代入記号があるべきです。",                          // assignment_expected: after a variable
    "?? の後の値が不正です。",                           // bad_marker_index: "??" outside 0..19
    "?@ の１つめの式の後にコンマがありません。",         // marker_comma_missing: "?@x" without ","
    "“\\x”の後に不正な文字列が続いています。",           // bad_hex_escape: "\x" without two hex digits
    "ユーザー変数の添字が変です。",                      // bad_subscript: outside 0..20
};
static_assert(kKordalMessages.size() == static_cast<size_t>(KordalMessage::bad_subscript) + 1);

// The same messages in English, for the tools and the English edition; the order of
// KordalMessage. Our own wording: the game's texts above stay the reference.
inline constexpr std::array<std::string_view, 17> kKordalMessagesEnglish = {
    "This \" has no closing \".",                            // unmatched_quote
    "This { has no matching }.",                              // unmatched_brace
    "Sorry, the nesting is too deep.",                        // nest_too_deep
    "Division by zero.",                                      // divide_by_zero
    "Square root of a negative number.",                      // negative_root
    "Not a binary operator.",                                 // not_binary_operator
    "The file ends inside ( ).",                              // end_in_group
    "Not a unary operator.",                                  // not_unary_operator
    "The file ends without @.",                               // end_without_at
    "This is not a statement.",                               // not_statement
    "A { is expected here.",                                  // brace_expected
    "A { or ] is expected here.",                             // brace_or_bracket_expected
    "An assignment sign is expected here.",                   // assignment_expected
    "The value after ?? is out of range.",                    // bad_marker_index
    "?@ has no comma after its first expression.",            // marker_comma_missing
    "\\x is followed by an invalid character string.",        // bad_hex_escape
    "The user variable's subscript is out of range.",         // bad_subscript
};
static_assert(kKordalMessagesEnglish.size() == kKordalMessages.size());

// The words of an error's report around the message, Japanese and English (the edition's).
enum class ReportWord : uint8_t { unlocated, internal_variable, nest };
struct ReportWordRow {
    ReportWord word;
    std::string_view japanese;
    std::string_view english;
};
inline constexpr std::array<ReportWordRow, 3> kReportWords{{
    // the line after "Error <file> ?? : message" when the error's place is not in the source
    {ReportWord::unlocated, "エラーの発生した部分を検出できませんでした。私が悪いのかも知れません。",
     "The place of the error could not be found. The fault may be mine."},
    // before " = " and the internal variable of the nest level (also in the dump of ":")
    {ReportWord::internal_variable, "内部変数", "internal variable"},
    // before "   = " and the nest level (also in the dump of ":")
    {ReportWord::nest, "ネスト", "nest"},
}};
constexpr bool report_words_in_order() {
    for (size_t i = 0; i < kReportWords.size(); ++i)
        if (static_cast<size_t>(kReportWords[i].word) != i) return false;
    return true;
}
static_assert(report_words_in_order(), "rows must follow the order of ReportWord");

inline std::string_view report_word(ReportWord w, bool english) {
    const ReportWordRow& row = kReportWords[static_cast<size_t>(w)];
    return english ? row.english : row.japanese;
}

inline std::string_view message_text(KordalMessage m) { return kKordalMessages[static_cast<size_t>(m)]; }
inline std::string_view message_text_english(KordalMessage m) {
    return kKordalMessagesEnglish[static_cast<size_t>(m)];
}
// Both, as the tools print a kordal error: the game's text first, then the English one in
// parentheses ("ゼロで割ってはいけません。 (Division by zero.)").
inline std::string message_text_both(KordalMessage m) {
    return std::string(message_text(m)) + " (" + std::string(message_text_english(m)) + ")";
}

}  // namespace k2
