// SPDX-License-Identifier: GPL-2.0-or-later
#include "serve/accept_viewers.h"

#include "hosts/common/monotonic_clock.h"
#include "serve/proxy_preamble.h"

#include <arpa/inet.h>
#include <array>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

namespace {

// While the process has no descriptor to spare, the listener is left this long.
constexpr std::int64_t OUT_OF_DESCRIPTORS_PAUSE_NS = 100 * NS_PER_MS;

std::string addressText(const sockaddr_storage& address) {
    std::array<char, INET6_ADDRSTRLEN> text{};
    if (address.ss_family == AF_INET6) {
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&address)->sin6_addr,
                  text.data(), text.size());
    } else {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&address)->sin_addr, text.data(),
                  text.size());
    }
    return text.data();
}

using SayRefusal = std::function<void(const std::string&)>;

// The viewer's address: the connection's own, or the one its preamble names; nothing when
// the preamble did not come, said to sayRefusal.
std::optional<std::string> viewerAddress(int descriptor, const std::string& ownAddress,
                                         ConnectionPreamble preamble, const Transport& transport,
                                         ServeContext& context, const SayRefusal& sayRefusal) {
    if (preamble == ConnectionPreamble::None) {
        return ownAddress;
    }
    const std::int64_t untilNs = monotonicNs() + context.settings.handshakeTimeoutMs * NS_PER_MS;
    std::optional<std::string> address =
        readProxyPreamble(context.loop, descriptor, ownAddress, untilNs);
    if (!address) {
        sayRefusal(std::string(transport.protocol) + " " + ownAddress +
                   ": refused, no PROXY header");
    }
    return address;
}

// On the connection's fiber: its preamble, then admission, then the show or the refusal.
void serveViewer(int descriptor, const std::string& ownAddress, ConnectionPreamble preamble,
                 const Transport& transport, Admission& admission, ServeContext& context,
                 const SayRefusal& sayRefusal) {
    const std::optional<std::string> address =
        viewerAddress(descriptor, ownAddress, preamble, transport, context, sayRefusal);
    if (!address) {
        close(descriptor);
        return;
    }
    const std::optional<std::string> refusal = admission.admit(*address);
    std::optional<LoopSocket> socket;
    try {
        socket.emplace(context.loop, descriptor, *address);
    } catch (const std::system_error&) {
        // The kernel would not watch one more socket: this viewer is closed unserved.
        if (!refusal) {
            admission.release(*address);
        }
        return;
    }
    if (refusal) {
        transport.refuse(*socket, *refusal);
        sayRefusal(std::string(transport.protocol) + " " + *address + ": refused, " + *refusal);
        return;
    }
    transport.serve(*socket, context);
    socket.reset();
    admission.release(*address);
}

} // namespace

void acceptViewers(int listener, ConnectionPreamble preamble, const Transport& transport,
                   Admission& admission, ServeContext& context, const SayRefusal& sayRefusal) {
    while (!context.loop.stopping()) {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        const int descriptor = accept4(listener, reinterpret_cast<sockaddr*>(&address), &length,
                                       SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (descriptor >= 0) {
            context.loop.spawn([descriptor, ownAddress = addressText(address), preamble, &transport,
                                &admission, &context, &sayRefusal] {
                serveViewer(descriptor, ownAddress, preamble, transport, admission, context,
                            sayRefusal);
            });
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            context.loop.waitDescriptor(listener, Interest::Read, std::nullopt);
        } else if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
            context.loop.sleepUntil(monotonicNs() + OUT_OF_DESCRIPTORS_PAUSE_NS);
        }
        // Anything else (a connection reset before it was taken, say) was that one's alone.
    }
}
