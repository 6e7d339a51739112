// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "serve/loop/descriptor_watch.h"
#include "serve/loop/event_loop.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

// What one read or write did without waiting.
struct TransferResult {
    std::size_t bytes = 0; // 0 with ended false: nothing could be moved now
    bool ended = false;    // the peer closed (a read), or the connection failed (reset, EPIPE)
};

// A connected socket of the loop: non-blocking, closed on destruction, watched
// edge-triggered, so that a fiber waits on it with no system call of its own.
class LoopSocket {
public:
    // Takes the connected descriptor; peerAddress is how logs and limits name the viewer
    // ("192.0.2.7", "2001:db8::1").
    LoopSocket(EventLoop& loop, int descriptor, std::string peerAddress);
    ~LoopSocket();
    LoopSocket(const LoopSocket&) = delete;
    LoopSocket& operator=(const LoopSocket&) = delete;

    TransferResult readSome(std::span<std::uint8_t> into);
    TransferResult writeSome(std::span<const std::uint8_t> bytes);
    // From the socket's fiber: suspends until the interest is met, untilNs passes or the
    // loop starts stopping. Returns at once where a read or write has not yet found the
    // socket empty or full since it last was ready.
    Readiness wait(Interest interest, std::optional<std::int64_t> untilNs);

    int descriptor() const;
    const std::string& peerAddress() const;

private:
    EventLoop& loop_;
    int descriptor_;
    std::string peerAddress_;
    DescriptorWatch watch_;
};
