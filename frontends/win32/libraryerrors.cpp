// What the C++ library's inline code calls to report an error (a string or a vector asked for more than
// it can hold, a position past the end, memory that ran out). The library's own versions throw its
// std::logic_error family, whose copy-on-write strings bring a second whole string implementation into
// the file with its unwind tables (about 60 KB of the 32-bit program, where every unwind table is kept).
// These throw the same kinds of standard exception with the same messages: memory errors as the library's
// own types, the others as a Failure, which every handler of the program catches as a std::exception.
#include "ui/errors.h"

#include <cstdarg>
#include <new>
#include <string>
#include <typeinfo>

namespace {

[[noreturn]] void Fail(const char* message) {
    throw wenlo::Failure(message ? message : "");
}

} // namespace

namespace std {

// The library declares these with the GNU attribute; the standard one would have to be on the first declaration.

__attribute__((noreturn)) void __throw_bad_alloc() {
    throw std::bad_alloc();
}
__attribute__((noreturn)) void __throw_bad_array_new_length() {
    throw std::bad_array_new_length();
}
__attribute__((noreturn)) void __throw_bad_cast() {
    throw std::bad_cast();
}
__attribute__((noreturn)) void __throw_bad_typeid() {
    throw std::bad_typeid();
}
__attribute__((noreturn)) void __throw_bad_exception() {
    throw std::bad_exception();
}
__attribute__((noreturn)) void __throw_logic_error(const char* message) {
    Fail(message);
}
__attribute__((noreturn)) void __throw_domain_error(const char* message) {
    Fail(message);
}
__attribute__((noreturn)) void __throw_invalid_argument(const char* message) {
    Fail(message);
}
__attribute__((noreturn)) void __throw_length_error(const char* message) {
    Fail(message);
}
__attribute__((noreturn)) void __throw_out_of_range(const char* message) {
    Fail(message);
}
__attribute__((noreturn)) void __throw_runtime_error(const char* message) {
    Fail(message);
}
__attribute__((noreturn)) void __throw_range_error(const char* message) {
    Fail(message);
}
__attribute__((noreturn)) void __throw_overflow_error(const char* message) {
    Fail(message);
}
__attribute__((noreturn)) void __throw_underflow_error(const char* message) {
    Fail(message);
}

/// The library's messages with values in them use %zu, %s and %% alone.
__attribute__((noreturn)) void __throw_out_of_range_fmt(const char* format, ...) {
    std::string message;
    va_list values;
    va_start(values, format);
    for (const char* p = format ? format : ""; *p; ++p) {
        if (p[0] == '%' && p[1] == 'z' && p[2] == 'u') {
            message += std::to_string(va_arg(values, std::size_t));
            p += 2;
        } else if (p[0] == '%' && p[1] == 's') {
            const char* text = va_arg(values, const char*);
            message += text ? text : "";
            ++p;
        } else if (p[0] == '%' && p[1] == '%') {
            message += '%';
            ++p;
        } else {
            message += *p;
        }
    }
    va_end(values);
    throw wenlo::Failure(std::move(message));
}

} // namespace std
