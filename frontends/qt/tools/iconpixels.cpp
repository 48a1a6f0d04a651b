// Build tool: turns the rendered PNG icons into a header of ARGB pixel words, so that the window's icon
// costs the program no decoding when it starts.
//
//     wenlo_iconpixels OUTPUT.h PNG...      (each PNG square; its side names its array)
//
// Each pixel is written as the number 0xAARRGGBB (not premultiplied), which is what a QImage of format
// ARGB32 holds in every word on any byte order.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool Decode(const char* path, std::vector<std::uint32_t>& pixels, int& side) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path))
        return false;
    png.format = PNG_FORMAT_ARGB; // bytes A, R, G, B: read back into the words below
    std::vector<unsigned char> bytes(PNG_IMAGE_SIZE(png));
    if (png.width != png.height || !png_image_finish_read(&png, nullptr, bytes.data(), 0, nullptr)) {
        png_image_free(&png);
        return false;
    }
    side = static_cast<int>(png.width);
    pixels.resize(bytes.size() / 4);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = std::uint32_t(bytes[4 * i]) << 24 | std::uint32_t(bytes[4 * i + 1]) << 16 |
                    std::uint32_t(bytes[4 * i + 2]) << 8 | std::uint32_t(bytes[4 * i + 3]);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUTPUT.h PNG...\n", argv[0]);
        return 2;
    }
    std::string text = "// Made by wenlo_iconpixels from the rendered icons at build time.\n"
                       "#pragma once\n#include <cstdint>\n\nnamespace wenlo::windowicon {\n\n";
    std::string list;
    for (int i = 2; i < argc; ++i) {
        std::vector<std::uint32_t> pixels;
        int side = 0;
        if (!Decode(argv[i], pixels, side)) {
            std::fprintf(stderr, "%s: %s is not a square PNG picture that can be read\n", argv[0], argv[i]);
            return 1;
        }
        const std::string name = "Pixels" + std::to_string(side);
        text += "inline constexpr std::uint32_t " + name + "[] = {";
        char word[32];
        for (std::size_t p = 0; p < pixels.size(); ++p) {
            const char* before = p == 0 ? "\n    " : p % 8 ? ", " : ",\n    ";
            std::snprintf(word, sizeof word, "%s0x%08X", before, static_cast<unsigned>(pixels[p]));
            text += word;
        }
        text += ",\n};\n";
        list += "    {" + std::to_string(side) + ", " + name + "},\n";
    }
    text +=
        "\nstruct Picture {\n    int side;\n    const std::uint32_t* pixels; ///< side x side words, row by row\n};\n\n"
        "inline constexpr Picture Pictures[] = {\n" +
        list + "};\n\n} // namespace wenlo::windowicon\n";
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out || std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fclose(out) != 0) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
