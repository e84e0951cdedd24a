// The picture format of KORVEL2.dat: a row distance, a list of plane pairs and four plane
// streams of run tokens. The decoder is the title-picture program's painting loop; the encoder
// is its exact inverse, used by the builder to store our pictures.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace k2 {

inline constexpr int kPlaneStreamBytes = 32400;    // bytes each plane stream decodes to
inline constexpr int kVisiblePlaneBytes = 32000;   // 400 rows of 80 bytes
inline constexpr int kPictureRowBytes = 80;
inline constexpr int kPictureRows = 400;
inline constexpr int kMaxPlanePairs = 9;           // the pair list's room, its end mark apart
inline constexpr int kPairFirstByte = 4;           // plane pass range: bytes 4 .. 32003
inline constexpr int kPairEndByte = 32004;
inline constexpr uint8_t kPairListEnd = 0xFF;

// Plane b is XOR-combined with plane a after decoding.
struct PlanePair {
    uint8_t a = 0;
    uint8_t b = 0;
    bool operator==(const PlanePair&) const = default;
};

// Four plane buffers of at least kPlaneStreamBytes each, plane 0 (blue) to 3 (intensity).
using PlaneSpans = std::array<std::span<uint8_t>, 4>;

// The values whose bytes are always written as runs.
constexpr bool is_run_value(uint8_t v) { return v == 0x00 || v == 0x55 || v == 0xAA || v == 0xFF; }

// Reads the four plane streams starting at `pos` into the planes, each stopping at exactly
// kPlaneStreamBytes (a run reaching past the end of a plane is cut there). Returns the position
// after the last token, or nothing when the input ends before the fourth plane is complete.
struct DecodeResult {
    bool complete = false;
    std::size_t end = 0;
};
DecodeResult decode_planes(std::span<const uint8_t> input, std::size_t pos, const PlaneSpans& planes);

// Undoes the vertical XOR of row distance n (1 to 127) over the 400 visible rows.
void unxor_rows(const PlaneSpans& planes, int n);

// Undoes the plane pairs in list order over bytes 4 .. 32003.
void unxor_planes(const PlaneSpans& planes, std::span<const PlanePair> pairs);

// The head of a picture: its row distance byte, its pairs and where the plane streams begin.
struct PictureHead {
    uint8_t row_distance = 0;
    std::vector<PlanePair> pairs;
    std::size_t streams = 0;
    bool complete = false;    // false: the input ended inside the pair list
    bool valid = true;        // false: more than 9 pairs, or a plane number above 3
};
PictureHead read_picture_head(std::span<const uint8_t> picture);

// Exit codes of the title-picture program.
enum TitleExit : int {
    title_painted = 0,
    title_cannot_open = 1,
    title_no_memory = 2,
    title_bad_path_or_picture = 3,
};

// Steps 3 to 7 of the title-picture program on a picture already read: decode the streams into
// the planes, undo the rows and then the pairs. Returns title_painted, or
// title_bad_path_or_picture for a row distance of 128 or more (the planes stay painted but not
// restored) and for a damaged picture (the input ends early, or its pair list is unusable).
int paint_picture(std::span<const uint8_t> picture, const PlaneSpans& planes);

// ---- encoder ----

// Four planes of 32000 visible bytes each (80 bytes a row, MSB leftmost).
using PicturePlanes = std::array<std::vector<uint8_t>, 4>;

struct EncodeChoice {
    uint8_t row_distance = 0;        // 0 .. 127
    std::vector<PlanePair> pairs;    // in decoder order, at most 9
};

// Encodes the planes with the given row distance and pairs; decoding the result gives the
// planes back exactly. The byte after the last stream is written as 1Ah.
std::vector<uint8_t> encode_picture(const PicturePlanes& planes, const EncodeChoice& choice);

// Picks the row distance (0, 1, 2, 4, 8, 16 or 32) and up to three plane pairs that make the
// encoded picture smallest.
EncodeChoice choose_encoding(const PicturePlanes& planes);

// Tokens of one plane's bytes, as the decoder reads them.
void encode_plane_stream(std::span<const uint8_t> plane, std::vector<uint8_t>& out);

}  // namespace k2
