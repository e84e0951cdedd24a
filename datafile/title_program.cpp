/*
 * Finds a picture's bytes and hands them to paint_picture, whose result becomes the exit code.
 * run_title_program sorts the argument first: an offset leads to the data file beside
 * title_data_path's cut, anything else is opened as a file name and read from its start. Each
 * failure before painting returns its own code at once.
 */
#include "datafile/title_program.hpp"

#include <climits>
#include <memory>
#include <new>
#include <vector>

#include "datafile/sections.hpp"

namespace k2 {

bool title_argument_is_offset(std::string_view argument) {
    if (argument.empty()) return true;   // the string's terminator is its first byte
    // The cast makes bytes from 80h up negative even where plain char is unsigned.
    return static_cast<int8_t>(argument.front()) <= '9';
}

long title_offset(std::string_view argument) {
    std::size_t i = 0;
    bool negative = false;
    if (i < argument.size() && (argument[i] == '+' || argument[i] == '-')) {
        negative = argument[i] == '-';
        ++i;
    }
    long value = 0;
    for (; i < argument.size() && argument[i] >= '0' && argument[i] <= '9'; ++i) {
        const int digit = argument[i] - '0';
        // The test comes before the multiplication, so nothing overflows; once at LONG_MAX, the
        // value stays there for further digits.
        value = value > (LONG_MAX - digit) / 10 ? LONG_MAX : value * 10 + digit;
    }
    return negative ? -value : value;
}

std::optional<std::string> title_data_path(std::string_view own_path) {
    std::string lower(own_path);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // The last k counts, wherever it stands: "C:\K2\PLAY.EXE" is cut to "c:\" and gives
    // "c:\korvel2.dat".
    const std::size_t k = lower.rfind('k');
    if (k == std::string::npos) return std::nullopt;
    lower.resize(k);
    lower += "korvel2.dat";
    return lower;
}

int run_title_program(std::string_view own_path, std::string_view argument, const PlaneSpans& planes,
                      const OpenBytes& open_bytes) {
    struct Closer {
        // unique_ptr skips its deleter for a null pointer, so a failed open never reaches fclose.
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> file;
    long offset = 0;
    const bool from_data_file = title_argument_is_offset(argument);
    if (from_data_file) {
        const std::optional<std::string> path = title_data_path(own_path);
        if (!path) return title_bad_path_or_picture;
        file.reset(open_bytes(*path));
        offset = title_offset(argument);
    } else {
        file.reset(open_bytes(std::string(argument)));
    }
    if (!file) return title_cannot_open;

    std::vector<uint8_t> buffer;
    try {
        buffer.resize(kPictureMaxBytes);
    } catch (const std::bad_alloc&) {
        return title_no_memory;
    }
    // A seek that fails leaves no picture to read: the picture counts as damaged.
    if (from_data_file && (offset < 0 || std::fseek(file.get(), offset, SEEK_SET) != 0))
        return title_bad_path_or_picture;
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file.get());
    file.reset();
    // A short read is no error here: the painter sees only the bytes read, none if the offset lies
    // past the end.
    buffer.resize(got);
    return paint_picture(buffer, planes);
}

}  // namespace k2
