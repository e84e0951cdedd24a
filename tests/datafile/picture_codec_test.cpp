// The picture decoder rule by rule on hand-built pictures, hostile streams, and the encoder as
// its exact inverse.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "datafile/picture_codec.hpp"

namespace {

using k2::PlaneSpans;

// Four planes with guard bytes after each, so a write past a plane shows.
struct Planes {
    // Guard bytes behind each plane. They lie outside what spans() hands out, so a decoder that
    // keeps to its spans leaves them at 0xEE.
    static constexpr int kGuard = 64;
    std::array<std::vector<uint8_t>, 4> bytes;
    Planes() {
        for (auto& b : bytes) b.assign(k2::kPlaneStreamBytes + kGuard, 0xEE);
    }
    // The spans point into bytes and own nothing, so this object must outlive the decode that uses
    // them.
    PlaneSpans spans() {
        PlaneSpans s;
        for (int p = 0; p < 4; ++p) s[p] = std::span<uint8_t>(bytes[p].data(), k2::kPlaneStreamBytes);
        return s;
    }
    bool guards_intact() const {
        for (const auto& b : bytes)
            if (!std::all_of(b.begin() + k2::kPlaneStreamBytes, b.end(), [](uint8_t v) { return v == 0xEE; }))
                return false;
        return true;
    }
    uint8_t at(int plane, int row, int col) const { return bytes[plane][row * 80 + col]; }
};

// A run of `count` copies of `value` (a run value) as the decoder reads it.
void run(std::vector<uint8_t>& out, uint8_t value, int count) {
    // The count must lie between 1 and 65535. Up to 255 it takes one byte; above that a zero byte
    // announces a 16-bit count, high byte first. A run of 300 zeros becomes 00 00 01 2C. A count
    // of 0 passed here would write the zero marker with no 16-bit count behind it.
    out.push_back(value);
    if (count <= 255) {
        out.push_back(static_cast<uint8_t>(count));
    } else {
        out.push_back(0);
        out.push_back(static_cast<uint8_t>(count >> 8));
        out.push_back(static_cast<uint8_t>(count));
    }
}

// A whole plane of one run value.
void flat(std::vector<uint8_t>& out, uint8_t value) { run(out, value, k2::kPlaneStreamBytes); }

// A plane whose row r holds the literal byte 1 + r % 200 in column 0 and zeros elsewhere.
void numbered_rows(std::vector<uint8_t>& out) {
    for (int r = 0; r < 400; ++r) {
        // 55h and AAh start a run when the decoder reads them, so they cannot stand as literals
        // here. Row 84 would hold 85, which is 55h, and row 169 would hold 170, which is AAh; both
        // hold 2 instead. The values stay between 1 and 200, so the run values 00h and FFh never
        // come up.
        out.push_back(static_cast<uint8_t>(1 + r % 200 == 0x55 || 1 + r % 200 == 0xAA ? 2 : 1 + r % 200));
        run(out, 0x00, 79);
    }
    // 400 rows of 80 bytes make 32000; these 400 zeros fill the plane's stream up to 32400, so the
    // next plane starts where it should.
    run(out, 0x00, 400);
}
// The value numbered_rows stores for row r, with the same replacement by 2. The two must change
// together, or the expectations no longer describe the input.
uint8_t numbered(int r) {
    const int v = 1 + r % 200;
    return static_cast<uint8_t>(v == 0x55 || v == 0xAA ? 2 : v);
}

// Builds the bytes before the plane streams: the row distance, the plane pairs in order, and FFh
// to close the list. head(0, {{0, 1}}) gives 00 00 01 FF.
std::vector<uint8_t> head(uint8_t n, std::vector<std::pair<uint8_t, uint8_t>> pairs = {}) {
    std::vector<uint8_t> out{n};
    for (auto [a, b] : pairs) {
        out.push_back(a);
        out.push_back(b);
    }
    out.push_back(0xFF);
    return out;
}

TEST(DecodePicture, RowDistanceZeroWithoutPairsPaintsTheStreamsAsStored) {
    std::vector<uint8_t> pic = head(0);
    numbered_rows(pic);
    flat(pic, 0x55);
    flat(pic, 0xAA);
    pic.push_back(0x37);   // a literal, then the rest of plane 3 as a run
    // One literal and a run of 32399 make exactly 32400 bytes, so the stream ends with the plane.
    run(pic, 0xFF, k2::kPlaneStreamBytes - 1);
    Planes planes;
    EXPECT_EQ(k2::paint_picture(pic, planes.spans()), k2::title_painted);
    for (int r : {0, 1, 199, 200, 399}) EXPECT_EQ(planes.at(0, r, 0), numbered(r)) << r;
    EXPECT_EQ(planes.at(0, 5, 1), 0);
    // Byte 31999 is the last one of row 399, while 32399, checked for plane 3, is the last byte of
    // the whole stream.
    EXPECT_EQ(planes.bytes[1][31999], 0x55);
    EXPECT_EQ(planes.bytes[2][12345], 0xAA);
    EXPECT_EQ(planes.bytes[3][0], 0x37);
    EXPECT_EQ(planes.bytes[3][32399], 0xFF);
    EXPECT_TRUE(planes.guards_intact());
}

TEST(DecodePicture, RowDistanceOneLeavesTheXorOfAllStoredRowsBelowInRowZero) {
    std::vector<uint8_t> pic = head(1);
    for (int p = 0; p < 4; ++p) numbered_rows(pic);
    Planes planes;
    ASSERT_EQ(k2::paint_picture(pic, planes.spans()), k2::title_painted);
    uint8_t all = 0;
    // The values repeat after 200 rows, so equal rows cancel in pairs and this comes to 0. Leaving
    // out rows 0 to 4 leaves 1 ^ 2 ^ 3 ^ 4 ^ 5, so from_5 is 1.
    for (int r = 0; r < 400; ++r) all ^= numbered(r);
    uint8_t from_5 = 0;
    for (int r = 5; r < 400; ++r) from_5 ^= numbered(r);
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(planes.at(p, 0, 0), all);
        EXPECT_EQ(planes.at(p, 5, 0), from_5);
        EXPECT_EQ(planes.at(p, 399, 0), numbered(399));   // taken as stored
        // Column 40 is zero in every stored row, so it stays zero however many rows are combined.
        EXPECT_EQ(planes.at(p, 100, 40), 0);
    }
    // The bytes past the 400 visible rows are never part of the row pass.
    EXPECT_EQ(planes.bytes[0][32000], 0);
}

