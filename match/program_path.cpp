/*
 * Turns a side's menu choice into the path text shown for it, joining drive or directory, file
 * name and extension, then lowering the case of the whole.
 */
#include "match/program_path.hpp"

#include "platform/machine/console.hpp"
#include "shell/context.hpp"

namespace k2 {

std::string lower_dos_text(std::string text) {
    for (size_t i = 0; i < text.size(); ++i) {
        auto byte = static_cast<uint8_t>(text[i]);
        if (is_sjis_lead(byte)) {
            ++i;  // the trail byte may look like a letter
        } else if (byte >= 'A' && byte <= 'Z') {
            text[i] = static_cast<char>(byte + ('a' - 'A'));
        }
    }
    return text;
}

std::string selected_program_path(const Context& ctx, int side) {
    const SideState& state = ctx.selection.sides[side];
    if (state.selected == 0) return std::string(kHumanEntry);
    // Drive 0 stands for the @: prefix and has no directory entry, so drive 1 reads dir_paths[0].
    std::string path = state.drive == 0 ? std::string("@:") : state.dir_paths[state.drive - 1u] + "\\";
    path += ctx.players[side].file_name;
    path += ".KDL";
    return lower_dos_text(path);
}

}  // namespace k2
