#include "tools/art/png_io.h"

#include <png.h>

#include "tools/support/writers.h"

#include <cerrno>
#include <cstring>
#include <cstdio>
#include <memory>

namespace {

// Lets the handle close the file on every way out of ReadIndexedPng.
struct FileCloser {
    void operator()(FILE* f) const { if (f) std::fclose(f); }
};
using FileHandle = std::unique_ptr<FILE, FileCloser>;

// libpng reports errors through longjmp; the message is kept for the caller.
void OnPngError(png_structp png, png_const_charp message) {
    // The pointer is the string given to png_create_read_struct. The text is copied before the
    // jump, since libpng does not allow this handler to return.
    auto* text = static_cast<std::string*>(png_get_error_ptr(png));
    if (text) *text = message;
    png_longjmp(png, 1);
}
// Warnings are dropped on purpose: the picture can still be decoded after one.
void OnPngWarning(png_structp, png_const_charp) {}

// No artwork source comes near this; a larger header is a broken file.
constexpr png_uint_32 MaxSide = 4096;

// The steps that libpng may leave by longjmp live in functions of their
// own that hold no C++ objects, so nothing is skipped over on an error.
bool ReadHeader(png_structp png, png_infop info, FILE* file) {
    // Reached a second time, with a nonzero value, when OnPngError jumps. The jump target is valid
    // only while this function runs, so ReadRows has to set its own.
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    // The caller has already read the 8 signature bytes from the file.
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    if (png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE) {
        png_set_packing(png);  // 1, 2 and 4-bit indices become one byte each
        // Makes the row size reflect the unpacking. The caller counts on one byte per pixel when
        // it lays out its rows.
        png_read_update_info(png, info);
    }
    return true;
}

bool ReadRows(png_structp png, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    // Reading through to the end chunk means damage after the pixel data is reported as well.
    png_read_end(png, nullptr);
    return true;
}

}  // namespace

bool ReadIndexedPng(const std::string& path, IndexedImage& image, std::string& error) {
    FileHandle file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    uint8_t signature[8] = {};
    if (std::fread(signature, 1, 8, file.get()) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
        error = path + ": is not a PNG file";
        return false;
    }
    std::string pngMessage;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &pngMessage, OnPngError, OnPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_read_struct(&png, &info, nullptr);
        error = path + ": out of memory";
        return false;
    }
    if (!ReadHeader(png, info, file.get())) {
        png_destroy_read_struct(&png, &info, nullptr);
        error = path + ": broken PNG data (" + pngMessage + ")";
        return false;
    }
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE) {
        png_destroy_read_struct(&png, &info, nullptr);
        error = path + ": is not an indexed (palette) PNG";
        return false;
    }
    if (png_get_image_width(png, info) > MaxSide || png_get_image_height(png, info) > MaxSide) {
        png_destroy_read_struct(&png, &info, nullptr);
        error = path + ": is larger than " + std::to_string(MaxSide) + " pixels a side";
        return false;
    }
    image.width = static_cast<int>(png_get_image_width(png, info));
    image.height = static_cast<int>(png_get_image_height(png, info));
    image.pixels.assign(static_cast<size_t>(image.width) * image.height, 0);
    std::vector<png_bytep> rows(image.height);
    for (int y = 0; y < image.height; ++y) rows[y] = image.pixels.data() + static_cast<size_t>(y) * image.width;
    if (!ReadRows(png, rows.data())) {
        png_destroy_read_struct(&png, &info, nullptr);
        error = path + ": broken PNG data (" + pngMessage + ")";
        return false;
    }
    png_colorp colours = nullptr;
    int count = 0;
    image.palette.clear();
    if (png_get_PLTE(png, info, &colours, &count) != 0) {
        for (int i = 0; i < count; ++i) {
            image.palette.push_back(colours[i].red);
            image.palette.push_back(colours[i].green);
            image.palette.push_back(colours[i].blue);
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

bool WriteIndexedPng(const std::string& path, const IndexedImage& image, std::string& error) {
    const size_t colours = image.palette.size() / 3;
    if (colours < 1 || colours > 256 || image.pixels.size() != size_t(image.width) * image.height) {
        error = path + ": not an indexed picture of 1 to 256 colours";
        return false;
    }
    errno = 0;
    if (!tools::WriteIndexedPng(path, uint32_t(image.width), uint32_t(image.height), image.pixels.data(),
                               image.palette.data(), uint32_t(colours))) {
        error = "cannot write " + path + ": " + std::strerror(errno ? errno : EIO);
        return false;
    }
    return true;
}
