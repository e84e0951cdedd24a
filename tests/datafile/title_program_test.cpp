// The title-picture program's argument forms, its path rule and its exit codes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "datafile/title_program.hpp"

namespace {

TEST(TitleArgument, FirstByteUpToNineMeansAnOffset) {
    struct Case {
        std::string argument;
        bool offset;
    };
    const Case cases[] = {
        {"0", true}, {"123", true}, {"-12", true}, {"!x", true}, {"/", true},
        {"\x80name", true},          // bytes from 80h up are negative as signed bytes
        {"", true},                  // the terminator is the first byte
        {":", false}, {"x.pic", false}, {"A12", false},
    };
    for (const Case& c : cases) EXPECT_EQ(k2::title_argument_is_offset(c.argument), c.offset) << c.argument;
}

TEST(TitleArgument, OffsetIsASignAndTheDigitsUpToTheFirstOtherByte) {
    EXPECT_EQ(k2::title_offset("7632"), 7632);
    EXPECT_EQ(k2::title_offset("12ab3"), 12);
    EXPECT_EQ(k2::title_offset("+5"), 5);
    EXPECT_EQ(k2::title_offset("-40"), -40);
    EXPECT_EQ(k2::title_offset("!9"), 0);
    EXPECT_EQ(k2::title_offset(""), 0);
}

TEST(TitleDataPath, CutsAfterTheLastLetterKOfTheLowerCasedPath) {
    EXPECT_EQ(k2::title_data_path("C:\\GAMES\\K2\\KORVEL2.DAT"), "c:\\games\\k2\\korvel2.dat");
    EXPECT_EQ(k2::title_data_path("A:\\WORK\\KORVEL2.dat"), "a:\\work\\korvel2.dat");
    // The last k wins, even when it is not that of the data file's name.
    EXPECT_EQ(k2::title_data_path("A:\\K\\TITLE.EXE"), "a:\\korvel2.dat");
    EXPECT_EQ(k2::title_data_path("C:\\GAMES\\RUN.EXE"), std::nullopt);
}

class TitleRun : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("k2_title_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        for (auto& b : store) b.assign(k2::kPlaneStreamBytes, 0x33);
        for (int p = 0; p < 4; ++p) planes[p] = std::span<uint8_t>(store[p]);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // A picture of four flat planes: 55h, AAh, FFh, 00h.
    static std::string flat_picture() {
        std::string pic = {0, '\xFF'};
        for (char v : {'\x55', '\xAA', '\xFF', '\x00'}) pic += std::string{v, 0, 0x7E, static_cast<char>(0x90)};
        return pic;
    }
    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }
    int run(const std::string& own_path, const std::string& argument) {
        // A name without a directory is looked up in the test's directory, like the current one.
        return k2::run_title_program(own_path, argument, planes, [this](const std::string& path) {
            const std::string host = path.find('/') == std::string::npos ? (dir / path).string() : path;
            return std::fopen(host.c_str(), "rb");
        });
    }

    std::filesystem::path dir;
    std::array<std::vector<uint8_t>, 4> store;
    k2::PlaneSpans planes;
};

TEST_F(TitleRun, PaintsFromAnOffsetIntoTheDataFile) {
    write("korvel2.dat", std::string(100, 'x') + flat_picture());
    EXPECT_EQ(run((dir / "KORVEL2.DAT").string(), "100"), k2::title_painted);
    EXPECT_EQ(store[0][5], 0x55);
    EXPECT_EQ(store[2][32399], 0xFF);
}

TEST_F(TitleRun, PaintsFromAFileNamedByTheArgument) {
    // A name must begin with a byte above "9": "x.pic" names a file, "/x.pic" an offset.
    write("x.pic", flat_picture());
    EXPECT_EQ(run("/nowhere/korvel2.dat", "x.pic"), k2::title_painted);
    EXPECT_EQ(store[1][0], 0xAA);
}

TEST_F(TitleRun, ExitCodesForTheFailures) {
    write("korvel2.dat", flat_picture());
    EXPECT_EQ(run((dir / "korvel2.dat").string(), "missing.pic"), k2::title_cannot_open);
    EXPECT_EQ(run("/nowhere/korvel2.dat", "0"), k2::title_cannot_open);
    EXPECT_EQ(run("/no/letter/here", "0"), k2::title_bad_path_or_picture);
    EXPECT_EQ(run((dir / "korvel2.dat").string(), "-1"), k2::title_bad_path_or_picture);
    EXPECT_EQ(run((dir / "korvel2.dat").string(), "5000"), k2::title_bad_path_or_picture) << "past the end";
    std::string high = flat_picture();
    high[0] = '\x80';
    write("high.pic", high);
    EXPECT_EQ(run("", "high.pic"), k2::title_bad_path_or_picture);
    EXPECT_EQ(store[3][0], 0x00) << "painted before the row distance was refused";
}

}  // namespace
