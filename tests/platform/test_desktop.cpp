// The beep against a sound server that accepts connections and never answers (a stopped PulseAudio):
// every call returns while the server still holds the beep it was given, and the beeps asked for
// meanwhile do not pile up connections on it.

#include "fixtures/must_run.h"
#include "platform/desktop.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

/// A unix socket at <folder>/pulse/native that accepts every connection and never writes a byte.
class DeafSoundServer {
public:
    explicit DeafSoundServer(const fs::path& folder) {
        fs::create_directories(folder / "pulse");
        fs::permissions(folder / "pulse", fs::perms::owner_all);
        const std::string path = (folder / "pulse" / "native").string();
        sockaddr_un where{};
        where.sun_family = AF_UNIX;
        std::strncpy(where.sun_path, path.c_str(), sizeof where.sun_path - 1);
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 ||
            ::listen(listener_, 16) != 0 || ::pipe2(stop_, O_CLOEXEC) != 0)
            return;
        ready_ = true;
        thread_ = std::thread([this] { Serve(); });
    }
    ~DeafSoundServer() {
        if (thread_.joinable()) {
            (void)!::write(stop_[1], "x", 1);
            thread_.join();
        }
        for (int fd : clients_)
            ::close(fd);
        for (int fd : {listener_, stop_[0], stop_[1]})
            if (fd >= 0)
                ::close(fd);
    }

    bool Ready() const { return ready_; }

    /// Waits until the server has accepted a connection.
    void WaitForConnection() {
        std::unique_lock lock(mutex_);
        accepted_.wait(lock, [this] { return !clients_.empty(); });
    }

    /// The connections the client side still holds open.
    int OpenConnections() {
        std::lock_guard lock(mutex_);
        int open = 0;
        for (int fd : clients_) {
            char byte;
            const ssize_t n = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
            open += n > 0 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) ? 1 : 0;
        }
        return open;
    }

private:
    void Serve() {
        for (;;) {
            pollfd fds[2] = {{listener_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0 && errno != EINTR)
                return;
            if (fds[1].revents)
                return;
            if (fds[0].revents & POLLIN) {
                const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                if (client >= 0) {
                    std::lock_guard lock(mutex_);
                    clients_.push_back(client);
                    accepted_.notify_all();
                }
            }
        }
    }

    int listener_ = -1;
    int stop_[2] = {-1, -1};
    bool ready_ = false;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable accepted_;
    std::vector<int> clients_;
};

bool CanberraPulseInstalled() {
    void* canberra = ::dlopen("libcanberra.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!canberra)
        return false;
    ::dlclose(canberra);
    for (const char* folder : {"/usr/lib/x86_64-linux-gnu", "/usr/lib/i386-linux-gnu", "/usr/lib/aarch64-linux-gnu",
                               "/usr/lib64", "/usr/lib"})
        if (fs::exists(fs::path(folder) / "libcanberra-0.30" / "libcanberra-pulse.so"))
            return true;
    return false;
}

} // namespace

TEST(Beep, DeafSoundServerNeverHoldsTheCaller) {
    if (!CanberraPulseInstalled())
        WENLO_CANNOT_RUN("libcanberra's PulseAudio backend (libcanberra-pulse) is not installed");
    char folder[] = "/tmp/wenlo-sound-XXXXXX";
    ASSERT_TRUE(::mkdtemp(folder));
    // The sound server is found at $XDG_RUNTIME_DIR/pulse/native, and nowhere else.
    for (const char* name : {"PULSE_SERVER", "PULSE_RUNTIME_PATH", "PULSE_CLIENTCONFIG", "DISPLAY", "WAYLAND_DISPLAY"})
        ::unsetenv(name);
    ::setenv("XDG_RUNTIME_DIR", folder, 1);
    ::setenv("HOME", folder, 1);
    {
        DeafSoundServer server(folder);
        ASSERT_TRUE(server.Ready());

        wenlo::platform::MessageBeep(wenlo::platform::MessageBeepOk);
        server.WaitForConnection();
        // The first beep is with the server, which has not answered it, and the call has come back.
        EXPECT_EQ(server.OpenConnections(), 1);

        // More beeps while the server keeps the first: each call comes back, and they wait behind it.
        for (int i = 0; i < 5; ++i)
            wenlo::platform::MessageBeep(wenlo::platform::MessageBeepOk);
        EXPECT_EQ(server.OpenConnections(), 1);
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}
