/*
 * Makes message-box text, adding a full stop after a final character above '.', such as letters.
 */
#include "ui/errors.h"

#include <exception>

namespace wenlo {

std::string ErrorMessageText(std::string_view message) {
    std::string text(message);
    if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.'))
        text += '.';
    return text;
}

std::string HandledErrorText() {
    try {
        // Rethrowing lets the catch clauses sort the current exception.
        throw;
    } catch (const std::exception& e) {
        return ErrorMessageText(e.what());
    } catch (...) {
        return ErrorMessageText({});
    }
}

} // namespace wenlo
