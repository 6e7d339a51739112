// SPDX-License-Identifier: GPL-2.0-or-later
#include "serve/loop/loop_socket.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace {

// Moves bytes over a non-blocking socket and remembers in watch_.ready whether another try is
// worthwhile. Reads and writes clear their flag when the kernel has nothing to give or no room,
// and wait() suspends the fiber only when the flags do not meet its interest. So a fiber tries
// first, and waits after a transfer of 0 bytes that has not ended.
void makeNonBlocking(int descriptor) {
    const int flags = fcntl(descriptor, F_GETFL);
    if (flags < 0 || fcntl(descriptor, F_SETFL, flags | O_NONBLOCK) < 0) {
        throw std::system_error(errno, std::generic_category(), "making a socket non-blocking");
    }
}

} // namespace

LoopSocket::LoopSocket(EventLoop& loop, int descriptor, std::string peerAddress)
    : loop_(loop), descriptor_(descriptor), peerAddress_(std::move(peerAddress)) {
    // Ready until a read or a write finds otherwise: epoll reports only changes from here.
    watch_.ready = {true, true, false};
    // A constructor that throws gets no destructor call, so the descriptor taken over is closed
    // here.
    try {
        makeNonBlocking(descriptor_);
        loop_.watchEdges(descriptor_, watch_);
    } catch (...) {
        close(descriptor_);
        throw;
    }
}

LoopSocket::~LoopSocket() {
    // Before the close, after which the kernel may give the same number to another descriptor.
    loop_.forget(descriptor_);
    close(descriptor_);
}

TransferResult LoopSocket::readSome(std::span<std::uint8_t> into) {
    // A recv of no bytes returns 0, which would pass for the peer's close below.
    if (into.empty()) {
        return {};
    }
    while (true) {
        const ssize_t count = recv(descriptor_, into.data(), into.size(), 0);
        if (count > 0) {
            return {static_cast<std::size_t>(count), false};
        }
        if (count == 0) {
            return {0, true};
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // Cleared only here: after a short read the flag stays set, and the next read finds
            // out whether more has come.
            watch_.ready.readable = false;
            return {};
        }
        if (errno != EINTR) {
            return {0, true};
        }
    }
}

TransferResult LoopSocket::writeSome(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) {
        return {};
    }
    while (true) {
        // MSG_NOSIGNAL: a peer gone mid-write is an EPIPE here, never a SIGPIPE.
        const ssize_t count = send(descriptor_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (count >= 0) {
            return {static_cast<std::size_t>(count), false};
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            watch_.ready.writable = false;
            return {};
        }
        // An interrupted call is tried again; any other error ends the connection for the caller,
        // without an exception.
        if (errno != EINTR) {
            return {0, true};
        }
    }
}

Readiness LoopSocket::wait(Interest interest, std::optional<std::int64_t> untilNs) {
    if (meets(watch_.ready, interest)) {
        return watch_.ready;
    }
    return loop_.suspend(&watch_, interest, untilNs);
}

int LoopSocket::descriptor() const {
    return descriptor_;
}

const std::string& LoopSocket::peerAddress() const {
    return peerAddress_;
}
