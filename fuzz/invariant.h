#pragma once
// The fuzz targets' own checks: a broken invariant is reported and ends the run, so that libFuzzer
// keeps the input.

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace wenlo::fuzz {

/// Ends the run when condition is false, saying what broke.
inline void check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

/// The same, quoting the text the invariant is about.
inline void check(bool condition, const char* what, std::string_view text) {
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s: \"%.*s\"\n", what, static_cast<int>(text.size()), text.data());
        std::abort();
    }
}

} // namespace wenlo::fuzz
