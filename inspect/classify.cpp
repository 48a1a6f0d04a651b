#include "inspect/address.h"

#include <algorithm>

namespace wenlo {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// 172.16.0.0/12: the run of digits that starts at the fifth character, read as a number, is 16..31.
bool IsPrivate172(std::string_view a) {
    if (a.substr(0, 3) != "172" || a.size() < 5 || !IsDigit(a[4]))
        return false;
    unsigned octet = 0;
    for (std::size_t i = 4; i < a.size() && IsDigit(a[i]); ++i)
        octet = std::min(octet * 10 + static_cast<unsigned>(a[i] - '0'), 1000u);
    return octet >= 16 && octet <= 31;
}

} // namespace

std::string_view ClassifyAddress(std::string_view a) {
    if (a.substr(0, 3) == "10." || a.substr(0, 7) == "192.168" || IsPrivate172(a))
        return CommentLan;
    if (a == "127.0.0.1")
        return CommentLocal;
    return CommentInternet;
}

} // namespace wenlo
