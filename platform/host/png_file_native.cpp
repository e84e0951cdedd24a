// png_bytes and write_png through libpng, for the native hosts (the browser edition has
// png_file_web.cpp).
#include <png.h>

#include <new>
#include <span>
#include <vector>

#include "platform/dos/file_replace.hpp"
#include "platform/host/ending.hpp"
#include "platform/host/snapshot.hpp"

namespace k2 {
namespace {

// libpng hands over the encoded file piece by piece; the I/O pointer is the string given to
// png_set_write_fn.
void append_png_bytes(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// Given in place of null, for which libpng would take its own flush and treat the I/O pointer as a
// FILE.
void no_flush(png_structp) {}

}  // namespace

std::string png_bytes(const Frame& frame, int width, int height) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        throw std::bad_alloc();
    }
    // Made before setjmp: a longjmp must not skip the destructor of an object created after it.
    std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
    if (setjmp(png_jmpbuf(png))) {
        // Writing to memory fails only for want of it.
        png_destroy_write_struct(&png, &info);
        throw std::bad_alloc();
    }
    png_set_write_fn(png, &out, append_png_bytes, no_flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // A pixel holds red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7; the top
            // byte is dropped. 00FF8000h becomes FFh, 80h, 00h.
            uint32_t p = frame[static_cast<size_t>(y * width + x)];
            row[static_cast<size_t>(x * 3)] = static_cast<uint8_t>(p >> 16);
            row[static_cast<size_t>(x * 3 + 1)] = static_cast<uint8_t>(p >> 8);
            row[static_cast<size_t>(x * 3 + 2)] = static_cast<uint8_t>(p);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

void write_png(const std::string& path, const Frame& frame, int width, int height) {
    const std::string bytes = png_bytes(frame, width, height);
    // The picture is encoded completely before the file is touched, so running out of memory there
    // leaves an existing file as it was.
    if (replace_file(path, std::span(&bytes, 1)).status != ReplaceStatus::replaced)
        fatal_error({"snapshot: cannot write ", path});
}

}  // namespace k2
