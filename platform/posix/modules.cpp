#include "platform/modules.h"

#include "platform/posix/systembus.h"
#include "platform/posix/uniquefd.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <span>
#include <mutex>
#include <string>
#include <vector>

namespace wenlo::platform {

namespace {

// Where the program's own modules lie, relative to the executable's folder: beside it, as in the build
// folder or a copied program, then as installed (bin/ and lib/wenlo/ under one prefix).
constexpr const char* ModuleFolders[] = {".", "../lib/wenlo"};

struct BuiltInModule {
    std::map<std::string, FARPROC> exports;
};

struct BuiltIns {
    std::mutex mutex;
    std::map<std::string, BuiltInModule> modules;
};

BuiltIns& BuiltInRegistry() {
    static BuiltIns registry;
    return registry;
}

thread_local std::string lastFailure;
thread_local std::string lastPassedOver;

std::string LowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string ExecutablePath() {
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// "Iphlpapi.dll" -> "libiphlpapi.so"
std::string SharedObjectName(const std::string& name) {
    std::string base = LowerCase(name);
    if (base.size() > 4 && base.compare(base.size() - 4, 4, ".dll") == 0)
        base.resize(base.size() - 4);
    return "lib" + base + ".so";
}

// Why a file or folder may not hold code for this program, or empty when it may: it must belong to root or
// to the user the program runs as, and nobody else may write it (the rule of the loader's and sudo's
// trusted paths).
std::string Untrusted(const struct stat& st) {
    if (st.st_uid != 0 && st.st_uid != ::geteuid())
        return "belongs to another user (uid " + std::to_string(st.st_uid) + ")";
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return std::string(st.st_mode & S_IWOTH ? "is writable by others" : "is writable by its group");
    return {};
}

// Why the file at real (a path without links) or a folder on its way to / may not be trusted, or empty.
// A folder further up than the file's own may be one that anyone may write when its sticky bit is set (as
// /tmp): there only an entry's owner may rename or remove it, and the entry below, checked in turn, belongs
// to root or to the user.
std::string UntrustedPath(const std::string& real, const struct stat& file) {
    if (std::string why = Untrusted(file); !why.empty())
        return "it " + why;
    const std::string own = FolderOf(real);
    for (std::string folder = own;; folder = FolderOf(folder)) {
        const std::string shown = folder.empty() ? "/" : folder;
        struct stat st {};
        if (::stat(shown.c_str(), &st) != 0)
            return "its folder " + shown + " cannot be examined (" + std::strerror(errno) + ")";
        const bool stickyAbove =
            folder != own && (st.st_mode & S_ISVTX) && (st.st_uid == 0 || st.st_uid == ::geteuid());
        if (std::string why = Untrusted(st); !why.empty() && !stickyAbove)
            return "its folder " + shown + " " + why;
        if (folder.empty())
            return {};
    }
}

// The loader keeps the name a module was opened under ("/proc/self/fd/N") and would hand that module back
// for the same name later. The descriptor behind the name therefore stays open while the module is loaded,
// so that its number is not reused for another file, and the same file loaded again goes by that name.
struct LoadedFile {
    dev_t device;
    ino_t inode;
    UniqueFd fd;
    HMODULE module;
    std::string path; // as it was asked for
};

struct Opened {
    std::recursive_mutex mutex; // a module's constructor might load another
    std::vector<LoadedFile> files;
};

std::string DescriptorName(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

Opened& OpenedModules() {
    static Opened registry;
    return registry;
}

enum class Found { Nothing, PassedOver, Loaded, Failed };

// Opens path as a module when it is a regular file that can be trusted. The file is examined on an open
// descriptor, opened without waiting, so that a FIFO or a device in its place never blocks, and the loader
// reads that same descriptor.
Found OpenModule(const std::string& path, HMODULE& module, std::string& why) {
    module = nullptr;
    auto failed = [&path, &why](Found found, const std::string& reason) {
        why = (found == Found::Failed ? "the module " + path + " could not be loaded (" + reason + ")"
                                      : "the file " + path + " was passed over: " + reason);
        return found;
    };
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? Found::Nothing : failed(Found::PassedOver, std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        return failed(Found::PassedOver, "it is not a regular file");
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.Valid())
        return failed(Found::Failed, std::strerror(errno));
    // The file's own path, without links, from the descriptor.
    std::string real;
    char link[4096];
    const ssize_t n =
        ::fstat(fd.Get(), &st) == 0 ? ::readlink(DescriptorName(fd.Get()).c_str(), link, sizeof link) : -1;
    if (n > 0 && static_cast<std::size_t>(n) < sizeof link)
        real.assign(link, static_cast<std::size_t>(n));
    if (real.empty() || real[0] != '/')
        return failed(Found::PassedOver, "its place cannot be examined");
    std::string reason = S_ISREG(st.st_mode) ? UntrustedPath(real, st) : "it is not a regular file";
    if (!reason.empty())
        return failed(Found::PassedOver, reason);

    Opened& registry = OpenedModules();
    std::lock_guard lock(registry.mutex);
    std::size_t known = 0;
    while (known < registry.files.size() &&
           (registry.files[known].device != st.st_dev || registry.files[known].inode != st.st_ino))
        ++known;
    const bool first = known == registry.files.size();
    const std::string self = DescriptorName(first ? fd.Get() : registry.files[known].fd.Get());
    ::dlerror();
    module = ::dlopen(self.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        // The loader's message names the file first ("<name>: <reason>").
        const char* error = ::dlerror();
        reason = error ? error : "";
        if (reason.compare(0, self.size() + 2, self + ": ") == 0)
            reason.erase(0, self.size() + 2);
        return failed(Found::Failed, reason.empty() ? "unknown error" : reason);
    }
    if (first) {
        registry.files.push_back({st.st_dev, st.st_ino, std::move(fd), module, path});
    } else {
        registry.files[known].module = module;
    }
    return Found::Loaded;
}

BuiltInModule* BuiltIn(HMODULE module) {
    BuiltIns& registry = BuiltInRegistry();
    std::lock_guard lock(registry.mutex);
    for (auto& [name, entry] : registry.modules)
        if (module == &entry)
            return &entry;
    return nullptr;
}

} // namespace

HMODULE LoadLibraryA(const char* fileName) {
    lastFailure.clear();
    lastPassedOver.clear();
    if (!fileName || !*fileName) {
        lastFailure = "no module name";
        return nullptr;
    }
    const std::string name(fileName);
    HMODULE module = nullptr;
    std::string why;
    if (name.find('/') != std::string::npos) {
        if (OpenModule(name, module, why) == Found::Nothing)
            why = "the module " + name + " could not be loaded (" + std::strerror(ENOENT) + ")";
        if (!module)
            lastFailure = why;
        return module;
    }

    const std::string so = SharedObjectName(name);
    // The executable's folder as an absolute path ("/" for a program lying in the root); without one no
    // file is looked for, since a relative name would be taken from the current folder.
    const std::string executable = ExecutablePath();
    const std::string folder = executable.starts_with('/') ? FolderOf(executable) + "/" : std::string();
    std::string looked;
    for (const char* relative : folder.empty() ? std::span<const char* const>() : std::span(ModuleFolders)) {
        std::filesystem::path dir = (std::filesystem::path(folder) / relative).lexically_normal();
        if (!dir.has_filename() && dir != dir.root_path())
            dir = dir.parent_path(); // "/opt/wenlo/bin/" as "/opt/wenlo/bin"
        const std::string path = dir / so;
        switch (OpenModule(path, module, why)) {
        case Found::Loaded:
            return module;
        case Found::Failed: // a broken install shows as such, not as the module built in
            lastFailure = why;
            return nullptr;
        case Found::PassedOver:
            lastPassedOver += (lastPassedOver.empty() ? "" : "; ") + why;
            break;
        case Found::Nothing:
            break;
        }
        looked += (looked.empty() ? "" : ", ") + dir.string();
    }
    BuiltIns& registry = BuiltInRegistry();
    std::lock_guard lock(registry.mutex);
    if (auto found = registry.modules.find(LowerCase(name)); found != registry.modules.end())
        return &found->second;
    lastFailure = lastPassedOver.empty() ? "no module " + so + " in " + looked : lastPassedOver;
    return nullptr;
}

FARPROC GetProcAddress(HMODULE module, const char* procName) {
    if (!module || !procName)
        return nullptr;
    if (BuiltInModule* own = BuiltIn(module)) {
        const auto found = own->exports.find(procName);
        return found == own->exports.end() ? nullptr : found->second;
    }
    return reinterpret_cast<FARPROC>(::dlsym(module, procName));
}

int FreeLibrary(HMODULE module) {
    if (!module)
        return 0;
    if (BuiltIn(module))
        return 1;
    Opened& registry = OpenedModules();
    std::lock_guard lock(registry.mutex);
    const int released = ::dlclose(module) == 0 ? 1 : 0;
    // Once the loader has let the module go, its descriptor goes too.
    const auto file = std::find_if(registry.files.begin(), registry.files.end(),
                                   [module](const LoadedFile& f) { return f.module == module; });
    if (file != registry.files.end()) {
        if (void* still = ::dlopen(DescriptorName(file->fd.Get()).c_str(), RTLD_LAZY | RTLD_NOLOAD)) {
            ::dlclose(still);
        } else {
            registry.files.erase(file);
        }
    }
    return released;
}

std::string ModuleLoadFailure() {
    return lastFailure;
}

std::string ModulePassedOver() {
    return lastPassedOver;
}

std::string SystemBusPassedOver() {
    const sysbus::Choice bus = sysbus::Choose(std::getenv("DBUS_SYSTEM_BUS_ADDRESS"));
    if (bus.passedOver.empty())
        return {};
    const bool one = bus.passedOver.size() == 1;
    std::string named;
    for (const std::string& address : bus.passedOver)
        named += (named.empty() ? "\"" : ", \"") + address + "\"";
    return std::string(one ? "the system bus address " : "the system bus addresses ") + named +
           " in DBUS_SYSTEM_BUS_ADDRESS " + (one ? "was" : "were") +
           " passed over (only a unix:path= address is used); the IP Helper module reads the bus at " + bus.path;
}

std::string ModuleFileName(HMODULE module) {
    if (!module)
        return {};
    if (BuiltIn(module))
        return ExecutablePath() + " (built in)";
    Opened& registry = OpenedModules();
    std::lock_guard lock(registry.mutex);
    const auto file = std::find_if(registry.files.begin(), registry.files.end(),
                                   [module](const LoadedFile& f) { return f.module == module; });
    return file == registry.files.end() ? std::string() : file->path;
}

void RegisterBuiltInModule(const char* fileName, const char* procName, FARPROC proc) {
    BuiltIns& registry = BuiltInRegistry();
    std::lock_guard lock(registry.mutex);
    registry.modules[LowerCase(fileName)].exports[procName] = proc;
}

} // namespace wenlo::platform
