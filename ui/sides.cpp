/*
 * Tells whether a side's choice is a directory, and swaps or copies choices by moving one fixed
 * set of fields between the side and player records. The shared file list is not touched, so it
 * has to be rebuilt afterwards.
 */
#include "ui/sides.hpp"

#include <utility>

#include "platform/machine/console.hpp"
#include "shell/context.hpp"
#include "ui/file_list.hpp"

namespace k2 {

bool selected_is_directory(Context& ctx, int side) {
    // On a drive the backslash that ends a directory's name decides; the name must already be in
    // the player record.
    if (ctx.selection.sides[side].drive == 0) return false;
    return ctx.players[side].file_name.find('\\') != std::string::npos;
}

namespace {

// The fields of one side that make up its choice, in the side record and the player record.
void move_choice(SideState& to, PlayerInfo& to_info, const SideState& from, const PlayerInfo& from_info) {
    to.dir_paths = from.dir_paths;
    to.drive = from.drive;
    to.file_mask = from.file_mask;
    to.selected = from.selected;
    to_info.player_name = from_info.player_name;
    to_info.file_name = from_info.file_name;
    to_info.is_human = from_info.is_human;
    to_info.weight_state = from_info.weight_state;
    to_info.weight = from_info.weight;
}

}  // namespace

void swap_side_choices(Context& ctx) {
    // Side 0 is saved first because the first move overwrites it before the second needs it.
    SideState first = ctx.selection.sides[0];
    PlayerInfo first_info = ctx.players[0];
    move_choice(ctx.selection.sides[0], ctx.players[0], ctx.selection.sides[1], ctx.players[1]);
    move_choice(ctx.selection.sides[1], ctx.players[1], first, first_info);
}

void copy_other_side_choice(Context& ctx) {
    const int cur = ctx.selection.cur_side;
    const int other = 1 - cur;
    move_choice(ctx.selection.sides[cur], ctx.players[cur], ctx.selection.sides[other], ctx.players[other]);
}

}  // namespace k2
