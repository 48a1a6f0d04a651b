#include "platform/desktop.h"

#include <canberra.h>

#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

extern char** environ;

namespace wenlo::platform {

namespace {

// Whether the kernel knows a sound card: /proc/asound/cards lists each as a line that starts with its
// number ("--- no soundcards ---" otherwise; no file without the sound subsystem).
bool SoundCardPresent() {
    std::ifstream cards("/proc/asound/cards");
    std::string line;
    while (std::getline(cards, line)) {
        const auto first = line.find_first_not_of(' ');
        if (first != std::string::npos && std::isdigit(static_cast<unsigned char>(line[first])))
            return true;
    }
    return false;
}

// The parts of libcanberra the beep uses. The library is loaded on the first beep, not at start-up: most
// runs never beep, and loading it (with its sound decoders) is work the window does not need to appear.
struct Canberra {
    decltype(&ca_context_create) create = nullptr;
    decltype(&ca_context_set_driver) setDriver = nullptr;
    decltype(&ca_context_change_props) changeProps = nullptr;
    decltype(&ca_context_play) play = nullptr;
};

const Canberra* LoadedCanberra() {
    static const Canberra* loaded = []() -> const Canberra* {
        void* library = ::dlopen("libcanberra.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return nullptr;
        static Canberra c;
        c.create = reinterpret_cast<decltype(c.create)>(::dlsym(library, "ca_context_create"));
        c.setDriver = reinterpret_cast<decltype(c.setDriver)>(::dlsym(library, "ca_context_set_driver"));
        c.changeProps = reinterpret_cast<decltype(c.changeProps)>(::dlsym(library, "ca_context_change_props"));
        c.play = reinterpret_cast<decltype(c.play)>(::dlsym(library, "ca_context_play"));
        if (!c.create || !c.setDriver || !c.changeProps || !c.play) {
            ::dlclose(library);
            return nullptr;
        }
        return &c; // kept for the life of the program, as the sound context is
    }();
    return loaded;
}

// One sound context for the life of the program, made on the first beep.
ca_context* SoundContext() {
    static ca_context* context = []() -> ca_context* {
        const Canberra* ca = LoadedCanberra();
        ca_context* c = nullptr;
        if (!ca || ca->create(&c) != CA_SUCCESS)
            return nullptr;
        // Without a card, ALSA writes a screen of errors on the terminal at each try; a sound server (which
        // can play over the network or to a virtual sink) is then the only way to a sound.
        if (!SoundCardPresent())
            ca->setDriver(c, "pulse");
        ca->changeProps(c, CA_PROP_APPLICATION_NAME, WENLO_PRODUCT_NAME, CA_PROP_APPLICATION_ID, WENLO_APP_ID, nullptr);
        return c;
    }();
    return context;
}

// The beeps are played on a thread of their own: a sound server that accepts and never answers holds a
// play for half a minute, and that must never be the window's thread. One beep plays at a time and at
// most one more waits behind it; a beep asked for while one waits is that one.
class BeepPlayer {
public:
    /// Whether the last beep played; a beep that failed (no sound server, no device) says so to the next.
    bool LastPlayed() const { return lastPlayed_.load(); }

    /// Asks for a beep; false when there is no thread to play it (none could be started).
    bool Request(ca_context* context) {
        std::lock_guard lock(mutex_);
        if (!started_) {
            try {
                std::thread([this] { Run(); }).detach();
            } catch (const std::system_error&) {
                return false;
            }
            started_ = true;
        }
        context_ = context;
        waiting_ = true;
        wake_.notify_one();
        return true;
    }

private:
    void Run() {
        for (;;) {
            ca_context* context = nullptr;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return waiting_; });
                waiting_ = false;
                context = context_;
            }
            lastPlayed_ = LoadedCanberra()->play(context, 0, CA_PROP_EVENT_ID, "bell", CA_PROP_EVENT_DESCRIPTION,
                                                 "IP address changed", nullptr) == CA_SUCCESS;
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    ca_context* context_ = nullptr;
    bool waiting_ = false;
    bool started_ = false;
    std::atomic<bool> lastPlayed_{true};
};

// Made once and never destroyed: its thread may still be waiting on the sound server when the program ends.
BeepPlayer& Player() {
    static BeepPlayer* player = new BeepPlayer;
    return *player;
}

} // namespace

int MessageBeep(unsigned) {
    // Most Linux desktops keep the X bell silent; the event sound is what users hear.
    ca_context* c = SoundContext();
    if (!c)
        return 0;
    BeepPlayer& player = Player();
    const bool played = player.LastPlayed();
    return player.Request(c) && played ? 1 : 0;
}

void Sleep(unsigned milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::intptr_t ShellExecuteA(void*, const char* operation, const char* file, const char*, const char*, int) {
    if (operation && std::strcmp(operation, "open") != 0)
        return ShellNoAssociation;
    if (!file || !*file)
        return ShellFileNotFound;
    // The desktop's opener, given the address as its one argument; no shell reads it.
    char program[] = "xdg-open";
    char* argv[] = {program, const_cast<char*>(file), nullptr};
    pid_t pid = 0;
    const int error = ::posix_spawnp(&pid, program, nullptr, nullptr, argv, environ);
    if (error != 0)
        return error == ENOENT ? ShellFileNotFound : ShellNoAssociation;
    // The opener runs on its own; a thread of its own collects its exit status.
    std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
    return ShellStarted;
}

} // namespace wenlo::platform
