// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "hosts/terminal/terminal_size.h"

#include <functional>
#include <span>
#include <string>
#include <string_view>

struct ssh_session_struct;
struct ssh_channel_struct;

// An SSH client's side of one connection, through libssh in non-blocking mode, as a viewer
// runs `ssh -t`: the key exchange (any host key is taken), the login with no password, one
// session channel with a pseudo-terminal of the viewer's type and size, and a shell. Each
// step goes as far as the socket lets it when advance() is called; what the server sends on
// the channel then goes to the data sink. libssh works on a duplicate of the socket, which
// it closes itself.
class SshClient {
public:
    using DataSink = std::function<void(std::string_view)>;

    SshClient(int socket, std::string terminalType, TerminalSize size, DataSink data);
    ~SshClient();
    SshClient(const SshClient&) = delete;
    SshClient& operator=(const SshClient&) = delete;

    // Handles what the socket holds and takes, using the buffer to read the channel's data.
    void advance(std::span<char> buffer);
    // The server closed the connection or the channel, or refused a step.
    bool ended() const { return ended_; }
    // Whether libssh holds output the socket has not taken yet.
    bool wantsToWrite() const;

private:
    enum class Step { Connect, LogIn, OpenChannel, RequestPty, RequestShell, Watch };

    // One step's call; false while it waits for the socket, or when it failed.
    bool takeStep();
    void readChannel(std::span<char> buffer);

    int descriptor_;
    std::string terminalType_;
    TerminalSize size_;
    DataSink data_;
    ssh_session_struct* session_;
    ssh_channel_struct* channel_ = nullptr;
    Step step_ = Step::Connect;
    bool ended_ = false;
};
