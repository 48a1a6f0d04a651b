#include "platform/sockets.h"

#include "platform/posix/rtnl.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace wenlo::platform {

namespace {

// The entry handed out by gethostbyname: owned per thread, rebuilt by each call.
struct HostEntryStore {
    std::string name;
    std::vector<std::uint32_t> addresses;
    std::vector<char*> addressPointers;
    char* noAliases[1] = {nullptr};
    hostent entry{};

    const hostent* Publish() {
        addressPointers.clear();
        for (auto& a : addresses)
            addressPointers.push_back(reinterpret_cast<char*>(&a));
        addressPointers.push_back(nullptr);
        entry.h_name = name.data();
        entry.h_aliases = noAliases;
        entry.h_addrtype = AF_INET;
        entry.h_length = 4;
        entry.h_addr_list = addressPointers.data();
        return &entry;
    }
};

thread_local HostEntryStore store;
// The name the calling thread's last gethostname gave: a check reads the name once and looks that reading
// up, so a name changed in between is still the own one and never goes to the resolver.
thread_local std::string nameRead;
thread_local int lastError = 0;

/// The local host's name; empty when it cannot be read.
std::string OwnHostName() {
    char own[256];
    if (::gethostname(own, sizeof own) != 0)
        return {};
    own[sizeof own - 1] = '\0';
    return own;
}

} // namespace

int WSAStartup(std::uint16_t versionRequested, WSADATA* data) {
    if (data) {
        std::memset(data, 0, sizeof *data);
        data->wVersion = versionRequested;
        data->wHighVersion = 0x0202;
        std::snprintf(data->szDescription, sizeof data->szDescription, "POSIX sockets");
        std::snprintf(data->szSystemStatus, sizeof data->szSystemStatus, "Running");
    }
    return 0;
}

int WSACleanup() {
    return 0;
}

int gethostname(char* name, int namelen) {
    if (!name || namelen <= 0)
        return SocketError;
    if (::gethostname(name, static_cast<std::size_t>(namelen)) != 0)
        return SocketError;
    // POSIX leaves a truncated name unterminated; the sockets contract calls that a failure.
    if (std::memchr(name, '\0', static_cast<std::size_t>(namelen)) == nullptr) {
        name[namelen - 1] = '\0';
        return SocketError;
    }
    nameRead = name;
    return 0;
}

const hostent* gethostbyname(const char* name) {
    if (!name)
        return nullptr;
    // An empty name stands for the local host, as with Windows Sockets (and a host whose name is empty).
    if (!*name || (!nameRead.empty() && nameRead == name) || OwnHostName() == name) {
        // The own name is answered from the interfaces, never from DNS or /etc/hosts.
        store.name = *name ? name : OwnHostName();
        int error = 0;
        store.addresses = rtnl::HostAddresses(&error);
        // A machine whose kernel cannot be asked is not one without a network: that is said, not 127.0.0.1.
        if (error != 0) {
            lastError = error == EMFILE || error == ENFILE ? SocketErrorTooManyOpen : SocketErrorNoBuffers;
            return nullptr;
        }
        if (store.addresses.empty())
            store.addresses.push_back(htonl(INADDR_LOOPBACK));
        return store.Publish();
    }

    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* found = nullptr;
    if (::getaddrinfo(name, nullptr, &hints, &found) != 0 || !found) {
        lastError = SocketErrorHostNotFound;
        return nullptr;
    }
    store.name = found->ai_canonname ? found->ai_canonname : name;
    store.addresses.clear();
    for (addrinfo* a = found; a; a = a->ai_next) {
        if (a->ai_family != AF_INET || a->ai_addrlen < sizeof(sockaddr_in))
            continue;
        std::uint32_t address = reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr;
        bool seen = false;
        for (auto known : store.addresses)
            seen = seen || known == address;
        if (!seen)
            store.addresses.push_back(address);
    }
    ::freeaddrinfo(found);
    if (store.addresses.empty())
        return nullptr;
    return store.Publish();
}

int WSAGetLastError() {
    return lastError;
}

char* inet_ntoa(in_addr in) {
    thread_local char text[16];
    const auto* b = reinterpret_cast<const unsigned char*>(&in.addr);
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    return text;
}

} // namespace wenlo::platform
