/*
 * Steps the menu choice by key and covers or uncovers one text column, keeping no state of its
 * own.
 */
#include "shell/title.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "shell/context.hpp"
#include "shell/exit.hpp"

namespace k2 {

namespace {

constexpr uint16_t kCoverBlock = 0x87;    // a full block of the console's character set
constexpr uint8_t kCoverAttribute = 0x01; // shown, colour black

}  // namespace

int menu_move(int selected, int key) {
    // Items count from 1: the last, kMenuItems, leaves remainder 0 and wraps to 1.
    if (key == '2' || key == 'U') return selected % kMenuItems + 1;
    if (key == '8' || key == 'D') return (selected + 2) % kMenuItems + 1;
    return selected;
}

void cover_column(Context& ctx, int column, bool on) {
    for (int row = 0; row < kTextRows; ++row) {
        TextCell& cell = ctx.machine.text[static_cast<size_t>(row * kTextColumns + column)];
        // Uncovering writes code 0; what stood there before is not kept.
        cell.code = on ? kCoverBlock : 0;
        cell.attr = kCoverAttribute;
    }
}

}  // namespace k2
