// The picture codec: painting a field background as load_g_data does, and the builder's choice
// and encoding of one picture.
#include <benchmark/benchmark.h>

#include <array>
#include <filesystem>
#include <vector>

#include "datafile/asset_readers.hpp"
#include "datafile/picture_codec.hpp"

namespace {

const k2::PicturePlanes& field_planes() {
    // The sources lie two folders above this file.
    static const k2::PicturePlanes planes = k2::build::read_picture_png(
        (std::filesystem::path(__FILE__).parent_path() / "../../assets/pictures/field_gh3.png").string());
    return planes;
}

void BM_PaintFieldPicture(benchmark::State& state) {
    const k2::PicturePlanes& planes = field_planes();
    const std::vector<uint8_t> picture = k2::encode_picture(planes, k2::choose_encoding(planes));
    std::array<std::vector<uint8_t>, 4> store;
    k2::PlaneSpans spans;
    for (int p = 0; p < 4; ++p) {
        store[p].assign(k2::kPlaneStreamBytes, 0);
        spans[p] = std::span<uint8_t>(store[p]);
    }
    for (auto _ : state) benchmark::DoNotOptimize(k2::paint_picture(picture, spans));
    state.counters["picture_bytes"] = static_cast<double>(picture.size());
}
BENCHMARK(BM_PaintFieldPicture)->Unit(benchmark::kMicrosecond);

void BM_ChooseAndEncodePicture(benchmark::State& state) {
    const k2::PicturePlanes& planes = field_planes();
    for (auto _ : state) benchmark::DoNotOptimize(k2::encode_picture(planes, k2::choose_encoding(planes)));
}
BENCHMARK(BM_ChooseAndEncodePicture)->Unit(benchmark::kMillisecond);

}  // namespace
