/*
 * Answers --help/-h and --version through Answer with an exit code; help wins when both are given.
 * Any other argument is reported on err, and nullopt lets the caller open the window.
 */
#include "ui/commandline.h"

#include "core/product.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

namespace wenlo {

namespace {

constexpr const char* Usage = "Usage: wenlo [--help | --version]\n"
                              "Shows the computer's IPv4 address and reports its network adapters in a window.\n"
                              "Any other argument is ignored.\n"
                              "  -h, --help     print this help and exit\n"
                              "      --version  print the version and exit\n";

// Writes an answer whole or says why it could not: exit code 0 or 1.
int Answer(const std::string& text, std::FILE* out, std::FILE* err) {
    // Clearing errno means a non-zero value afterwards comes from this write; otherwise the
    // generic "write error" is printed.
    errno = 0;
    const bool written = std::fputs(text.c_str(), out) >= 0 && std::fflush(out) == 0 && !std::ferror(out);
    if (written)
        return 0;
    const int error = errno;
    std::fprintf(err, "wenlo: cannot write to standard output: %s\n", error ? std::strerror(error) : "write error");
    return 1;
}

} // namespace

std::optional<int> AnswerCommandLine(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
    if (argc <= 1 || !argv)
        return std::nullopt;
    bool help = false, version = false;
    std::string ignored;
    for (int i = 1; i < argc; ++i) {
        // A null entry counts as empty and is listed as ''.
        const std::string_view arg = argv[i] ? argv[i] : "";
        if (arg == "--help" || arg == "-h") {
            help = true;
        } else if (arg == "--version") {
            version = true;
        } else {
            // Each ignored argument is quoted and separated by a space: "-x y" gives '-x' 'y'.
            ignored += ignored.empty() ? "'" : " '";
            ignored.append(arg);
            ignored += '\'';
        }
    }
    if (help)
        return Answer(Usage, out, err);
    if (version)
        return Answer(std::string(ProductName) + " " + ProductVersion + "\n", out, err);
    // This is reached only when at least one argument went into ignored.
    std::fprintf(err, "wenlo: takes no arguments; ignored: %s\n", ignored.c_str());
    std::fflush(err);
    return std::nullopt;
}

} // namespace wenlo
