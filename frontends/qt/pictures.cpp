#include "frontends/qt/pictures.h"

#include "frontends/qt/windowicon.h"

#include <array>
#include <cstdio>
#include <cstring>

namespace wenlo {

namespace {

namespace xpm {
#include "resources/about.xpm"
#include "resources/aboutok.xpm"
#include "resources/ok20.xpm"
#include "resources/options.xpm"
#include "resources/start.xpm"
#include "resources/wenlo.xpm"
} // namespace xpm

struct NamedPicture {
    const char* key;
    const char* const* xpm;
};

constexpr NamedPicture Pictures[] = {
    {"about", xpm::about},     {"aboutok", xpm::aboutok}, {"ok20", xpm::ok20},
    {"options", xpm::options}, {"start", xpm::start},     {"wenlo", xpm::wenlo},
};

// The pictures' own form of XPM (one character a pixel, colours "#RRGGBB" or "None") read straight into an
// image; null when the picture is in another form.
QImage ReadSimpleXpm(const char* const* xpm) {
    int width = 0, height = 0, colours = 0, perPixel = 0;
    if (std::sscanf(xpm[0], "%d %d %d %d", &width, &height, &colours, &perPixel) != 4 || perPixel != 1 || width <= 0 ||
        height <= 0 || colours <= 0 || colours > 256)
        return {};
    std::array<QRgb, 256> table{};
    std::array<bool, 256> known{};
    for (int i = 1; i <= colours; ++i) {
        const char* line = xpm[i];
        unsigned rgb = 0;
        const auto index = static_cast<unsigned char>(line[0]);
        if (std::strcmp(line + 1, " c None") == 0)
            table[index] = 0;
        else if (std::sscanf(line + 1, " c #%6x", &rgb) == 1 && std::strlen(line) == 11)
            table[index] = 0xFF000000u | rgb;
        else
            return {};
        known[index] = true;
    }
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        const char* row = xpm[1 + colours + y];
        if (std::strlen(row) != static_cast<std::size_t>(width))
            return {};
        auto* pixels = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const auto index = static_cast<unsigned char>(row[x]);
            if (!known[index])
                return {};
            pixels[x] = table[index];
        }
    }
    return image;
}

} // namespace

QPixmap Picture(const char* key) {
    for (const NamedPicture& p : Pictures) {
        if (!key || std::strcmp(p.key, key) != 0)
            continue;
        // Qt's XPM reader (part of QtGui, called directly) for a picture in a form the short reader does
        // not know.
        const QImage image = ReadSimpleXpm(p.xpm);
        return image.isNull() ? QPixmap(p.xpm) : QPixmap::fromImage(image);
    }
    return {};
}

QIcon ProgramIcon(const char* fallbackKey) {
    // Every size goes to the window system at the window's start (on X11, all of them go to the server);
    // larger pictures, for docks and switchers, come from the installed theme icon, which the desktop finds
    // by the application's id.
    QIcon icon;
    for (const windowicon::Picture& picture : windowicon::Pictures) {
        const QImage image(reinterpret_cast<const uchar*>(picture.pixels), picture.side, picture.side,
                           QImage::Format_ARGB32);
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon.isNull() ? QIcon(Picture(fallbackKey)) : icon;
}

} // namespace wenlo
