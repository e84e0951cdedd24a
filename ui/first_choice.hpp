// Each side's state at start-up and its first choice, taken from the player path of the command
// line or the configuration file: a program file, a directory (ending in a backslash), a file
// pattern, a built-in opponent ("@:normal_3"), or a human ("*Human*").
#pragma once

namespace k2 {

struct Context;

// Both sides on the current drive, every usable drive slot at that drive's current directory.
void init_sides(Context& ctx);

// The first choice of both sides: right_player_file for side 0, left_player_file for side 1.
void make_first_choices(Context& ctx);

// The side's player path taken as its choice; every malformed or missing path is fatal.
void select_from_argument(Context& ctx, int side);

// The fatal error of a side's named program that is not there: "<path.kdl> not found".
[[noreturn]] void named_program_not_found(Context& ctx, int side);

// The built-in opponent named after the path's first ":"; a name that is none keeps the choice.
void select_campaign_entry(Context& ctx, int side);

}  // namespace k2
