#include "platform/modules.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace wenlo::platform {

namespace {

std::string executableFolder() {
    char path[4096];
    ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return {};
    std::string p(path, static_cast<std::size_t>(n));
    auto slash = p.rfind('/');
    return slash == std::string::npos ? std::string{} : p.substr(0, slash);
}

// "Iphlpapi.dll" -> "libiphlpapi.so"
std::string sharedObjectName(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".dll") == 0)
        name.resize(name.size() - 4);
    return "lib" + name + ".so";
}

} // namespace

HMODULE LoadLibraryA(const char* fileName) {
    if (!fileName || !*fileName)
        return nullptr;
    std::string name(fileName);
    if (name.find('/') != std::string::npos)
        return ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);

    const std::string so = sharedObjectName(name);
    for (const std::string& folder : {executableFolder(), std::string(WENLO_MODULE_DIR)}) {
        if (folder.empty())
            continue;
        if (HMODULE module = ::dlopen((folder + "/" + so).c_str(), RTLD_NOW | RTLD_LOCAL))
            return module;
    }
    return nullptr;
}

FARPROC GetProcAddress(HMODULE module, const char* procName) {
    if (!module || !procName)
        return nullptr;
    return reinterpret_cast<FARPROC>(::dlsym(module, procName));
}

int FreeLibrary(HMODULE module) {
    return module && ::dlclose(module) == 0 ? 1 : 0;
}

} // namespace wenlo::platform
