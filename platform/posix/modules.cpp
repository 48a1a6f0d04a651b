#include "platform/modules.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>

namespace wenlo::platform {

namespace {

// Where the program's own modules lie, relative to the executable's folder: beside it, as in the build
// folder or a copied program, then as installed (bin/ and lib/wenlo/ under one prefix).
constexpr const char* kModuleFolders[] = {"", "/../lib/wenlo"};

struct BuiltInModule {
    std::map<std::string, FARPROC> exports;
};

struct BuiltIns {
    std::mutex mutex;
    std::map<std::string, BuiltInModule> modules;
};

BuiltIns& builtIns() {
    static BuiltIns registry;
    return registry;
}

thread_local std::string lastFailure;

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string executablePath() {
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// "Iphlpapi.dll" -> "libiphlpapi.so"
std::string sharedObjectName(const std::string& name) {
    std::string base = lowerCase(name);
    if (base.size() > 4 && base.compare(base.size() - 4, 4, ".dll") == 0)
        base.resize(base.size() - 4);
    return "lib" + base + ".so";
}

bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

HMODULE open(const std::string& path) {
    ::dlerror();
    if (HMODULE module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
        return module;
    // The loader's message names the file first ("<path>: <reason>").
    const char* error = ::dlerror();
    std::string why = error ? error : "";
    if (why.compare(0, path.size() + 2, path + ": ") == 0)
        why.erase(0, path.size() + 2);
    lastFailure = "the module " + path + " could not be loaded" + (why.empty() ? "" : " (" + why + ")");
    return nullptr;
}

BuiltInModule* builtIn(HMODULE module) {
    BuiltIns& registry = builtIns();
    std::lock_guard lock(registry.mutex);
    for (auto& [name, entry] : registry.modules)
        if (module == &entry)
            return &entry;
    return nullptr;
}

} // namespace

HMODULE LoadLibraryA(const char* fileName) {
    lastFailure.clear();
    if (!fileName || !*fileName) {
        lastFailure = "no module name";
        return nullptr;
    }
    const std::string name(fileName);
    if (name.find('/') != std::string::npos)
        return open(name);

    const std::string so = sharedObjectName(name);
    const std::string folder = folderOf(executablePath());
    std::string looked;
    for (const char* relative : kModuleFolders) {
        const std::filesystem::path dir = std::filesystem::path(folder + relative).lexically_normal();
        const std::string path = dir / so;
        if (fileExists(path))
            return open(path); // a broken install shows as such, not as the module built in
        looked += (looked.empty() ? "" : ", ") + dir.string();
    }
    BuiltIns& registry = builtIns();
    std::lock_guard lock(registry.mutex);
    if (auto found = registry.modules.find(lowerCase(name)); found != registry.modules.end())
        return &found->second;
    lastFailure = "no module " + so + " in " + looked;
    return nullptr;
}

FARPROC GetProcAddress(HMODULE module, const char* procName) {
    if (!module || !procName)
        return nullptr;
    if (BuiltInModule* own = builtIn(module)) {
        const auto found = own->exports.find(procName);
        return found == own->exports.end() ? nullptr : found->second;
    }
    return reinterpret_cast<FARPROC>(::dlsym(module, procName));
}

int FreeLibrary(HMODULE module) {
    if (module && builtIn(module))
        return 1;
    return module && ::dlclose(module) == 0 ? 1 : 0;
}

std::string ModuleLoadFailure() {
    return lastFailure;
}

std::string ModuleFileName(HMODULE module) {
    if (!module)
        return {};
    if (builtIn(module))
        return executablePath() + " (built in)";
    link_map* map = nullptr;
    if (::dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name)
        return {};
    return map->l_name;
}

void RegisterBuiltInModule(const char* fileName, const char* procName, FARPROC proc) {
    BuiltIns& registry = builtIns();
    std::lock_guard lock(registry.mutex);
    registry.modules[lowerCase(fileName)].exports[procName] = proc;
}

} // namespace wenlo::platform
