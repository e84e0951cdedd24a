// The confrontation mode's loop of choosing and playing.
#include "kordal/loader.hpp"
#include "match/rules.hpp"
#include "platform/keyboard.hpp"
#include "shell/context.hpp"
#include "shell/exit.hpp"
#include "ui/selection.hpp"

namespace k2 {

void selection_screen(Context& ctx) {
    // Choosing on the screen needs its interactive steps; until they exist, only the players
    // given at start-up play, with sudden_exec, and the mode otherwise returns to the title.
    if (!ctx.settings.sudden_exec) return;
    ctx.selection.cur_side = 0;
    for (;;) {
        begin_selection_round(ctx);
        hand_over_players(ctx);
        play_match(ctx);
        free_programs(ctx);
        flush_keys(ctx);
        if (ctx.settings.sudden_exec) orderly_exit(0);
    }
}

}  // namespace k2
