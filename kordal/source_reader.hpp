// The reading rules of a program's source, shared by measuring, compacting and the error
// search, so that all three see the same significant bytes.
//
// The source ends at its first 0x00, 0x1A or 0xFF, or at its end. Bytes 0x00-0x20 are dropped;
// ";" and "//" start a comment that swallows at most 511 bytes, through the line end.
#pragma once

#include <cstdint>
#include <span>

namespace k2 {

inline constexpr int kCommentLimit = 511;   // bytes a comment swallows after its mark

inline constexpr bool ends_source(uint8_t b) { return b == 0x00 || b == 0x1A || b == 0xFF; }

class SourceReader {
public:
    explicit SourceReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    // The next significant byte, or -1 at the end of the text.
    int next() {
        for (;;) {
            if (pos_ >= bytes_.size() || ends_source(bytes_[pos_])) return -1;
            const uint8_t b = bytes_[pos_++];
            if (b <= 0x20) {
                if (b == '\n') ++line_;
                continue;
            }
            if (b == ';') {
                skip_comment();
                continue;
            }
            if (b == '/') {
                if (pos_ >= bytes_.size() || ends_source(bytes_[pos_])) return -1;  // "/" at the end
                if (bytes_[pos_] == '/') {
                    ++pos_;
                    skip_comment();
                    continue;
                }
            }
            return b;
        }
    }

    // The line (from 1) of the byte next() returned last.
    int32_t line() const { return line_; }
    // The index in the source of the byte next() returned last.
    size_t offset() const { return pos_ - 1; }

private:
    void skip_comment() {
        for (int n = 0; n < kCommentLimit; ++n) {
            if (pos_ >= bytes_.size() || ends_source(bytes_[pos_])) return;
            if (bytes_[pos_++] == '\n') {
                ++line_;
                return;
            }
        }
    }

    std::span<const uint8_t> bytes_;
    size_t pos_ = 0;
    int32_t line_ = 1;
};

}  // namespace k2
