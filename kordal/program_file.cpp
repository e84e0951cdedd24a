/*
 * Reads a whole file into memory in pieces of 4096 bytes; an empty file gives an empty vector, not
 * nothing.
 */
#include "kordal/program_file.hpp"

#include <cstdio>

#include "platform/dos/host_files.hpp"
#include "shell/context.hpp"

namespace k2 {

std::optional<std::vector<uint8_t>> read_program_file(const Context& ctx, std::string_view path) {
    std::FILE* file = open_dos_file(ctx.files, path, "rb");
    if (file == nullptr) return std::nullopt;
    std::vector<uint8_t> bytes;
    uint8_t buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
    // fread returns 0 both at the end and on an error, so ferror must decide, before fclose ends
    // the stream.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) return std::nullopt;
    return bytes;
}

}  // namespace k2
