// The PC-9801 keyboard, one row per key: scan code, the name key scripts use, and the
// character it types plain, with SHIFT, in kana mode and in kana mode with SHIFT (0: none).
// Data only; platform/keyboard reads it.
#pragma once

#include <array>
#include <cstdint>

namespace k2 {

// One physical key. The typed characters are fixed per key here, while typed_character in
// keyboard.cpp picks the column from the SHIFT and kana state and works out the CAPS and CTRL
// variants itself, so those two need no columns.
struct KeyRow {
    // Also the key's place in the held-key bitmaps: scan / 8 is the group and scan % 8 the bit, so
    // L at 0x25 is group 4, bit 5.
    uint8_t scan;
    // Must be upper case, since scan_of_key_name raises its input to upper case before comparing.
    // Aliases such as ENTER and ALT are translated there and have no rows.
    const char* name;
    // A key with 0 here can still enter the key buffer: ROLLUP is queued with its scan code and
    // character 0.
    uint8_t plain, shifted, kana, kana_shifted;
};

// Rows must stay in ascending scan order at least up to 0x40, because key_for_character stops at
// the first row from there on. The size must equal the number of rows: spare elements would have a
// null name, which scan_of_key_name would compare as a string. Scan codes may have gaps, such as
// 0x57 to 0x5F; a lookup there finds no row.
inline constexpr std::array<KeyRow, 104> kKeyRows{{
    {0x00, "ESC", 0x1B, 0x1B, 0x1B, 0x1B},
    {0x01, "1", '1', '!', 0xC7, 0xC7},
    {0x02, "2", '2', '"', 0xCC, 0xCC},
    {0x03, "3", '3', '#', 0xB1, 0xA7},
    {0x04, "4", '4', '$', 0xB3, 0xA9},
    {0x05, "5", '5', '%', 0xB4, 0xAA},
    {0x06, "6", '6', '&', 0xB5, 0xAB},
    {0x07, "7", '7', '\'', 0xD4, 0xAC},
    {0x08, "8", '8', '(', 0xD5, 0xAD},
    {0x09, "9", '9', ')', 0xD6, 0xAE},
    {0x0A, "0", '0', 0, 0xDC, 0xA6},
    {0x0B, "MINUS", '-', '=', 0xCE, 0xCE},
    {0x0C, "CARET", '^', '~', 0xCD, 0xCD},
    {0x0D, "YEN", 0x5C, '|', 0xB0, 0xB0},
    {0x0E, "BS", 0x08, 0x08, 0x08, 0x08},
    {0x0F, "TAB", 0x09, 0x09, 0x09, 0x09},
    {0x10, "Q", 'q', 'Q', 0xC0, 0xC0},
    {0x11, "W", 'w', 'W', 0xC3, 0xC3},
    {0x12, "E", 'e', 'E', 0xB2, 0xA8},
    {0x13, "R", 'r', 'R', 0xBD, 0xBD},
    {0x14, "T", 't', 'T', 0xB6, 0xB6},
    {0x15, "Y", 'y', 'Y', 0xDD, 0xDD},
    {0x16, "U", 'u', 'U', 0xC5, 0xC5},
    {0x17, "I", 'i', 'I', 0xC6, 0xC6},
    {0x18, "O", 'o', 'O', 0xD7, 0xD7},
    {0x19, "P", 'p', 'P', 0xBE, 0xBE},
    {0x1A, "AT", '@', '`', 0xDE, 0xDE},
    {0x1B, "LBRACKET", '[', '{', 0xDF, 0xA2},
    {0x1C, "RETURN", 0x0D, 0x0D, 0x0D, 0x0D},
    {0x1D, "A", 'a', 'A', 0xC1, 0xC1},
    {0x1E, "S", 's', 'S', 0xC4, 0xC4},
    {0x1F, "D", 'd', 'D', 0xBC, 0xBC},
    {0x20, "F", 'f', 'F', 0xCA, 0xCA},
    {0x21, "G", 'g', 'G', 0xB7, 0xB7},
    {0x22, "H", 'h', 'H', 0xB8, 0xB8},
    {0x23, "J", 'j', 'J', 0xCF, 0xCF},
    {0x24, "K", 'k', 'K', 0xC9, 0xC9},
    {0x25, "L", 'l', 'L', 0xD8, 0xD8},
    {0x26, "SEMICOLON", ';', '+', 0xDA, 0xDA},
    {0x27, "COLON", ':', '*', 0xB9, 0xB9},
    {0x28, "RBRACKET", ']', '}', 0xD1, 0xA3},
    {0x29, "Z", 'z', 'Z', 0xC2, 0xAF},
    {0x2A, "X", 'x', 'X', 0xBB, 0xBB},
    {0x2B, "C", 'c', 'C', 0xBF, 0xBF},
    {0x2C, "V", 'v', 'V', 0xCB, 0xCB},
    {0x2D, "B", 'b', 'B', 0xBA, 0xBA},
    {0x2E, "N", 'n', 'N', 0xD0, 0xD0},
    {0x2F, "M", 'm', 'M', 0xD3, 0xD3},
    {0x30, "COMMA", ',', '<', 0xC8, 0xA4},
    {0x31, "PERIOD", '.', '>', 0xD9, 0xA1},
    {0x32, "SLASH", '/', '?', 0xD2, 0xA5},
    {0x33, "UNDERSCORE", '_', '_', 0xDB, 0xDB},
    {0x34, "SPACE", ' ', ' ', ' ', ' '},
    {0x35, "XFER", 0, 0, 0, 0},
    {0x36, "ROLLUP", 0, 0, 0, 0},
    {0x37, "ROLLDOWN", 0, 0, 0, 0},
    {0x38, "INS", 0, 0, 0, 0},
    {0x39, "DEL", 0x7F, 0x7F, 0x7F, 0x7F},
    {0x3A, "UP", 0, 0, 0, 0},
    {0x3B, "LEFT", 0, 0, 0, 0},
    {0x3C, "RIGHT", 0, 0, 0, 0},
    {0x3D, "DOWN", 0, 0, 0, 0},
    {0x3E, "HOME", 0, 0, 0, 0},
    {0x3F, "HELP", 0, 0, 0, 0},
    {0x40, "KP-", '-', '-', '-', '-'},
    {0x41, "KP/", '/', '/', '/', '/'},
    {0x42, "KP7", '7', '7', '7', '7'},
    {0x43, "KP8", '8', '8', '8', '8'},
    {0x44, "KP9", '9', '9', '9', '9'},
    {0x45, "KP*", '*', '*', '*', '*'},
    {0x46, "KP4", '4', '4', '4', '4'},
    {0x47, "KP5", '5', '5', '5', '5'},
    {0x48, "KP6", '6', '6', '6', '6'},
    {0x49, "KP+", '+', '+', '+', '+'},
    {0x4A, "KP1", '1', '1', '1', '1'},
    {0x4B, "KP2", '2', '2', '2', '2'},
    {0x4C, "KP3", '3', '3', '3', '3'},
    {0x4D, "KP=", '=', '=', '=', '='},
    {0x4E, "KP0", '0', '0', '0', '0'},
    {0x4F, "KP,", ',', ',', ',', ','},
    {0x50, "KP.", '.', '.', '.', '.'},
    {0x51, "NFER", 0, 0, 0, 0},
    {0x52, "VF1", 0, 0, 0, 0},
    {0x53, "VF2", 0, 0, 0, 0},
    {0x54, "VF3", 0, 0, 0, 0},
    {0x55, "VF4", 0, 0, 0, 0},
    {0x56, "VF5", 0, 0, 0, 0},
    {0x60, "STOP", 0, 0, 0, 0},
    {0x61, "COPY", 0, 0, 0, 0},
    {0x62, "F1", 0, 0, 0, 0},
    {0x63, "F2", 0, 0, 0, 0},
    {0x64, "F3", 0, 0, 0, 0},
    {0x65, "F4", 0, 0, 0, 0},
    {0x66, "F5", 0, 0, 0, 0},
    {0x67, "F6", 0, 0, 0, 0},
    {0x68, "F7", 0, 0, 0, 0},
    {0x69, "F8", 0, 0, 0, 0},
    {0x6A, "F9", 0, 0, 0, 0},
    {0x6B, "F10", 0, 0, 0, 0},
    {0x70, "SHIFT", 0, 0, 0, 0},
    {0x71, "CAPS", 0, 0, 0, 0},
    {0x72, "KANA", 0, 0, 0, 0},
    {0x73, "GRPH", 0, 0, 0, 0},
    {0x74, "CTRL", 0, 0, 0, 0},
}};

// Scan codes of the keys the platform itself treats specially.
inline constexpr uint8_t kScanEsc = 0x00;
// The lowest modifier code, and also a boundary: press_key queues nothing for codes from here up.
inline constexpr uint8_t kScanShift = 0x70;
// CAPS and KANA act as locks: a press toggles them and a release is ignored.
inline constexpr uint8_t kScanCaps = 0x71;
inline constexpr uint8_t kScanKana = 0x72;
// Group 14, bit 4. Group 14 holds the modifiers and is outside the groups that count as a key
// being down.
inline constexpr uint8_t kScanCtrl = 0x74;

}  // namespace k2
