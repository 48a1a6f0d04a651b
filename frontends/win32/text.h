#pragma once
// Texts between the program's A calls (UTF-8, the code page its manifest asks for) and UTF-16.

#include <windows.h>

#include <string>

namespace wenlo::win32 {

/// A text of the A calls as the UTF-16 characters it stands for.
inline std::wstring Wide(const std::string& text) {
    const int size = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
    if (size > 0)
        MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

} // namespace wenlo::win32
