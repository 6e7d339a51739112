// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "hosts/terminal/terminal_size.h"
#include "serve/loop/event_loop.h"

#include <cstddef>
#include <cstdint>
#include <libssh/callbacks.h>
#include <libssh/libssh.h>
#include <optional>
#include <span>
#include <string>

class SshHostKey;

// What the viewer's one session channel asked for, as libssh's callbacks hand it over.
struct SshChannelRequests {
    std::optional<std::string> terminalType; // from pty-req
    TerminalSize size{80, 25};
    bool sizeChanged = false; // a window-change since the show last looked
    bool shellRequested = false;
    bool peerClosed = false;
    std::string keyBytes; // channel data not yet taken by the show
};

// One viewer's SSH session over a connected socket: libssh's server side in non-blocking
// mode, every wait a wait of the fiber on the loop. libssh reads and writes a duplicate of
// the socket's descriptor, which it closes itself, so the loop's socket stays the caller's.
class SshLink {
public:
    SshLink(EventLoop& loop, int socketDescriptor, const SshHostKey& hostKey);
    ~SshLink();
    SshLink(const SshLink&) = delete;
    SshLink& operator=(const SshLink&) = delete;

    // Key exchange, authentication (anyone, by any method) and the channel's requests up to
    // shell; false when the client failed, went, or was not there by untilNs.
    bool setUp(std::int64_t untilNs);

    SshChannelRequests& requests() { return requests_; }
    // Whether the session is over: the peer closed, reset or sent nonsense.
    bool ended() const;
    // Whether what was written before still waits in libssh for the socket to take it.
    bool outputPending() const;
    // How many bytes write may take now: none while earlier output waits, nor beyond the
    // viewer's channel window.
    std::size_t writableBytes() const;
    // Hands bytes to the channel; returns how many it took (at most writableBytes).
    std::size_t write(std::span<const char> bytes);
    // Suspends until the socket has something to read or (where output is pending) takes
    // bytes, or untilNs; then lets libssh handle what came.
    void waitAndHandle(std::optional<std::int64_t> untilNs);
    // The end of the channel: exit-status, EOF and close, sent within untilNs where the
    // viewer reads, then the session's disconnect.
    void finish(int exitStatus, std::int64_t untilNs);

private:
    static ssh_channel openSessionChannel(ssh_session session, void* self);
    static int takeData(ssh_session, ssh_channel, void* data, std::uint32_t length, int,
                        void* self);
    static int takePty(ssh_session, ssh_channel, const char* term, int columns, int rows, int, int,
                       void* self);
    static int takeWindowChange(ssh_session, ssh_channel, int columns, int rows, int, int,
                                void* self);
    static int takeShell(ssh_session, ssh_channel, void* self);
    static void takeClose(ssh_session, ssh_channel, void* self);
    bool exchangeKeys(std::int64_t untilNs);
    bool sessionEnded() const;
    Interest interest() const;

    EventLoop& loop_;
    int descriptor_ = -1; // libssh's duplicate
    ssh_session session_ = nullptr;
    ssh_event event_ = nullptr;
    ssh_channel channel_ = nullptr;
    ssh_server_callbacks_struct serverCallbacks_{};
    ssh_channel_callbacks_struct channelCallbacks_{};
    SshChannelRequests requests_;
};