TEST(DecodePicture, PlanePassSpansBytesFourTo32003Only) {
    // The pair (0,1) combines plane 0 into plane 1: 55h ^ FFh gives AAh inside the range, while
    // bytes outside it keep 55h. The indexes checked below sit on both sides of each end of the
    // range.
    std::vector<uint8_t> pic = head(0, {{0, 1}});
    flat(pic, 0xFF);
    flat(pic, 0x55);
    flat(pic, 0x00);
    flat(pic, 0x00);
    Planes planes;
    ASSERT_EQ(k2::paint_picture(pic, planes.spans()), k2::title_painted);
    for (int i : {0, 1, 2, 3}) EXPECT_EQ(planes.bytes[1][i], 0x55) << "first 32 pixels untouched";
    for (int i : {4, 5000, 32003}) EXPECT_EQ(planes.bytes[1][i], 0xAA) << i;
    EXPECT_EQ(planes.bytes[1][32004], 0x55);
    EXPECT_EQ(planes.bytes[0][100], 0xFF) << "the source plane stays";
}

TEST(DecodePicture, PairsAreUndoneInTheOrderRead) {
    // (0,1) then (1,2): plane 2 receives plane 1 after plane 1 took plane 0.
    std::vector<uint8_t> pic = head(0, {{0, 1}, {1, 2}});
    // Plane 1 becomes 55h ^ FFh = AAh first, then plane 2 becomes 55h ^ AAh = FFh. In the opposite
    // order plane 2 would take the old plane 1 and end as 55h ^ 55h = 0, so the result tells the
    // orders apart.
    flat(pic, 0xFF);
    flat(pic, 0x55);
    flat(pic, 0x55);
    flat(pic, 0x00);
    Planes planes;
    ASSERT_EQ(k2::paint_picture(pic, planes.spans()), k2::title_painted);
    EXPECT_EQ(planes.bytes[1][100], 0xAA);
    EXPECT_EQ(planes.bytes[2][100], 0x55 ^ 0xAA);
}

