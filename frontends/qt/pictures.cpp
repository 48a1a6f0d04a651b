#include "frontends/qt/pictures.h"

#include "frontends/qt/windowicon.h"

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

} // namespace

QPixmap Picture(const char* key) {
    for (const NamedPicture& p : Pictures)
        if (key && std::strcmp(p.key, key) == 0)
            return QPixmap(p.xpm); // Qt's XPM reader is part of QtGui and is called here directly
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
