// SPDX-License-Identifier: GPL-2.0-or-later
#include "serve/activated_listeners.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <string_view>
#include <sys/socket.h>
#include <systemd/sd-daemon.h>

namespace {

// Turns the sockets systemd passed into a list of protocol and descriptor pairs.
// takeActivatedListeners gets the count and the names from sd_listen_fds_with_names, then gives
// each socket to takeListener, which checks its name, that the protocol is new and that the socket
// listens, before it appends it. The first socket to fail a check throws, so the caller gets the
// whole list or none of it.
constexpr std::array<std::string_view, 3> PROTOCOLS{"telnet", "ssh", "http"};

void takeListener(int descriptor, const std::string& name, std::vector<ActivatedListener>& taken) {
    if (std::ranges::find(PROTOCOLS, name) == PROTOCOLS.end()) {
        throw ActivationError("systemd passed a socket named \"" + name +
                              "\": its FileDescriptorName must be telnet, ssh or http");
    }
    const bool twice = std::ranges::any_of(
        taken, [&](const ActivatedListener& listener) { return listener.protocol == name; });
    if (twice) {
        throw ActivationError("systemd passed two sockets for " + name);
    }
    // sd_is_socket gives 0 for a mismatch and a negative number for a failed check, so both are
    // refused; the last argument asks for a socket that is listening.
    if (sd_is_socket(descriptor, AF_UNSPEC, SOCK_STREAM, 1) <= 0) {
        throw ActivationError("the socket systemd passed for " + name +
                              " is not a listening TCP socket");
    }
    // F_SETFL replaces the whole set of flags, so the present ones are read first and kept.
    const int flags = fcntl(descriptor, F_GETFL);
    if (flags < 0 || fcntl(descriptor, F_SETFL, flags | O_NONBLOCK) < 0) {
        throw ActivationError("the socket systemd passed for " + name + " cannot be used");
    }
    taken.push_back({name, descriptor});
}

} // namespace

std::vector<ActivatedListener> takeActivatedListeners() {
    char** names = nullptr;
    const int count = sd_listen_fds_with_names(1, &names);
    if (count < 0) {
        throw ActivationError("the sockets systemd passed cannot be read: LISTEN_FDS or "
                              "LISTEN_FDNAMES is not as systemd sets it");
    }
    const auto freeNames = [count](char** list) {
        for (int index = 0; list != nullptr && index < count; ++index) {
            std::free(list[index]);
        }
        std::free(list);
    };
    // Owns the list and its strings from here on, so that they are freed also when takeListener
    // throws.
    const std::unique_ptr<char*, decltype(freeNames)> owned(names, freeNames);
    std::vector<ActivatedListener> taken;
    for (int index = 0; index < count; ++index) {
        // The descriptors are consecutive from SD_LISTEN_FDS_START, which is 3, so the name at
        // index 1 belongs to descriptor 4.
        takeListener(SD_LISTEN_FDS_START + index, names[index], taken);
    }
    return taken;
}
