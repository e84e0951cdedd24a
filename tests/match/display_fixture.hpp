// Helpers of the display tests: a fresh machine with its retrace handler, and readers of the
// text layer in the two forms the match writes (game font, console).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/host/key_script.hpp"
#include "platform/machine/console.hpp"
#include "platform/machine/text_layer.hpp"
#include "platform/machine/timer.hpp"
#include "shell/context.hpp"

namespace k2::test {

inline std::unique_ptr<Context> fresh_match() {
    auto ctx = std::make_unique<Context>();
    install_retrace_handler(ctx->machine);
    ctx->players[0].player_name = "Righty";
    ctx->players[1].player_name = "Lefty";
    // Square sprites in colours 2, 3 and 15 (the data file's are round).
    const uint8_t colours[kBodies] = {2, 3, 15};
    for (int b = 0; b < kBodies; ++b) {
        Sprite& s = ctx->data.sprites[b];
        s.mask.fill(0xFF);
        for (int plane = 0; plane < 4; ++plane) s.planes[plane].fill((colours[b] >> plane) & 1 ? 0xFF : 0x00);
    }
    return ctx;
}

inline void run_script(Context& ctx, std::string_view script) { ctx.machine.script = parse_key_script(script, "test"); }

// n characters of game text from column, row (both from 1): each takes two cells; a blank cell
// reads as a space.
inline std::string game_text(const Context& ctx, int column, int row, int n) {
    std::string out;
    for (int k = 0; k < n; ++k) {
        const uint16_t code = text_cell(ctx.machine, column - 1 + 2 * k, row - 1).code;
        char c = '?';
        if (code >= 0x7621 && code <= 0x765F) c = static_cast<char>(code - 0x7600);
        else if (code >= 0x7721 && code <= 0x7750) c = static_cast<char>(code - 0x7721 + 0x60);
        else if (code == 0x20 || code == 0) c = ' ';
        out += c;
    }
    return out;
}

// n single-byte cells from column, row (both from 1).
inline std::string console_text(const Context& ctx, int column, int row, int n) {
    std::string out;
    for (int k = 0; k < n; ++k) out += static_cast<char>(text_cell(ctx.machine, column - 1 + k, row - 1).code & 0xFF);
    return out;
}

}  // namespace k2::test
