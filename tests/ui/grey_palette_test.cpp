// The grey palettes of graph_mode mono and note through the fade before a table match and a
// campaign match: the fade works from the table the mode filled, so every colour index shows
// its grey (mono) or its note colour, as in a confrontation.
#include <gtest/gtest.h>

#include <string>

#include "platform/host/frame.hpp"
#include "platform/machine/graphics.hpp"
#include "platform/machine/palette.hpp"
#include "shell/startup.hpp"
#include "tests/ui/campaign_fixture.hpp"
#include "ui/campaign.hpp"
#include "ui/match_table.hpp"

namespace {

constexpr int kStripe = 40;  // pixels per colour index across the screen

// The colour index i shows in the mode, as 0xRRGGBB: grey i, or in note the step i / 2 of the
// grey ramp as green 12, red 14 and blue 15 by its bits.
uint32_t expected_rgb(char mode, int i) {
    int red = i, green = i, blue = i;
    if (mode == 'n') {
        const int step = i / 2;
        green = (step & 4) ? 12 : 0;
        red = (step & 2) ? 14 : 0;
        blue = (step & 1) ? 15 : 0;
    }
    return static_cast<uint32_t>(red * 17) << 16 | static_cast<uint32_t>(green * 17) << 8 | static_cast<uint32_t>(blue * 17);
}

TEST(GreyPalette, TheFadeBeforeTableAndCampaignMatchesKeepsTheModesRamp) {
    struct Path {
        const char* name;
        void (*prepare)(k2::Context&);
    };
    const Path paths[] = {
        {"table", [](k2::Context& ctx) { k2::match_table_screen(ctx); }},
        {"campaign", [](k2::Context& ctx) {
             ctx.settings.rank = 0;
             ctx.campaign_stage = 0;
             k2::prepare_stage(ctx);
         }},
    };
    for (char mode : {'m', 'n'}) {
        for (const Path& path : paths) {
            SCOPED_TRACE(std::string(1, mode) + " " + path.name);
            k2test::ProgramDir dir;
            auto ctx = k2test::context_in(dir);
            ctx->settings.graph_mode = mode;
            k2::set_palette_for_mode(*ctx);
            path.prepare(*ctx);
            k2::fade(ctx->machine, 0);  // what both paths do before play_match
            // Sixteen stripes, one per colour index, compared pixel by pixel.
            k2::set_pages(ctx->machine, 0, 0);
            for (int i = 0; i < 16; ++i) k2::fill_rect(ctx->machine, i * kStripe, 0, (i + 1) * kStripe, 400, i);
            k2::graphics_display(ctx->machine, 1);
            ctx->machine.text_shown = false;
            k2::Frame frame;
            k2::compose_frame(ctx->machine, frame);
            int wrong = 0;
            for (int y = 0; y < 400; ++y)
                for (int x = 0; x < 640; ++x)
                    wrong += frame[static_cast<size_t>(y * 640 + x)] != expected_rgb(mode, x / kStripe);
            EXPECT_EQ(wrong, 0);
            for (int i = 0; i < 16; ++i)
                EXPECT_EQ(frame[static_cast<size_t>(i * kStripe)], expected_rgb(mode, i)) << "index " << i;
        }
    }
}

}  // namespace
