#include "ui/help.hpp"

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "datafile_offsets.hpp"

#include "platform/dos/data_access.hpp"
#include "platform/host/ending.hpp"
#include "platform/host/host_text.hpp"
#include "platform/host/language.hpp"
#include "platform/machine/keyboard.hpp"
#include "platform/machine/text_layer.hpp"
#include "shell/context.hpp"
#include "ui/selection_screen_draw.hpp"

namespace k2 {

namespace {

constexpr std::string_view kPageBreak = "\x01";  // a line of its own ends a page
constexpr std::string_view kEnd = "";            // ends the help
constexpr int kCyan = 3, kYellow = 14;
constexpr int kLastRow = kListRows - 1;          // holds "<Press any key>" when a page is full

// The key reference, read in order (UTF-8 here, Shift-JIS on the screen).
constexpr std::array<std::string_view, 51> kHelpPages{{
    // Page 1: the selection screen.
    "【プレイヤー選択中】",
    "8 2 (ten key)↑↓: ウィンドウ内カーソル移動",
    "4 6 (ten key)←→: ウィンドウ間カーソル移動",
    "@ : 逆側のプレイヤーと同じファイルに移動する",
    "C : 左右のプレイヤーを入れ替える",
    "H : シェル",
    "O : オプション設定画面に行く",
    "S : ソートオプションを変更する",
    "T : カレントディレクトリを表示する",
    "V : ビューワー（ページャー）を起動する",
    "X : ゲームを開始する",
    "\\ : Any Direc. → Root → Current → Root",
    "BS : 親ディレクトリに移動する",
    kPageBreak,
    // Page 2: the selection screen, continued.
    "【プレイヤー選択中】",
    "F/M : ファイルマスクを設定する",
    "L/D : ドライブを変更する",
    "RLUP : ファイル選択で、ページアップ",
    "RLDN : ファイル選択で、ページダウン",
    "ESC/Q : タイトル画面に戻る",
    "DEL/G : ファイル名の大文字／小文字を切り替え",
    "TAB/W : Right → Left → Right",
    "HOME/A : ファイルマスクの on／off",
    "shift+H : シェル後、背景取り込み",
    "ctrl+RLUP : ファイル選択で、ボトム ",
    "ctrl+RLDN : ファイル選択で、トップ",
    "shift+Ret/E : エディタを立ち上げる",
    kPageBreak,
    // Page 3: during a match, the PC's key beside the PC-9801's (docs/keys.md). INS's fast mode
    // shows nothing of the match; DEL is the way back.
    "【ゲーム中】",
    "f･5 (F5) : ポース／ポース解除",
    "INS (Insert) : 画面表示抑止 (高速モード)",
    "CAPS on で INS : 簡易表示",
    "DEL (Delete) : 画面表示開始 (高速モード解除)",
    "vf･1 (Alt+1) : replay = always",
    "vf･2 (Alt+2) : replay = off",
    "vf･3 (Alt+3) : replay = if left won",
    "vf･4 (Alt+4) : replay = if right won",
    "vf･5 (Alt+5) : replay = if not even",
    kPageBreak,
    // Page 4: during a replay.
    "【リプレイ中】",
    "f･1 : ラウンド開始時刻にジャンプ",
    "f･2 : 高速巻き戻し",
    "f･3 : 逆回し再生",
    "f･4 : スロー逆回し／コマ戻し",
    "f･5 : ポース／ポース解除",
    "f･6 : スロー再生／コマ送り",
    "f･7 : 再生",
    "f･8 : 早送り",
    "f･9 : メモリーした時刻にジャンプ",
    "f･10 : 今の時刻をメモリーする",
    kEnd,
}};

// The help's lines in Shift-JIS, page breaks and the end as in kHelpPages: the table's, or in
// the English edition the data file's English section (a "%" line ends a page).
std::vector<std::string> help_lines(Context& ctx) {
    std::vector<std::string> lines;
    if (!english_edition()) {
        for (std::string_view line : kHelpPages) lines.push_back(utf8_to_sjis(line));
        return lines;
    }
    FileStream file = open_section(ctx.files, section_offset(EnglishSection::hlp), "rb");
    std::string line;
    for (int c = 0; (c = std::fgetc(file.get())) != EOF;) {
        if (c != '\n') {
            if (c != '\r') line += static_cast<char>(c);
            continue;
        }
        if (line == "$") break;
        lines.push_back(line == "%" ? std::string(kPageBreak) : line);
        line.clear();
    }
    if (lines.empty() || line != "$") fatal_error({"<KORVEL2.dat> ", fatal_text(FatalText::damaged), "(show_help)"});
    lines.emplace_back(kEnd);
    return lines;
}

// Draws "<Press any key>" and waits for a key after every key was let go; true when it was ESC.
bool press_any_key(Context& ctx) {
    set_text_colour(ctx.machine, kWhiteText);
    print_game_text(ctx.machine, "%-22s", "<Press any key>");
    wait_release(ctx.machine, 10);
    wait_key_down(ctx.machine);
    if (key_held(ctx.machine, 0, 0)) return true;
    wait_release(ctx.machine, 10);
    return false;
}

// One line: the key part before the first ":" in cyan, the rest in yellow without the colon; a
// line without ":" in white. The rest of the row is blanked.
void draw_help_line(Context& ctx, const std::string& line) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) {
        set_text_colour(ctx.machine, kWhiteText);
        console_printf(ctx.machine, "%s", line.c_str());
    } else {
        set_text_colour(ctx.machine, kCyan);
        console_printf(ctx.machine, "%s", line.substr(0, colon).c_str());
        set_text_colour(ctx.machine, kYellow);
        console_printf(ctx.machine, "%s", line.substr(colon + 1).c_str());
    }
    const int used = static_cast<int>(line.size()) - (colon == std::string::npos ? 0 : 1);
    set_text_colour(ctx.machine, kWhiteText);
    if (used < 44) console_printf(ctx.machine, "%*s", 44 - used, "");
}

}  // namespace

void show_help(Context& ctx) {
    const std::vector<std::string> lines = help_lines(ctx);
    size_t index = 0;
    for (;;) {
        clear_list_window(ctx);
        for (int row = 0; row < kListRows; ++row) {
            set_cursor_position(ctx.machine, kListColumn, kFirstListRow + row);
            set_text_colour(ctx.machine, kWhiteText);
            const std::string& line = lines[index];
            if (line == kEnd) {
                press_any_key(ctx);
                return;
            }
            if (line == kPageBreak) {
                if (press_any_key(ctx)) return;
                ++index;
                break;
            }
            if (row == kLastRow) {
                if (press_any_key(ctx)) return;
                break;  // the line opens the next page
            }
            draw_help_line(ctx, line);
            ++index;
        }
    }
}

}  // namespace k2
