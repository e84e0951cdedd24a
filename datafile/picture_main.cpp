// The standalone picture decoder: runs the title-picture program on an offset into KORVEL2.dat
// or on a picture file, as the game does, and writes what it painted as a PNG.
//
//   korvel2_picture [--data KORVEL2.dat] [--palette palette.txt | --title-palette] ARGUMENT OUT.png
//   korvel2_picture [options] --file PICTURE OUT.png
//
// ARGUMENT is what the title program takes: a decimal offset (any argument whose first byte is
// at most "9") or the name of a picture file (so it begins with a letter: "./x.pic" and "/x.pic"
// count as offsets). --file reads a picture file by any host path and paints it the same way. The data file defaults to KORVEL2.dat beside this
// command. The picture is composed with the data file's palette section, a palette text, or the
// title's own palette at full brightness. Ends with the title program's exit code (0 painted,
// 1 the file cannot be opened, 2 no memory, 3 a bad path or picture); 4 for a wrong command line
// or a PNG that cannot be written.
#include <dirent.h>
#include <strings.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "datafile/asset_readers.hpp"
#include "datafile/picture_codec.hpp"
#include "datafile/sections.hpp"
#include "datafile/title_program.hpp"

namespace {

using namespace k2;

using Levels = std::array<std::array<uint8_t, 3>, 16>;

// Opens a host path whose components may differ in letter case from the names on disk (the
// title program folds its own path to lower case).
std::FILE* open_any_case(const std::string& path) {
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) return f;
    std::string resolved = path.rfind('/', 0) == 0 ? "/" : "";
    std::size_t start = resolved.size();
    while (start < path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(start, end - start);
        start = end + 1;
        if (part.empty()) continue;
        std::string match = part;
        if (DIR* dir = opendir(resolved.empty() ? "." : resolved.c_str())) {
            while (dirent* e = readdir(dir))
                if (strcasecmp(e->d_name, part.c_str()) == 0) {
                    match = e->d_name;
                    break;
                }
            closedir(dir);
        }
        if (!resolved.empty() && resolved.back() != '/') resolved += '/';
        resolved += match;
    }
    return std::fopen(resolved.c_str(), "rb");
}

std::string own_directory() {
    char buf[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "./";
    std::string path(buf, static_cast<std::size_t>(n));
    return path.substr(0, path.rfind('/') + 1);
}

// The 16 levels of the palette section of a data file: lines of four numbers.
bool palette_from_data_file(const std::string& data_path, Levels& levels) {
    std::FILE* f = open_any_case(data_path);
    if (!f) return false;
    std::string all;
    char buf[65536];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, f)) all.append(buf, n);
    std::fclose(f);
    const std::size_t marker = all.find("beginning of KORVEL2.PAL\r\n");
    if (marker == std::string::npos) return false;
    std::size_t pos = marker + std::strlen("beginning of KORVEL2.PAL\r\n");
    for (int line = 0; line < 16; ++line) {
        int v[4];
        if (std::sscanf(all.c_str() + pos, "%d %d %d %d", &v[0], &v[1], &v[2], &v[3]) != 4) return false;
        if (v[0] >= 0 && v[0] < 16)
            for (int c = 0; c < 3; ++c) levels[v[0]][c] = static_cast<uint8_t>(v[c + 1] & 15);
        pos = all.find('\n', pos);
        if (pos == std::string::npos) return false;
        ++pos;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string data = own_directory() + "KORVEL2.dat";
    std::string palette_file;
    bool title_palette = false;
    std::string picture_file;
    std::vector<std::string> rest;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--data" && i + 1 < argc) data = argv[++i];
        else if (a == "--palette" && i + 1 < argc) palette_file = argv[++i];
        else if (a == "--title-palette") title_palette = true;
        else if (a == "--file" && i + 1 < argc) picture_file = argv[++i];
        else rest.push_back(a);
    }
    if (!picture_file.empty()) rest.insert(rest.begin(), picture_file);
    if (rest.size() != 2) {
        std::fprintf(stderr,
                     "usage: korvel2_picture [--data KORVEL2.dat] [--palette FILE | --title-palette]\n"
                     "                       OFFSET|NAME|--file PICTURE OUT.png\n");
        return 4;
    }
    std::vector<std::array<uint8_t, kPlaneStreamBytes>> store(4);
    PlaneSpans planes;
    for (int p = 0; p < 4; ++p) planes[p] = std::span<uint8_t>(store[p]);

    int code = title_cannot_open;
    if (picture_file.empty()) {
        code = run_title_program(data, rest[0], planes, open_any_case);
    } else if (std::FILE* f = std::fopen(picture_file.c_str(), "rb")) {
        std::vector<uint8_t> picture(kPictureMaxBytes);
        picture.resize(std::fread(picture.data(), 1, picture.size(), f));
        std::fclose(f);
        code = paint_picture(picture, planes);
    }
    if (code != title_painted && code != title_bad_path_or_picture) {
        std::fprintf(stderr, "korvel2_picture: the title program ended with exit code %d\n", code);
        return code;
    }

    Levels levels{};
    try {
        if (title_palette) {
            levels[1] = {15, 0, 0};   // red at the level
            levels[2] = {9, 9, 9};    // grey at level - 6
            levels[8] = {15, 15, 15}; // grey at the level
        } else if (!palette_file.empty()) {
            levels = build::parse_palette_levels(palette_file);
        } else if (!palette_from_data_file(data, levels)) {
            for (int i = 0; i < 16; ++i) levels[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i)};
        }
        PicturePlanes shown;
        for (int p = 0; p < 4; ++p) shown[p].assign(store[p].begin(), store[p].begin() + kVisiblePlaneBytes);
        build::write_indexed_png(rest[1], build::planes_to_indices(shown), levels);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "korvel2_picture: %s\n", e.what());
        return 4;
    }
    if (code != title_painted) std::fprintf(stderr, "korvel2_picture: the title program ended with exit code 3\n");
    return code;
}
