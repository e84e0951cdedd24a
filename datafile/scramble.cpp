#include "datafile/scramble.hpp"

namespace k2 {
namespace {

// stored_for[c - 0x21]: the stored byte that stands for character c.
constexpr std::array<uint8_t, 94> make_inverse() {
    std::array<uint8_t, 94> inverse{};
    for (size_t s = 0; s < scramble_table.size(); ++s) {
        inverse[static_cast<size_t>(scramble_table[s] - 0x21)] = static_cast<uint8_t>(s + 0x21);
    }
    return inverse;
}
constexpr std::array<uint8_t, 94> stored_for = make_inverse();

constexpr uint8_t to_lower(uint8_t b) { return b >= 'A' && b <= 'Z' ? static_cast<uint8_t>(b + 32) : b; }

}  // namespace

std::string scramble_text(std::string_view source) {
    std::string stored(source);
    for (char& c : stored) {
        const auto b = static_cast<uint8_t>(c);
        if (b >= 0x21 && b <= 0x7E) c = static_cast<char>(stored_for[b - 0x21]);
    }
    return stored;
}

void descramble_text(std::span<uint8_t> text) {
    size_t i = 0;
    while (i < text.size() && text[i] >= 0x20 && text[i] <= 0x7F) {
        const uint8_t b = text[i];
        if (b == '{') {
            // Every "{" here is a block brace: no Shift-JIS lead byte lies in 0x20..0x7F.
            i += 3;
            continue;
        }
        if (b >= 0x21 && b <= 0x7E) text[i] = to_lower(static_cast<uint8_t>(scramble_table[b - 0x21]));
        ++i;
    }
}

}  // namespace k2
