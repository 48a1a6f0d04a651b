#pragma once
// The desktop services that the Qt front end provides itself.

#include "core/services.h"

#include <QString>

#include <cstdint>
#include <functional>

class QObject;

namespace wenlo {

/// The desktop's program that opens an address in the program the user chose for it (in a Flatpak or Snap
/// sandbox, the sandbox's own, which hands the address to the desktop portal and exits with its answer).
inline const QString DesktopOpener = QStringLiteral("xdg-open");

/// Runs opener (a program on the PATH, or a path) with address as its one argument and returns at once;
/// the window goes on while the opener works. outcome is called once from the event loop with
/// ShellExecuteA's codes (platform/desktop.h): platform::ShellStarted when the opener exited with status 0,
/// platform::ShellNoAssociation when it failed or crashed, platform::ShellFileNotFound when it could not be
/// started or the address is not absolute. It is not called once context is gone (a context of null: the application).
/// The opener is never stopped: it may go on after the program ended.
void OpenWithOpener(const QString& opener, const QString& address, QObject* context,
                    std::function<void(std::intptr_t result)> outcome);

/// The platform's services, but for opening addresses, which runs the desktop's opener (opener; by
/// default DesktopOpener) and learns its verdict without waiting for it (openAddress; the verdict is
/// dropped when the window that pressed the link is gone), and the beep, which rings the window system's
/// bell when the desktop plays no event sound.
Services QtServices(QString opener = DesktopOpener);

/// Makes the window's typeface available to the program where the desktop lacks it but a compatible
/// free copy is installed (Wine's Tahoma on Linux). Call once a QGuiApplication exists.
void InstallFallbackFonts();

} // namespace wenlo
