/*
 * Wraps the Windows Sockets calls the program uses behind wenlo::platform's own types, copying
 * whatever Winsock keeps in its own storage. WSAStartup copies the version fields and the bounded
 * description and status texts into the caller's WSADATA. gethostbyname rebuilds the host entry in
 * a per-thread HostEntryCopy whose pointers aim into its own strings. inet_ntoa copies the dotted
 * text into a per-thread buffer. A returned pointer is overwritten by the same thread's next call
 * that fills it.
 */
#include "platform/sockets.h"

// Windows Sockets, asked for version 1.1, imported from ws2_32: a DLL that Windows loads from System32 only
// (a known DLL), where wsock32 would be looked for in the program's folder first.
#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace wenlo::platform {

namespace {

// The calling thread's copy of the latest host entry, in our own types.
struct HostEntryCopy {
    std::string name;
    std::vector<std::string> aliases;
    std::vector<std::string> addresses;
    // Null-terminated pointer arrays handed out through entry. They point into the strings above,
    // so those strings must not be changed or resized while a caller still holds the entry.
    std::vector<char*> aliasPointers;
    std::vector<char*> addressPointers;
    hostent entry{};
};

// A zero-terminated copy of a fixed-size text that may fill its array without a terminator.
template <std::size_t To, std::size_t From> void CopyText(char (&to)[To], const char (&from)[From]) {
    // strnlen never reads past From, so a source without a terminator is still bounded. The copy
    // is cut to To - 1 bytes to leave room for the zero.
    const std::size_t length = std::min(To - 1, static_cast<std::size_t>(strnlen(from, From)));
    std::memcpy(to, from, length);
    to[length] = '\0';
}

HostEntryCopy& ThreadHostEntry() {
    thread_local HostEntryCopy copy;
    return copy;
}

} // namespace

int WSAStartup(std::uint16_t versionRequested, WSADATA* data) {
    ::WSADATA system{};
    const int result = ::WSAStartup(versionRequested, &system);
    if (data) {
        *data = WSADATA{};
        data->wVersion = system.wVersion;
        data->wHighVersion = system.wHighVersion;
        CopyText(data->szDescription, system.szDescription);
        CopyText(data->szSystemStatus, system.szSystemStatus);
    }
    return result;
}

int WSACleanup() {
    return ::WSACleanup();
}

int gethostname(char* name, int namelen) {
    return ::gethostname(name, namelen) == 0 ? 0 : SocketError;
}

int WSAGetLastError() {
    return ::WSAGetLastError();
}

const hostent* gethostbyname(const char* name) {
    const ::hostent* found = ::gethostbyname(name);
    if (!found)
        return nullptr;

    HostEntryCopy& copy = ThreadHostEntry();
    copy.name = found->h_name ? found->h_name : "";
    copy.aliases.clear();
    for (char** alias = found->h_aliases; alias && *alias; ++alias)
        copy.aliases.emplace_back(*alias);
    copy.addresses.clear();
    // Addresses are binary and may contain zero bytes, so each is copied as exactly h_length bytes
    // rather than as C text. A negative length becomes 0.
    const int length = found->h_length > 0 ? found->h_length : 0;
    for (char** address = found->h_addr_list; address && *address; ++address)
        copy.addresses.emplace_back(*address, static_cast<std::size_t>(length));

    // The pointer arrays are filled only after every string is in place. Growing the string
    // vectors can move short strings and change their data() pointers.
    copy.aliasPointers.clear();
    for (std::string& alias : copy.aliases)
        copy.aliasPointers.push_back(alias.data());
    copy.aliasPointers.push_back(nullptr);
    copy.addressPointers.clear();
    for (std::string& address : copy.addresses)
        copy.addressPointers.push_back(address.data());
    copy.addressPointers.push_back(nullptr);

    copy.entry.h_name = copy.name.data();
    copy.entry.h_aliases = copy.aliasPointers.data();
    copy.entry.h_addrtype = found->h_addrtype;
    copy.entry.h_length = found->h_length;
    copy.entry.h_addr_list = copy.addressPointers.data();
    return &copy.entry;
}

char* inet_ntoa(in_addr in) {
    thread_local char text[16];
    ::in_addr system{};
    static_assert(sizeof system == sizeof in.addr);
    std::memcpy(&system, &in.addr, sizeof system);
    const char* dotted = ::inet_ntoa(system);
    const std::size_t length = dotted ? std::min(sizeof text - 1, std::strlen(dotted)) : 0;
    std::memcpy(text, dotted ? dotted : "", length);
    text[length] = '\0';
    return text;
}

} // namespace wenlo::platform
