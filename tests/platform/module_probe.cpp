// Loads the program's own IP Helper module the way the program does, from wherever this file was copied
// to, and prints what it got: the module's file, the files passed over, and the failure if any.

#include "platform/modules.h"

#include <cstdio>

namespace {

void builtInEntry() {}

const bool registered = [] {
    wenlo::platform::RegisterBuiltInModule("Iphlpapi.dll", "GetAdaptersInfo", &builtInEntry);
    return true;
}();

} // namespace

int main() {
    const wenlo::platform::HMODULE module = wenlo::platform::LoadLibraryA("Iphlpapi.dll");
    std::printf("file=%s\n", wenlo::platform::ModuleFileName(module).c_str());
    std::printf("passed=%s\n", wenlo::platform::ModulePassedOver().c_str());
    std::printf("failure=%s\n", wenlo::platform::ModuleLoadFailure().c_str());
    return 0;
}
