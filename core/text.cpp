#include "core/text.h"

namespace wenlo {

std::string_view WholeCharacters(std::string_view text) {
    // Look back over at most three continuation bytes for the lead byte of the last sequence.
    std::size_t continuation = 0;
    for (std::size_t i = text.size(); i > 0 && continuation <= 3; --i) {
        const auto byte = static_cast<unsigned char>(text[i - 1]);
        if ((byte & 0xC0) == 0x80) {
            ++continuation;
            continue;
        }
        const std::size_t length = byte >= 0xF0 && byte <= 0xF4   ? 4
                                   : byte >= 0xE0 && byte <= 0xEF ? 3
                                   : byte >= 0xC2 && byte <= 0xDF ? 2
                                                                  : 1;
        if (length > 1 && continuation + 1 < length)
            return text.substr(0, i - 1);
        return text;
    }
    return text;
}

} // namespace wenlo
