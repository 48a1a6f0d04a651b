// Wenlo: shows the computer's current IPv4 address and reports its network adapters.
#include "frontends/qt/application.h"
#include "frontends/qt/wenlo1.h"
#include "ui/commandline.h"

#include <csignal>

int main(int argc, char** argv) {
    // Output nobody reads (a closed pipe) is no reason to end: a write to it just fails.
    std::signal(SIGPIPE, SIG_IGN);
    if (const std::optional<int> answered = wenlo::AnswerCommandLine(argc, argv, stdout, stderr))
        return *answered;
    wenlo::TApplication app(argc, argv);
    try {
        wenlo::TForm3 window;
        window.show();
        app.exec();
    } catch (...) {
        app.HandleException();
    }
    return 0;
}
