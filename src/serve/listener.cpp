// SPDX-License-Identifier: GPL-2.0-or-later
#include "serve/listener.h"

#include <arpa/inet.h>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Room for either family's address.
struct SocketAddress {
    // Zeroed, so that fields not set below, such as the IPv6 scope, are 0.
    sockaddr_storage storage{};
    // Starts as the full capacity, which getsockname needs to be told; socketAddressOf narrows it
    // to the family's own size for bind.
    socklen_t length = sizeof storage;
    sockaddr* raw() { return reinterpret_cast<sockaddr*>(&storage); }
};

SocketAddress socketAddressOf(const Endpoint& endpoint) {
    SocketAddress address;
    auto* six = reinterpret_cast<sockaddr_in6*>(&address.storage);
    auto* four = reinterpret_cast<sockaddr_in*>(&address.storage);
    if (inet_pton(AF_INET6, endpoint.address.c_str(), &six->sin6_addr) == 1) {
        six->sin6_family = AF_INET6;
        six->sin6_port = htons(endpoint.port);
        address.length = sizeof *six;
    } else {
        inet_pton(AF_INET, endpoint.address.c_str(), &four->sin_addr);
        four->sin_family = AF_INET;
        four->sin_port = htons(endpoint.port);
        address.length = sizeof *four;
    }
    return address;
}

// Takes the error as a number, because errno may change before the message is built.
ListenError listenFailure(const Endpoint& endpoint, std::string_view protocol, int error) {
    std::string why = std::strerror(error);
    if (!why.empty()) {
        // The reason continues a sentence, so "Address already in use" becomes "address already in
        // use". The cast is needed because tolower is undefined for negative char values.
        why[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(why[0])));
    }
    return ListenError{"cannot listen for " + std::string(protocol) + " on " +
                       endpointText(endpoint) + ": " + why};
}

} // namespace

// The caller owns the returned descriptor and closes it; on a throw nothing is left open.
int listenOn(const Endpoint& endpoint, std::string_view protocol) {
    SocketAddress address = socketAddressOf(endpoint);
    const int listener =
        socket(address.storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listener < 0) {
        throw listenFailure(endpoint, protocol, errno);
    }
    const int on = 1;
    // A restarted server takes its port back at once from the connections it left closing.
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (address.storage.ss_family == AF_INET6) {
        setsockopt(listener, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    }
    if (bind(listener, address.raw(), address.length) < 0 || listen(listener, SOMAXCONN) < 0) {
        // Saved first, since close may overwrite errno.
        const int error = errno;
        close(listener);
        throw listenFailure(endpoint, protocol, error);
    }
    return listener;
}

Endpoint listeningEndpoint(int listener) {
    // Its length goes in as the room available and comes back as the size of the address written.
    SocketAddress address;
    getsockname(listener, address.raw(), &address.length);
    // Sized for the longest IPv6 text with its closing zero, so an IPv4 address fits too.
    std::array<char, INET6_ADDRSTRLEN> text{};
    Endpoint endpoint;
    if (address.storage.ss_family == AF_INET6) {
        const auto* six = reinterpret_cast<const sockaddr_in6*>(&address.storage);
        inet_ntop(AF_INET6, &six->sin6_addr, text.data(), text.size());
        endpoint.port = ntohs(six->sin6_port);
    } else {
        const auto* four = reinterpret_cast<const sockaddr_in*>(&address.storage);
        inet_ntop(AF_INET, &four->sin_addr, text.data(), text.size());
        endpoint.port = ntohs(four->sin_port);
    }
    endpoint.address = text.data();
    return endpoint;
}
