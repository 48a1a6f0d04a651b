#pragma once
// The standard error message that the application object shows for an exception escaping a handler.

#include <string>
#include <string_view>

namespace wenlo {

/// The message box's text: the exception's message, with "." appended when it is not empty and its last
/// character's code is above the full stop's.
std::string ErrorMessageText(std::string_view message);
/// The message box's text for the exception being handled (call from a catch block): its what() for a
/// standard exception, nothing for any other.
std::string HandledErrorText();

} // namespace wenlo
