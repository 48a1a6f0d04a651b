// Wenlo: shows the computer's current IPv4 address and reports its network adapters.
#include "frontends/win32/application.h"
#include "frontends/win32/wenlo1.h"

#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    wenlo::LoadModulesFromSystem32Only();
    try {
        wenlo::TForm3 window;
        wenlo::Application().Run(window.Handle());
    } catch (...) {
        wenlo::Application().HandleException();
    }
    return 0;
}
