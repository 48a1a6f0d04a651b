#pragma once
// The standard error message that the application object shows for an exception escaping a handler.

#include <exception>
#include <string>
#include <string_view>
#include <utility>

namespace wenlo {

/// An error a front end reports in words: a standard exception whose what() is the message, which
/// HandledErrorText shows. (Unlike std::runtime_error, it brings no second string type of the C++ library
/// into a statically linked program.)
class Failure : public std::exception {
public:
    explicit Failure(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

/// The message box's text: the exception's message, with "." appended when it is not empty and its last
/// character's code is above the full stop's.
std::string ErrorMessageText(std::string_view message);
/// The message box's text for the exception being handled (call from a catch block): its what() for a
/// standard exception, nothing for any other.
std::string HandledErrorText();

} // namespace wenlo
