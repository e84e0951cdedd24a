// The match-table runner: every match of a table file played in order, headless if fast_mode
// says so, with directive lines changing the settings between matches. It ends the program.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace k2 {

struct Context;

// Plays the table named by match_table_file; never returns.
[[noreturn]] void run_match_table(Context& ctx);

// The screen, prepared once: the background of back_ground on both pages and in the store.
void match_table_screen(Context& ctx);

// Loads one player of the next match: side 0 right, side 1 left; `entry` is a program path or
// "@:" and a built-in opponent's name.
void load_table_entry(Context& ctx, std::string_view entry, int side);

// Loads a built-in opponent by name ("normal_3", "Hard_A"); a name that is none is fatal.
void load_builtin_entry(Context& ctx, std::string_view name, int side);

// The number 0..29 of a built-in opponent's name, or -1: a rank prefix and one stage 1..a.
int builtin_number(std::string_view name);

// Closes the table and ends the program through the title's brief showing.
[[noreturn]] void end_match_table(Context& ctx, std::FILE* file);

}  // namespace k2
