// Where the program takes its IP Helper module from: a copy of a small program that loads it as Wenlo
// does (module_probe) is placed in folders of several owners and modes, with module files of several
// kinds beside it or in ../lib/wenlo, and run; only files that root or the user running it owns, in
// folders nobody else may write, are loaded, and whatever else is found there is named and passed over
// for the module built into the program. The folders lie in one of the test's own below /tmp, so that
// the verdict does not depend on where the build tree lies (a clone in a home that others cannot enter).

#include "fixtures/must_run.h"
#include "platform/modules.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

struct Probe {
    std::string file, passed, failure;
};

// The value of "key=" in the probe's output.
std::string field(const std::string& output, const std::string& key) {
    const auto at = output.find(key + "=");
    if (at == std::string::npos)
        return "<missing>";
    const auto begin = at + key.size() + 1;
    return output.substr(begin, output.find('\n', begin) - begin);
}

// What a child printed on the pipe whose reading end is given (closed here), and how the child ended.
struct Finished {
    std::string output;
    int status = 0;
};
Finished readToEnd(int readEnd, pid_t child) {
    Finished finished;
    char chunk[4096];
    for (ssize_t n; (n = ::read(readEnd, chunk, sizeof chunk)) > 0;)
        finished.output.append(chunk, static_cast<std::size_t>(n));
    ::close(readEnd);
    ::waitpid(child, &finished.status, 0);
    return finished;
}

// In a child before exec: says on its standard output what could not be done and why (errno), and ends.
[[noreturn]] void childFailed(const std::string& what) {
    const std::string text = "error=" + what + ": " + std::strerror(errno) + "\n";
    [[maybe_unused]] const ssize_t n = ::write(1, text.data(), text.size());
    ::_exit(1);
}

// How a child ended, in words: what it said it could not do, or the signal that ended it.
std::string howItEnded(const Finished& finished) {
    if (WIFSIGNALED(finished.status))
        return std::string("it was ended by ") + ::strsignal(WTERMSIG(finished.status));
    if (const std::string error = field(finished.output, "error"); error != "<missing>")
        return error;
    return "it ended with exit code " + std::to_string(WEXITSTATUS(finished.status)) + " and printed \"" +
           finished.output + "\"";
}

// Runs program (as the user asUser when it is not root) and reads what it printed.
Probe run(const std::string& program, uid_t asUser) {
    int out[2];
    if (::pipe(out) != 0)
        return {std::string("<no pipe: ") + std::strerror(errno) + ">", {}, {}};
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::close(out[1]);
        if (asUser != 0 && (::setgroups(0, nullptr) != 0 || ::setgid(kNogroup) != 0 || ::setuid(asUser) != 0))
            childFailed("the probe could not take the user " + std::to_string(asUser));
        ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        childFailed("the probe " + program + " could not be started as user " + std::to_string(asUser));
    }
    ::close(out[1]);
    const Finished finished = readToEnd(out[0], child);
    if (!WIFEXITED(finished.status) || WEXITSTATUS(finished.status) != 0)
        return {"<the probe did not run: " + howItEnded(finished) + ">", {}, {}};
    return {field(finished.output, "file"), field(finished.output, "passed"), field(finished.output, "failure")};
}

void chownTo(const fs::path& path, uid_t user) {
    ASSERT_EQ(::lchown(path.c_str(), user, user == 0 ? 0 : kNogroup), 0) << path << ": " << std::strerror(errno);
}
void chmodTo(const fs::path& path, mode_t mode) {
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path << ": " << std::strerror(errno);
}

// Why a folder on the way from / to path lets no one but root hold files below it, or empty: the program's own
// rule for the folders above a module's, for a program run by root or by another user. Each belongs to root
// and no one else may write it, or it is sticky (as /tmp), where only an entry's owner may rename or remove it.
std::string untrustedAncestor(const fs::path& path) {
    for (fs::path p = path;; p = p.parent_path()) {
        struct stat st {};
        if (::stat(p.c_str(), &st) != 0)
            return p.string() + " cannot be examined: " + std::strerror(errno);
        if (st.st_uid != 0)
            return p.string() + " belongs to uid " + std::to_string(st.st_uid);
        if ((st.st_mode & (S_IWGRP | S_IWOTH)) && !(st.st_mode & S_ISVTX))
            return p.string() + " may be written by others and is not sticky";
        if (p == p.root_path())
            return {};
    }
}

