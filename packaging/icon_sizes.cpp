// vexmoor-icon-sizes: the desktop's icons of the program, drawn from the
// intro's own 32x32 icon art (assets/art/icon.png) at the sizes a theme
// holds, each pixel taken from the nearest source pixel so that the picture
// stays sharp. Colour 0 is the icon's transparent colour, as in the exe's
// icon. The same source always gives the same bytes (no time stamp).
#include "tools/art/png_io.h"
#include "tools/support/tool_support.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr int MinSize = 8;
constexpr int MaxSize = 1024;

void OnPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnPngWarning(png_structp, png_const_charp) {}

// libpng leaves by longjmp: this function holds no C++ objects.
bool WriteRows(png_structp png, png_infop info, FILE* file, int size, const png_color* palette, int colours,
               png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    png_set_IHDR(png, info, size, size, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette, colours);
    png_byte transparent = 0;
    png_set_tRNS(png, info, &transparent, 1, nullptr);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    return true;
}

bool WriteScaled(const IndexedImage& icon, int size, const std::string& path) {
    std::vector<uint8_t> pixels(static_cast<size_t>(size) * size);
    std::vector<png_bytep> rows(size);
    for (int y = 0; y < size; ++y) {
        int sy = y * icon.height / size;
        for (int x = 0; x < size; ++x) pixels[y * size + x] = icon.pixels[sy * icon.width + x * icon.width / size];
        rows[y] = &pixels[y * size];
    }
    int colours = static_cast<int>(icon.palette.size() / 3);
    std::vector<png_color> palette(colours);
    for (int i = 0; i < colours; ++i)
        palette[i] = {icon.palette[3 * i], icon.palette[3 * i + 1], icon.palette[3 * i + 2]};

    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "vexmoor-icon-sizes: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool written = png && info && WriteRows(png, info, file, size, palette.data(), colours, rows.data());
    png_destroy_write_struct(&png, &info);
    bool flushed = std::fflush(file) == 0 && !std::ferror(file);
    int error = errno;
    if (std::fclose(file) != 0 && flushed) {
        flushed = false;
        error = errno;
    }
    if (!written || !flushed) {
        std::fprintf(stderr, "vexmoor-icon-sizes: writing %s failed%s%s\n", path.c_str(), flushed ? "" : ": ",
                     flushed ? "" : std::strerror(error));
        std::remove(path.c_str());
        return false;
    }
    return true;
}

bool MakeFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0755) == 0 || errno == EEXIST) return true;
    std::fprintf(stderr, "vexmoor-icon-sizes: cannot make %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
}

void Usage() {
    std::printf("usage: vexmoor-icon-sizes ICON.png OUT_DIR SIZE...\n"
                "Writes OUT_DIR/SIZExSIZE/apps/vexmoor.png for each SIZE (%d to %d): the indexed\n"
                "icon scaled to nearest pixels, colour 0 transparent.\n"
                "\n"
                "  -h, --help   this text, then exit\n"
                "  --version    the version, then exit\n"
                "\n"
                "Exit status: 0 written, 1 a file could not be read or written, 2 a bad command line.\n",
                MinSize, MaxSize);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        Usage();
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        tools::PrintVersion("vexmoor-icon-sizes");
        return 0;
    }
    if (argc < 4) {
        std::fprintf(stderr, "vexmoor-icon-sizes: needs ICON.png, OUT_DIR and at least one SIZE (see --help)\n");
        return 2;
    }
    std::vector<int> sizes;
    for (int i = 3; i < argc; ++i) {
        char* end = nullptr;
        long size = std::strtol(argv[i], &end, 10);
        if (end == argv[i] || *end != '\0' || size < MinSize || size > MaxSize) {
            std::fprintf(stderr, "vexmoor-icon-sizes: '%s' is not a size from %d to %d\n", argv[i], MinSize, MaxSize);
            return 2;
        }
        sizes.push_back(static_cast<int>(size));
    }
    IndexedImage icon;
    std::string error;
    if (!ReadIndexedPng(argv[1], icon, error)) {
        std::fprintf(stderr, "vexmoor-icon-sizes: %s\n", error.c_str());
        return 1;
    }
    if (icon.width <= 0 || icon.height <= 0 || icon.palette.empty()) {
        std::fprintf(stderr, "vexmoor-icon-sizes: %s: an empty picture\n", argv[1]);
        return 1;
    }
    std::string out = argv[2];
    if (!MakeFolder(out)) return 1;
    for (int size : sizes) {
        std::string folder = out + "/" + std::to_string(size) + "x" + std::to_string(size);
        if (!MakeFolder(folder) || !MakeFolder(folder + "/apps") || !WriteScaled(icon, size, folder + "/apps/vexmoor.png"))
            return 1;
    }
    return 0;
}
