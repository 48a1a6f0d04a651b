// What ends the program when an exception escapes everything (main.cpp catches all it can): the C++
// library's default handler writes the exception's type to the console, which this windowed program does
// not have, and brings the library's name demangler and a whole printf into the file (about 60 KB). The
// program ends the same way without them.
#include <cstdlib>

namespace __gnu_cxx {

// NOLINTBEGIN(readability-identifier-naming): the C++ library's name, which this replaces
[[noreturn]] void __verbose_terminate_handler() {
    std::abort();
}
// NOLINTEND(readability-identifier-naming)

} // namespace __gnu_cxx