TEST(DecodePicture, RowDistanceOf128OrMoreEndsWithCodeThreeAndPlanesPaintedButNotRestored) {
    std::vector<uint8_t> pic = head(0x80, {{0, 1}});
    for (int p = 0; p < 4; ++p) numbered_rows(pic);
    Planes planes;
    EXPECT_EQ(k2::paint_picture(pic, planes.spans()), k2::title_bad_path_or_picture);
    EXPECT_EQ(planes.at(0, 0, 0), numbered(0));
    // Row 7 starts at byte 560, inside the range of the plane pass. Both planes hold 8 there, so
    // an applied pair would have left 0.
    EXPECT_EQ(planes.at(1, 7, 0), numbered(7)) << "no pair applied either";
}

TEST(DecodePicture, ARunReachingPastAPlaneIsCutAtItsEnd) {
    std::vector<uint8_t> pic = head(0);
    // 65535 is the largest count a run can carry. Only 32400 bytes fit, and the other 33135 are
    // dropped instead of spilling into plane 1, whose stream starts with the next byte read.
    run(pic, 0xFF, 65535);   // far more than a plane
    pic.push_back(0x11);      // plane 1 begins here
    run(pic, 0x00, k2::kPlaneStreamBytes - 1);
    flat(pic, 0x00);
    flat(pic, 0x00);
    Planes planes;
    EXPECT_EQ(k2::paint_picture(pic, planes.spans()), k2::title_painted);
    EXPECT_EQ(planes.bytes[0][32399], 0xFF);
    EXPECT_EQ(planes.bytes[1][0], 0x11);
    EXPECT_TRUE(planes.guards_intact());
}

TEST(DecodePicture, DamagedHeadsAndStreamsEndWithCodeThreeWithoutWritingPastAPlane) {
    // 18 bytes in all: 00 FF, then 55 00 7E 90 for each plane. The first eight, used below as a
    // cut stream, end inside the second run, after its zero marker and before its 16-bit count.
    std::vector<uint8_t> good = head(0);
    for (int p = 0; p < 4; ++p) flat(good, 0x55);
    // Apart from the number of pairs this picture is complete and its pair is valid, so only the
    // length of the list can cause the refusal. The same holds for plane_four and its plane
    // number.
    std::vector<uint8_t> ten_pairs = head(0, std::vector<std::pair<uint8_t, uint8_t>>(10, {0, 1}));
    for (int p = 0; p < 4; ++p) flat(ten_pairs, 0x00);
    std::vector<uint8_t> plane_four = head(0, {{0, 4}});
    for (int p = 0; p < 4; ++p) flat(plane_four, 0x00);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const std::vector<Case> cases = {
        {"empty", {}},
        {"pair list never ends", {0, 0, 1, 2, 3}},
        {"pair cut in half", {0, 0}},
        {"streams cut inside plane 2", std::vector<uint8_t>(good.begin(), good.begin() + 8)},
        {"count byte missing", {0, 0xFF, 0x55}},
        {"16-bit count cut", {0, 0xFF, 0x55, 0, 0x7E}},
        {"more than nine pairs", ten_pairs},
        {"plane number 4", plane_four},
    };
    for (const Case& c : cases) {
        // Fresh planes for each case, so a damaged guard is blamed on the right input.
        Planes planes;
        EXPECT_EQ(k2::paint_picture(c.bytes, planes.spans()), k2::title_bad_path_or_picture) << c.name;
        EXPECT_TRUE(planes.guards_intact()) << c.name;
    }
}

TEST(DecodePicture, ZeroCountRunsWriteNothingAndStillProgress) {
    std::vector<uint8_t> pic = head(0);
    // A thousand runs with a 16-bit count of zero (AA 00 00 00), then the four planes proper.
    for (int i = 0; i < 1000; ++i) pic.insert(pic.end(), {0xAA, 0x00, 0x00, 0x00});
    // The zero runs fill no part of plane 0, so all four full planes must still follow them. Byte
    // 32399 of plane 3 is reached only if the decoder moved on through its input without any
    // output.
    for (int p = 0; p < 4; ++p) flat(pic, 0xAA);
    Planes planes;
    EXPECT_EQ(k2::paint_picture(pic, planes.spans()), k2::title_painted);
    EXPECT_EQ(planes.bytes[3][32399], 0xAA);
}

// ---- encoder ----

