#include "frontends/qt/pictures.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <png.h>

#include <cstring>

// The compiled-in resources live in a static library; nothing else would pull them in.
static void InitIconResources() {
    Q_INIT_RESOURCE(wenlo_icons);
}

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

/// The sizes of the drawn icon the window carries (":/wenlo/icon/<size>.png", rendered by the packaging).
/// The window system takes every size a window carries at its start (on X11, all of them go to the
/// server); larger pictures, for docks and switchers, come from the installed theme icon, which the
/// desktop finds by the application's id.
constexpr int IconSizes[] = {16, 22, 24, 32, 48, 64};

} // namespace

QPixmap Picture(const char* key) {
    for (const NamedPicture& p : Pictures)
        if (key && std::strcmp(p.key, key) == 0)
            return QPixmap(p.xpm); // Qt's XPM reader is part of QtGui and is called here directly
    return {};
}

QImage DecodePng(const QByteArray& data) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data.constData(), static_cast<size_t>(data.size())))
        return {};
        // libpng's BGRA bytes are Qt's ARGB32 words on a little-endian machine; ARGB bytes on a big-endian one.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    png.format = PNG_FORMAT_BGRA;
#else
    png.format = PNG_FORMAT_ARGB;
#endif
    QImage image(static_cast<int>(png.width), static_cast<int>(png.height), QImage::Format_ARGB32);
    if (image.isNull() || !png_image_finish_read(&png, nullptr, image.bits(), image.bytesPerLine(), nullptr)) {
        png_image_free(&png);
        return {};
    }
    return image;
}

QIcon ProgramIcon(const char* fallbackKey) {
    InitIconResources();
    QIcon icon;
    for (int size : IconSizes) {
        QFile file(QStringLiteral(":/wenlo/icon/%1.png").arg(size));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QImage image = DecodePng(file.readAll());
        if (!image.isNull())
            icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon.isNull() ? QIcon(Picture(fallbackKey)) : icon;
}

} // namespace wenlo
