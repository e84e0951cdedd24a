// write_png through libpng, for the native hosts (the browser edition has png_file_web.cpp).
#include <png.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "platform/host/ending.hpp"
#include "platform/host/snapshot.hpp"

namespace k2 {

void write_png(const std::string& path, const Frame& frame, int width, int height) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!file) fatal_error({"snapshot: cannot write ", path});
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        fatal_error({"snapshot: cannot write ", path});
    }
    std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fatal_error({"snapshot: cannot write ", path});
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint32_t p = frame[static_cast<size_t>(y * width + x)];
            row[static_cast<size_t>(x * 3)] = static_cast<uint8_t>(p >> 16);
            row[static_cast<size_t>(x * 3 + 1)] = static_cast<uint8_t>(p >> 8);
            row[static_cast<size_t>(x * 3 + 2)] = static_cast<uint8_t>(p);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
}

}  // namespace k2
