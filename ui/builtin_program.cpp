/*
 * Reads the program block that campaign_stage selects and hands its bytes to the loader.
 */
#include "ui/builtin_program.hpp"

#include "datafile_offsets.hpp"
#include "kordal/loader.hpp"
#include "platform/dos/data_access.hpp"
#include "shell/context.hpp"
#include "ui/status_panel.hpp"

namespace k2 {

std::vector<uint8_t> read_builtin_block(Context& ctx, int k) {
    // Binary mode, so that no byte is translated or taken as an end of file.
    FileStream block = open_section(ctx.files, kCampaignOffsets[static_cast<size_t>(k)], "rb");
    return read_rest(block.get());
}

void load_builtin_program(Context& ctx, int side) {
    load_program(ctx, side, read_builtin_block(ctx, ctx.campaign_stage));
}

}  // namespace k2
