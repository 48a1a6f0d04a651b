#pragma once
// The application object: shows exceptions that escape an event handler and lets the program go on.

#include "core/product.h"
#include "ui/errors.h"

#include <QApplication>

#include <functional>
#include <string>

namespace wenlo {

/// The title of the application's message boxes.
inline constexpr const char* ApplicationTitle = ProductTitle;
/// The application's id: the name of its desktop entry (without ".desktop"), its icon's name, the X11
/// window class and the Wayland app id, by which docks and compositors match the window to the entry.
inline constexpr const char* ApplicationId = ProductAppId;

class TApplication : public QApplication {
    Q_OBJECT
public:
    /// Makes the application object for the program started with the command line argc, argv. The program
    /// takes no arguments: Qt is handed the program's name alone, so that none of Qt's own options
    /// (-qwindowtitle, -reverse, -style, -platform ...) acts (AnswerCommandLine, ui/commandline.h, has
    /// noted them as ignored). When no display can be opened, it prints
    /// "wenlo: cannot open display" with what was tried and ends the program with exit code 1.
    TApplication(int argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    /// Shows the standard error message for the exception being handled (call from a catch block).
    void HandleException();
    /// Where error messages go; by default a stop-icon message box captioned with the title.
    void SetErrorSink(std::function<void(const std::string& text)> sink) { sink_ = std::move(sink); }

private:
    std::function<void(const std::string& text)> sink_;
};

} // namespace wenlo