class Modules : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0)
            WENLO_CANNOT_RUN("making files of other owners needs root");
        // The rows' folders below one of root's that only root may write and anyone may enter.
        std::string pattern = "/tmp/wenlo-modules-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            WENLO_CANNOT_RUN(std::string("no folder of the test's own could be made in /tmp: ") + std::strerror(errno));
        root_ = pattern;
        chownTo(root_, 0);
        chmodTo(root_, 0755);
        if (const std::string folder = untrustedAncestor(root_); !folder.empty())
            WENLO_CANNOT_RUN(folder + ", so nothing below it is trusted");
    }
    void TearDown() override {
        if (!root_.empty())
            fs::remove_all(root_);
    }
    fs::path root_;
};

// A module file (a copy of the stand-in module) at path.
void putModule(const fs::path& path) {
    fs::create_directories(path.parent_path());
    fs::copy_file(FAKE_MODULE, path, fs::copy_options::overwrite_existing);
    chmodTo(path, 0644);
}

TEST_F(Modules, OnlyTrustedFilesAreLoaded) {
    // Each row gets a fresh folder d holding bin/ (the program) and lib/wenlo/.
    const struct {
        const char* name;
        std::function<void(const fs::path& d)> setUp;
        const char* loads;  // the file loaded, below d; null: the module built in
        const char* passed; // a part of the reason given for the file passed over; null: none is
        uid_t user = 0;     // who runs the program
    } rows[] = {
        {"root's module beside the program", [](const fs::path& d) { putModule(d / "bin/libiphlpapi.so"); },
         "bin/libiphlpapi.so", nullptr},
        {"root's module in ../lib/wenlo", [](const fs::path& d) { putModule(d / "lib/wenlo/libiphlpapi.so"); },
         "lib/wenlo/libiphlpapi.so", nullptr},
        {"module its group may write",
         [](const fs::path& d) {
             putModule(d / "bin/libiphlpapi.so");
             chmodTo(d / "bin/libiphlpapi.so", 0664);
         },
         nullptr, "bin/libiphlpapi.so was passed over: it is writable by its group"},
        {"module anyone may write",
         [](const fs::path& d) {
             putModule(d / "lib/wenlo/libiphlpapi.so");
             chmodTo(d / "lib/wenlo/libiphlpapi.so", 0646);
         },
         nullptr, "lib/wenlo/libiphlpapi.so was passed over: it is writable by others"},
        {"module of another user",
         [](const fs::path& d) {
             putModule(d / "bin/libiphlpapi.so");
             chownTo(d / "bin/libiphlpapi.so", kNobody);
         },
         nullptr, "it belongs to another user (uid 65534)"},
        {"program in a folder anyone may write (sticky, as /tmp)",
         [](const fs::path& d) {
             putModule(d / "bin/libiphlpapi.so");
             chmodTo(d / "bin", 01777);
         },
         nullptr, "/bin is writable by others"},
        {"program in a folder of another user",
         [](const fs::path& d) {
             putModule(d / "bin/libiphlpapi.so");
             chownTo(d / "bin", kNobody);
         },
         nullptr, "/bin belongs to another user (uid 65534)"},
        {"private program folder inside one anyone may write, ../lib/wenlo made there by another user",
         [](const fs::path& d) {
             putModule(d / "lib/wenlo/libiphlpapi.so");
             chmodTo(d, 01777);
             chmodTo(d / "bin", 0700);
             chownTo(d / "lib", kNobody);
         },
         nullptr, "/lib belongs to another user (uid 65534)"},
        {"private program folder inside one anyone may write, not sticky",
         [](const fs::path& d) {
             putModule(d / "lib/wenlo/libiphlpapi.so");
             chmodTo(d, 0777);
             chmodTo(d / "bin", 0700);
         },
         nullptr, "lib/wenlo/libiphlpapi.so was passed over: its folder "},
        {"module below a sticky folder of another user",
         [](const fs::path& d) {
             putModule(d / "lib/wenlo/libiphlpapi.so");
             chmodTo(d / "lib", 01777);
             chownTo(d / "lib", kNobody);
         },
         nullptr, "/lib belongs to another user (uid 65534)"},
        {"own folders below a sticky one anyone may write (a build in /tmp)",
         [](const fs::path& d) {
             putModule(d / "lib/wenlo/libiphlpapi.so");
             chmodTo(d, 01777);
         },
         "lib/wenlo/libiphlpapi.so", nullptr},
        {"link to a module in a folder anyone may write",
         [](const fs::path& d) {
             putModule(d / "open/libiphlpapi.so");
             chmodTo(d / "open", 0777);
             fs::create_symlink(d / "open/libiphlpapi.so", d / "bin/libiphlpapi.so");
         },
         nullptr, "/open is writable by others"},
        {"FIFO in the module's place",
         [](const fs::path& d) { ASSERT_EQ(::mkfifo((d / "bin/libiphlpapi.so").c_str(), 0644), 0); }, nullptr,
         "bin/libiphlpapi.so was passed over: it is not a regular file"},
        {"folder in the module's place", [](const fs::path& d) { fs::create_directory(d / "bin/libiphlpapi.so"); },
         nullptr, "bin/libiphlpapi.so was passed over: it is not a regular file"},
        {"untrusted beside the program, trusted in ../lib/wenlo",
         [](const fs::path& d) {
             putModule(d / "bin/libiphlpapi.so");
             chmodTo(d / "bin/libiphlpapi.so", 0666);
             putModule(d / "lib/wenlo/libiphlpapi.so");
         },
         "lib/wenlo/libiphlpapi.so", "bin/libiphlpapi.so was passed over: it is writable by others"},
        {"the user's own files, run by that user",
         [](const fs::path& d) {
             putModule(d / "bin/libiphlpapi.so");
             chownTo(d / "bin/libiphlpapi.so", kNobody);
             chownTo(d / "bin", kNobody);
         },
         "bin/libiphlpapi.so", nullptr, kNobody},
        {"root's files, run by another user", [](const fs::path& d) { putModule(d / "bin/libiphlpapi.so"); },
         "bin/libiphlpapi.so", nullptr, kNobody},
        {"module in a folder the user may not enter",
         [](const fs::path& d) {
             putModule(d / "lib/wenlo/libiphlpapi.so");
             chmodTo(d / "lib/wenlo", 0700);
         },
         nullptr, "lib/wenlo/libiphlpapi.so was passed over: Permission denied", kNobody},
        {"a third user's module, run by another user",
         [](const fs::path& d) {
             putModule(d / "bin/libiphlpapi.so");
             chownTo(d / "bin/libiphlpapi.so", 1);
         },
         nullptr, "it belongs to another user (uid 1)", kNobody},
    };
    int index = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path d = root_ / std::to_string(index++);
        fs::create_directories(d / "bin");
        fs::create_directories(d / "lib/wenlo");
        fs::copy_file(MODULE_PROBE, d / "bin/probe");
        row.setUp(d);
        const Probe got = run((d / "bin/probe").string(), row.user);
        if (row.loads) {
            EXPECT_EQ(got.file, (d / row.loads).string());
        } else {
            EXPECT_EQ(got.file, (d / "bin/probe").string() + " (built in)");
        }
        if (row.passed) {
            EXPECT_NE(got.passed.find(row.passed), std::string::npos) << got.passed;
        } else {
            EXPECT_EQ(got.passed, "");
        }
        EXPECT_EQ(got.failure, "");
    }
}