k2::PicturePlanes random_planes(uint32_t seed) {
    // The standard fixes the sequence of mt19937, so a seed gives the same picture on each run and
    // a failure can be repeated.
    std::mt19937 gen(seed);
    k2::PicturePlanes planes;
    for (auto& p : planes) {
        p.assign(k2::kVisiblePlaneBytes, 0);
        // Blocks of runs and noise, like a drawn picture with some detail.
        for (std::size_t i = 0; i < p.size();) {
            // At least 1, so the outer loop always moves on; the inner loop stops at the plane's
            // end when the length reaches past it.
            const std::size_t len = 1 + gen() % 300;
            // A third of the blocks get a random byte and the rest FFh or 00h, which are run
            // values. About one byte in seven is then replaced by noise, so runs are broken at odd
            // places and literals mix with them.
            const uint8_t v = gen() % 3 == 0 ? static_cast<uint8_t>(gen()) : (gen() % 2 ? 0xFF : 0x00);
            for (std::size_t k = 0; k < len && i < p.size(); ++k, ++i) p[i] = gen() % 7 == 0 ? static_cast<uint8_t>(gen()) : v;
        }
    }
    return planes;
}

// Cuts each decoded plane to the visible bytes, the size random_planes makes, so the result
// compares directly with the encoder's input. The code is stored only when the caller passes a
// place for it.
k2::PicturePlanes decode(const std::vector<uint8_t>& encoded, int* code = nullptr) {
    Planes planes;
    const int c = k2::paint_picture(encoded, planes.spans());
    if (code) *code = c;
    k2::PicturePlanes out;
    for (int p = 0; p < 4; ++p) out[p].assign(planes.bytes[p].begin(), planes.bytes[p].begin() + k2::kVisiblePlaneBytes);
    return out;
}

TEST(EncodePicture, DecodingGivesThePlanesBackForEveryRowDistanceAndPairList) {
    struct Case {
        uint8_t n;
        std::vector<k2::PlanePair> pairs;
    };
    const std::vector<Case> cases = {
        {0, {}}, {1, {}}, {2, {{0, 1}}}, {4, {{3, 2}, {2, 1}, {1, 0}}}, {32, {{0, 3}, {0, 3}}}, {127, {{1, 1}}},
    };
    const k2::PicturePlanes planes = random_planes(7);
    for (const Case& c : cases) {
        // A pair of a plane with itself clears the range: it cannot be inverted, skip its check.
        const bool invertible = std::none_of(c.pairs.begin(), c.pairs.end(), [](auto p) { return p.a == p.b; });
        // Neither of the decoder's codes, so a value that was never stored cannot pass for
        // success.
        int code = -1;
        const k2::PicturePlanes back = decode(k2::encode_picture(planes, {c.n, c.pairs}), &code);
        EXPECT_EQ(code, k2::title_painted);
        // For the pair (1,1) only the exit code counts: a plane combined with itself turns to zero
        // and its content is lost.
        if (invertible) {
            EXPECT_EQ(back, planes) << "n = " << int(c.n) << ", pairs " << c.pairs.size();
        }
    }
}

TEST(EncodePicture, ChosenEncodingRoundTripsAndBeatsThePlainOne) {
    k2::PicturePlanes planes = random_planes(11);
    // Make plane 2 a copy of plane 0 and rows repeat every 4 rows: pairs and rows should help.
    for (int i = 0; i < k2::kVisiblePlaneBytes; ++i) {
        planes[2][i] = planes[0][i];
        // Byte i - 320 has already been through this loop, so the first four rows spread down the
        // whole plane: row 9 copies row 5, which copied row 1.
        if (i >= 4 * 80) planes[1][i] = planes[1][i - 4 * 80];
    }
    const k2::EncodeChoice choice = k2::choose_encoding(planes);
    const std::vector<uint8_t> chosen = k2::encode_picture(planes, choice);
    const std::vector<uint8_t> plain = k2::encode_picture(planes, {});
    // Strictly smaller, so a choice that ignored the copied plane and the repeated rows would not
    // pass.
    EXPECT_LT(chosen.size(), plain.size());
    EXPECT_LE(choice.pairs.size(), 3u);
    // The size alone proves nothing about the content; the shorter encoding must still give the
    // same planes back.
    EXPECT_EQ(decode(chosen), planes);
}

}  // namespace
