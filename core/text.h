#pragma once
// The program's texts are UTF-8 (on Windows the manifest makes UTF-8 the code page of the A calls; Linux
// locales are UTF-8). Texts that the platform writes into fields of a fixed width may be cut there.

#include <string_view>

namespace wenlo {

/// The text up to its last whole character: a UTF-8 sequence cut off by the end of its field (a lead byte
/// without all of its continuation bytes, at the very end) is left out. Anything else stays as it is.
std::string_view WholeCharacters(std::string_view text);

} // namespace wenlo
