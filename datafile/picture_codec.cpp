/*
 * Turns a stored picture into four bit planes and packs planes back into the same form. Painting
 * reads the head, expands four run-coded streams into the caller's buffers, then undoes the row
 * XOR and finally the plane pairs in place. Encoding takes these steps backwards, pairs first,
 * then rows, then run tokens, so a change in one direction needs its mirror in the other. The
 * search for good settings only counts bytes, and its result is passed to the encoder. No state is
 * kept between calls.
 */
#include "datafile/picture_codec.hpp"

#include <algorithm>
#include <cstring>

namespace k2 {

// One position runs through all four streams, because only the count of decoded bytes tells where
// a plane ends. When the input ends early, the planes keep what was written so far.
DecodeResult decode_planes(std::span<const uint8_t> input, std::size_t pos, const PlaneSpans& planes) {
    for (const std::span<uint8_t>& plane : planes) {
        uint32_t written = 0;   // 32-bit count of bytes written into this plane
        while (written < kPlaneStreamBytes) {
            if (pos >= input.size()) return {false, pos};
            const uint8_t v = input[pos++];
            uint32_t count = 1;
            if (is_run_value(v)) {
                if (pos >= input.size()) return {false, pos};
                count = input[pos++];
                if (count == 0) {
                    if (pos + 1 >= input.size()) return {false, input.size()};
                    // A count byte of 0 announces a two-byte count, high byte first: 01 2C gives
                    // 300.
                    count = static_cast<uint32_t>(input[pos] << 8 | input[pos + 1]);
                    pos += 2;
                }
            }
            // A run never reaches past the plane's last byte.
            count = std::min<uint32_t>(count, kPlaneStreamBytes - written);
            // The span's size is not checked, so the caller must supply the full
            // kPlaneStreamBytes.
            std::fill_n(plane.begin() + written, count, v);
            written += count;
        }
    }
    return {true, pos};
}

namespace {

// XORs `count` bytes of `from` into `to`, eight at a time; the two are the same bytes or do not
// overlap, so the order of the bytes does not matter.
void xor_into(uint8_t* to, const uint8_t* from, std::size_t count) {
    std::size_t i = 0;
    for (; i + sizeof(uint64_t) <= count; i += sizeof(uint64_t)) {
        uint64_t a, b;
        std::memcpy(&a, to + i, sizeof a);
        std::memcpy(&b, from + i, sizeof b);
        a ^= b;
        std::memcpy(to + i, &a, sizeof a);
    }
    for (; i < count; ++i) to[i] ^= from[i];
}

}  // namespace

// With n = 2, row 399 restores row 397, which then restores row 395; rows 398 and 399 were stored
// unchanged. A distance outside 1 to 399 changes nothing.
void unxor_rows(const PlaneSpans& planes, int n) {
    if (n <= 0 || n >= kPictureRows) return;
    for (const std::span<uint8_t>& plane : planes) {
        // Row r - n receives row r, already restored, from the bottom row up.
        for (int r = kPictureRows - 1; r >= n; --r)
            xor_into(plane.data() + (r - n) * kPictureRowBytes, plane.data() + r * kPictureRowBytes, kPictureRowBytes);
    }
}

// Plane numbers index the array unchecked; read_picture_head lets only 0 to 3 into its list.
void unxor_planes(const PlaneSpans& planes, std::span<const PlanePair> pairs) {
    for (const PlanePair& pair : pairs)
        xor_into(planes[pair.b].data() + kPairFirstByte, planes[pair.a].data() + kPairFirstByte, kPairEndByte - kPairFirstByte);
}

PictureHead read_picture_head(std::span<const uint8_t> picture) {
    PictureHead head;
    if (picture.empty()) {
        head.complete = false;
        return head;
    }
    head.row_distance = picture[0];
    std::size_t pos = 1;
    while (true) {
        if (pos >= picture.size()) {
            head.complete = false;
            head.streams = pos;
            return head;
        }
        // The end mark counts only where a pair would begin. The bytes 02 00 01 FF give distance
        // 2, the pair (0, 1) and streams at 4.
        if (picture[pos] == kPairListEnd) break;
        if (pos + 1 >= picture.size()) {
            head.complete = false;
            head.streams = picture.size();
            return head;
        }
        const PlanePair pair{picture[pos], picture[pos + 1]};
        // An unusable pair is dropped but the scan goes on to the end mark, so the list never
        // exceeds nine pairs.
        if (pair.a > 3 || pair.b > 3 || head.pairs.size() == kMaxPlanePairs) head.valid = false;
        else head.pairs.push_back(pair);
        pos += 2;
    }
    head.streams = pos + 1;
    head.complete = true;
    return head;
}

int paint_picture(std::span<const uint8_t> picture, const PlaneSpans& planes) {
    const PictureHead head = read_picture_head(picture);
    if (!head.complete || !head.valid) return title_bad_path_or_picture;
    if (!decode_planes(picture, head.streams, planes).complete) return title_bad_path_or_picture;
    // The row distance is a signed byte: 128 and more end here, planes painted.
    const int n = static_cast<int8_t>(head.row_distance);
    if (n < 0) return title_bad_path_or_picture;
    if (n != 0) unxor_rows(planes, n);
    unxor_planes(planes, head.pairs);
    return title_painted;
}

// ---- encoder ----

namespace {

using StreamPlane = std::array<uint8_t, kPlaneStreamBytes>;
using StreamPlanes = std::array<StreamPlane, 4>;

// Short planes are filled up with zeros and bytes past the visible 32000 are dropped, so the last
// 400 stream bytes start as zero.
StreamPlanes widen(const PicturePlanes& planes) {
    StreamPlanes out{};
    for (int p = 0; p < 4; ++p) {
        const std::size_t n = std::min<std::size_t>(planes[p].size(), kVisiblePlaneBytes);
        std::copy_n(planes[p].begin(), n, out[p].begin());
    }
    return out;
}

// XOR undoes itself only while plane a is unchanged, so a and b must differ; equal numbers would
// clear the range for good.
void apply_pair(StreamPlanes& planes, const PlanePair& pair) {
    for (int i = kPairFirstByte; i < kPairEndByte; ++i) planes[pair.b][i] ^= planes[pair.a][i];
}

// Row XOR from the top row down: row r - n takes its XOR with the untransformed row r.
void xor_rows(StreamPlane& plane, int n) {
    if (n <= 0) return;
    // Row r must be read before step r + n changes it, hence the upward count.
    for (int r = n; r < kPictureRows; ++r) {
        uint8_t* upper = plane.data() + (r - n) * kPictureRowBytes;
        const uint8_t* lower = plane.data() + r * kPictureRowBytes;
        for (int c = 0; c < kPictureRowBytes; ++c) upper[c] ^= lower[c];
    }
}

// Must follow the token rules of encode_plane_stream exactly: a plain byte costs 1, a run up to
// 255 costs 2, a longer one 4.
std::size_t stream_cost(std::span<const uint8_t> plane) {
    std::size_t cost = 0;
    std::size_t i = 0;
    while (i < plane.size()) {
        const uint8_t v = plane[i];
        if (!is_run_value(v)) {
            ++cost;
            ++i;
            continue;
        }
        std::size_t run = 1;
        while (i + run < plane.size() && plane[i + run] == v && run < 65535) ++run;
        cost += run <= 255 ? 2 : 4;
        i += run;
    }
    return cost;
}

std::size_t plane_cost(const StreamPlane& plane, int n) {
    StreamPlane work = plane;
    xor_rows(work, n);
    return stream_cost(work);
}

}  // namespace

void encode_plane_stream(std::span<const uint8_t> plane, std::vector<uint8_t>& out) {
    std::size_t i = 0;
    while (i < plane.size()) {
        const uint8_t v = plane[i];
        if (!is_run_value(v)) {
            out.push_back(v);
            ++i;
            continue;
        }
        // Even a single run value needs a count, since the decoder always reads one after it. The
        // cap of 65535 is the largest two-byte count.
        std::size_t run = 1;
        while (i + run < plane.size() && plane[i + run] == v && run < 65535) ++run;
        out.push_back(v);
        if (run <= 255) {
            out.push_back(static_cast<uint8_t>(run));
        } else {
            // A run of 300 zeros becomes 00 00 01 2C: value, zero count, then the long count.
            out.push_back(0);
            out.push_back(static_cast<uint8_t>(run >> 8));
            out.push_back(static_cast<uint8_t>(run & 0xFF));
        }
        i += run;
    }
}

std::vector<uint8_t> encode_picture(const PicturePlanes& planes, const EncodeChoice& choice) {
    StreamPlanes work = widen(planes);
    // The decoder undoes the pairs in list order, so they are applied here in reverse.
    for (auto it = choice.pairs.rbegin(); it != choice.pairs.rend(); ++it) apply_pair(work, *it);
    // Rows must come after the pairs: the first four bytes lie outside the pair range but take in
    // bytes from lower rows that lie inside it.
    for (StreamPlane& plane : work) xor_rows(plane, choice.row_distance);

    std::vector<uint8_t> out;
    out.push_back(choice.row_distance);
    for (const PlanePair& pair : choice.pairs) {
        out.push_back(pair.a);
        out.push_back(pair.b);
    }
    out.push_back(kPairListEnd);
    for (const StreamPlane& plane : work) encode_plane_stream(plane, out);
    out.push_back(0x1A);   // the byte after the streams, never read
    return out;
}

// A greedy search: for each row distance, up to three rounds each add the pair that saves most at
// that point.
EncodeChoice choose_encoding(const PicturePlanes& planes) {
    static constexpr std::array<int, 7> kRowDistances{0, 1, 2, 4, 8, 16, 32};
    static constexpr int kMaxChosenPairs = 3;
    const StreamPlanes original = widen(planes);

    EncodeChoice best;
    std::size_t best_cost = SIZE_MAX;
    for (int n : kRowDistances) {
        // These planes carry the pairs but not the row XOR, while the costs include both.
        StreamPlanes work = original;
        std::array<std::size_t, 4> cost{};
        for (int p = 0; p < 4; ++p) cost[p] = plane_cost(work[p], n);
        std::vector<PlanePair> applied;   // in the order the encoder applies them
        for (int round = 0; round < kMaxChosenPairs; ++round) {
            PlanePair pick{};
            std::size_t pick_cost = 0;
            std::size_t gain = 0;
            for (uint8_t a = 0; a < 4; ++a) {
                for (uint8_t b = 0; b < 4; ++b) {
                    if (a == b) continue;
                    StreamPlane candidate = work[b];
                    for (int i = kPairFirstByte; i < kPairEndByte; ++i) candidate[i] ^= work[a][i];
                    const std::size_t c = plane_cost(candidate, n);
                    // A pair takes 2 bytes in the head, so a drop from 1000 to 900 gains 98.
                    // Testing the sum first keeps the unsigned subtraction from wrapping.
                    if (c + 2 < cost[b] && cost[b] - c - 2 > gain) {
                        gain = cost[b] - c - 2;
                        pick = {a, b};
                        pick_cost = c;
                    }
                }
            }
            if (gain == 0) break;
            apply_pair(work, pick);
            // Only plane b changed, so the other three costs still hold.
            cost[pick.b] = pick_cost;
            applied.push_back(pick);
        }
        // The fixed 2 bytes are the row distance and the end mark.
        std::size_t total = 2 + 2 * applied.size();
        for (std::size_t c : cost) total += c;
        if (total < best_cost) {
            best_cost = total;
            best.row_distance = static_cast<uint8_t>(n);
            // Reversed into decoder order; encode_picture reverses the list again and so repeats
            // the order tried here.
            best.pairs.assign(applied.rbegin(), applied.rend());
        }
    }
    return best;
}

}  // namespace k2
