#pragma once
// The program's command line: two questions answered before any window, every other argument ignored.

#include <cstdio>
#include <optional>

namespace wenlo {

/// The command line's manners, answered before any window. --help (or -h) prints a short usage to out,
/// --version prints the product's name and version ("Wenlo 1.01") to out; both end the program with exit
/// code 0, or, when out cannot take the text (a full disk, a closed pipe), with a line on err that says so
/// and exit code 1. The program takes no arguments: any other one, the toolkit's own options among them,
/// is ignored, with one line on err naming what was ignored, and the window opens (nullopt), as it does
/// without arguments.
std::optional<int> AnswerCommandLine(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

} // namespace wenlo