// A file that can be trusted but is no module is not passed over: the install is broken, and says so.
TEST_F(Modules, TrustedFileThatIsNoModuleFails) {
    const fs::path d = root_ / "broken";
    fs::create_directories(d / "bin");
    fs::copy_file(MODULE_PROBE, d / "bin/probe");
    {
        std::FILE* f = std::fopen((d / "bin/libiphlpapi.so").c_str(), "w");
        ASSERT_TRUE(f);
        std::fputs("not a shared object\n", f);
        std::fclose(f);
    }
    const Probe got = run((d / "bin/probe").string(), 0);
    EXPECT_EQ(got.file, "");
    EXPECT_EQ(got.failure.rfind("the module " + (d / "bin/libiphlpapi.so").string() + " could not be loaded (", 0), 0u)
        << got.failure;
    EXPECT_EQ(got.passed, "");
}

// A program lying directly in "/" (here the root of a new file-system tree, entered with chroot in a
// private mount namespace) looks for its module in "/" itself, never in the current folder.
TEST_F(Modules, ProgramInTheRoot) {
    const fs::path tree = root_ / "tree";
    for (const char* folder : {"proc", "usr", "etc", "work"})
        fs::create_directories(tree / folder);
    std::vector<std::string> binds = {"/usr", "/etc"};
    for (const char* top : {"bin", "sbin", "lib", "lib32", "lib64", "libx32"}) {
        const fs::path real = fs::path("/") / top;
        if (fs::is_symlink(real)) {
            fs::create_symlink(fs::read_symlink(real), tree / top);
        } else if (fs::is_directory(real)) {
            fs::create_directories(tree / top);
            binds.push_back(real.string());
        }
    }
    fs::copy_file(MODULE_PROBE, tree / "probe");
    putModule(tree / "libiphlpapi.so");
    putModule(tree / "work/libiphlpapi.so");

    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::close(out[1]);
        // A tree that cannot be made is a machine's limit (no mount namespace); a probe that does not start
        // in it is a fault.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            childFailed("tree: no private mount namespace");
        for (const std::string& folder : binds)
            if (::mount(folder.c_str(), (tree / folder.substr(1)).c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0)
                childFailed("tree: " + folder + " could not be bound into it");
        if (::mount("proc", (tree / "proc").c_str(), "proc", 0, nullptr) != 0)
            childFailed("tree: /proc could not be mounted in it");
        if (::chroot(tree.c_str()) != 0 || ::chdir("/work") != 0)
            childFailed("tree: it could not be entered");
        ::execl("/probe", "/probe", static_cast<char*>(nullptr));
        childFailed("the probe /probe could not be started in it");
    }
    ::close(out[1]);
    const Finished finished = readToEnd(out[0], child);
    if (const std::string error = field(finished.output, "error"); error.starts_with("tree: "))
        WENLO_CANNOT_RUN("no file-system tree of the test's own could be made (" + error.substr(6) + ")");
    ASSERT_TRUE(WIFEXITED(finished.status) && WEXITSTATUS(finished.status) == 0)
        << "the probe did not run: " << howItEnded(finished);
    EXPECT_EQ(field(finished.output, "file"), "/libiphlpapi.so");
    EXPECT_EQ(field(finished.output, "passed"), "");
    EXPECT_EQ(field(finished.output, "failure"), "");
}

std::size_t openDescriptors() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

// Modules opened by the descriptor that was examined: loaded and released in turn, each name gives its own
// file every time, and nothing stays open once a module is released.
TEST(ModuleFiles, LoadedInTurnEachIsItself) {
    using namespace wenlo::platform;
    const std::size_t before = openDescriptors();
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        for (const char* file : {FAKE_MODULE, FAKE_MODULE_NO_ENTRY}) {
            HMODULE module = LoadLibraryA(file);
            ASSERT_TRUE(module) << ModuleLoadFailure();
            HMODULE again = LoadLibraryA(file);
            EXPECT_EQ(again, module);
            EXPECT_EQ(ModuleFileName(module), file);
            EXPECT_EQ(GetProcAddress(module, "GetAdaptersInfo") != nullptr, file == std::string(FAKE_MODULE));
            EXPECT_EQ(FreeLibrary(again), 1);
            EXPECT_EQ(FreeLibrary(module), 1);
        }
    }
    EXPECT_EQ(openDescriptors(), before);
}

} // namespace
