// SPDX-License-Identifier: GPL-2.0-or-later
#include "serve/ssh_client.h"

#include <cstdint>
#include <fcntl.h>
#include <libssh/libssh.h>
#include <stdexcept>
#include <unistd.h>
#include <utility>

// The duplicate leaves the caller's socket its own to close, whatever libssh does with this one.
SshClient::SshClient(int socket, std::string terminalType, TerminalSize size, DataSink data)
    : descriptor_(fcntl(socket, F_DUPFD_CLOEXEC, 0)), terminalType_(std::move(terminalType)),
      size_(size), data_(std::move(data)), session_(ssh_new()) {
    // A constructor that throws gets no destructor call, so whichever of the two was obtained is
    // released here.
    if (session_ == nullptr || descriptor_ < 0) {
        if (descriptor_ >= 0) {
            close(descriptor_);
        }
        ssh_free(session_);
        throw std::runtime_error("libssh cannot start a session");
    }
    // Nothing of the user's or the machine's configuration: the same client everywhere.
    const int no = 0;
    ssh_options_set(session_, SSH_OPTIONS_PROCESS_CONFIG, &no);
    // Opens nothing: with SSH_OPTIONS_FD set, libssh talks over the connected socket it is given.
    ssh_options_set(session_, SSH_OPTIONS_HOST, "127.0.0.1");
    ssh_options_set(session_, SSH_OPTIONS_USER, "viewer");
    ssh_options_set(session_, SSH_OPTIONS_FD, &descriptor_);
    // From here on calls return SSH_AGAIN instead of waiting, which takeStep() relies on.
    ssh_set_blocking(session_, 0);
}

SshClient::~SshClient() {
    // The disconnect message goes where the socket takes it; the descriptor is closed.
    ssh_disconnect(session_);
    // Frees the session's channels too, so channel_ needs no call of its own.
    ssh_free(session_);
}

bool SshClient::wantsToWrite() const {
    return (ssh_get_poll_flags(session_) & SSH_WRITE_PENDING) != 0;
}

// Makes the current step's call, and makes the same call again on later visits for as long as it
// answers SSH_AGAIN.
bool SshClient::takeStep() {
    int result = SSH_ERROR;
    switch (step_) {
    case Step::Connect:
        result = ssh_connect(session_);
        break;
    case Step::LogIn:
        result = ssh_userauth_none(session_, nullptr);
        // Authentication has result codes of its own, mapped here to the ones the shared ending
        // tests. A denied or partial login counts as an error.
        result = result == SSH_AUTH_SUCCESS ? SSH_OK
                 : result == SSH_AUTH_AGAIN ? SSH_AGAIN
                                            : SSH_ERROR;
        break;
    case Step::OpenChannel:
        // Kept between visits, because an open that answered SSH_AGAIN must be continued on the
        // same channel.
        channel_ = channel_ != nullptr ? channel_ : ssh_channel_new(session_);
        result = channel_ != nullptr ? ssh_channel_open_session(channel_) : SSH_ERROR;
        break;
    case Step::RequestPty:
        result = ssh_channel_request_pty_size(channel_, terminalType_.c_str(), size_.columns,
                                              size_.rows);
        break;
    case Step::RequestShell:
        result = ssh_channel_request_shell(channel_);
        break;
    case Step::Watch:
        return false;
    }
    if (result == SSH_OK) {
        // Relies on the order of the Step enumerators: RequestShell is followed by Watch, for
        // example. A new step has to be declared where it should run.
        step_ = static_cast<Step>(static_cast<int>(step_) + 1);
        return true;
    }
    // Waiting and failing both return false; ended_ is what tells them apart.
    ended_ = result != SSH_AGAIN;
    return false;
}

void SshClient::readChannel(std::span<char> buffer) {
    for (;;) {
        const int got = ssh_channel_read_nonblocking(channel_, buffer.data(),
                                                     static_cast<std::uint32_t>(buffer.size()), 0);
        if (got > 0) {
            // The sink sees a view into the shared buffer, which the next read overwrites.
            data_({buffer.data(), static_cast<std::size_t>(got)});
            continue;
        }
        // Nothing more now, or the end: an error, the server's EOF, or the channel closed.
        ended_ = got < 0 || ssh_channel_is_closed(channel_) != 0;
        return;
    }
}

// Several steps can finish in one call, until one has to wait or fails. Once the shell is granted
// the channel is read in the same call, since output that arrived with the reply may already be
// inside libssh, where polling the socket would not show it.
void SshClient::advance(std::span<char> buffer) {
    while (!ended_ && step_ != Step::Watch && takeStep()) {
    }
    if (!ended_ && step_ == Step::Watch) {
        readChannel(buffer);
    }
}
