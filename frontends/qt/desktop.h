#pragma once
// The desktop services that the Qt front end provides itself.

#include "core/services.h"

namespace wenlo {

/// The platform's services, but for opening addresses, which goes through the desktop (QDesktopServices:
/// 33 when opened, 31 when not, 2 for an address that is not absolute), and the beep, which rings the
/// window system's bell when the desktop plays no event sound.
Services QtServices();

/// Makes the window's typeface available to the program where the desktop lacks it but a compatible
/// free copy is installed (Wine's Tahoma on Linux). Call once a QGuiApplication exists.
void InstallFallbackFonts();

} // namespace wenlo
