// SPDX-License-Identifier: GPL-2.0-or-later
#include "serve/ssh/ssh_link.h"

#include "hosts/common/monotonic_clock.h"
#include "serve/ssh/ssh_host_key.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <libssh/server.h>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace {

// Keys typed faster than the show takes them are kept up to this much; a flood beyond it
// is dropped rather than held.
constexpr std::size_t maxPendingKeyBytes = 4096;
// One write's worth: the bytes libssh may hold beyond what the socket took.
constexpr std::size_t maxWriteBytes = std::size_t{32} * 1024;

int grant(ssh_session, const char*, void*) {
    return SSH_AUTH_SUCCESS;
}
int grantPassword(ssh_session, const char*, const char*, void*) {
    return SSH_AUTH_SUCCESS;
}
int grantKey(ssh_session, const char*, ssh_key, char, void*) {
    return SSH_AUTH_SUCCESS;
}

// What the server callbacks do not cover: keyboard-interactive is let in with no questions;
// the rest (forwarding, other channels, other requests) gets libssh's default refusal.
int handleMessage(ssh_session, ssh_message message, void*) {
    if (ssh_message_type(message) == SSH_REQUEST_AUTH &&
        ssh_message_subtype(message) == SSH_AUTH_METHOD_INTERACTIVE) {
        ssh_message_auth_reply_success(message, 0);
        return 0;
    }
    return 1;
}

int duplicate(int descriptor) {
    const int copy = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        throw std::system_error(errno, std::generic_category(), "dup");
    return copy;
}

} // namespace

SshLink::SshLink(EventLoop& loop, int socketDescriptor, const SshHostKey& hostKey)
    : loop_(loop), descriptor_(duplicate(socketDescriptor)), session_(ssh_new()),
      event_(ssh_event_new()) {
    ssh_bind bind = ssh_bind_new();
    if (session_ == nullptr || event_ == nullptr || bind == nullptr) {
        ssh_bind_free(bind);
        ::close(descriptor_);
        ssh_event_free(event_);
        ssh_free(session_);
        throw std::bad_alloc();
    }
    // The bind owns the copy it is given and hands the session a copy of its own.
    ssh_bind_options_set(bind, SSH_BIND_OPTIONS_IMPORT_KEY, ssh_key_dup(hostKey.key()));
    const int accepted = ssh_bind_accept_fd(bind, session_, descriptor_);
    ssh_bind_free(bind);
    if (accepted != SSH_OK) {
        ::close(descriptor_);
        ssh_event_free(event_);
        ssh_free(session_);
        throw std::runtime_error("libssh would not take the connection");
    }
    ssh_set_blocking(session_, 0);

    serverCallbacks_.userdata = this;
    serverCallbacks_.auth_none_function = grant;
    serverCallbacks_.auth_password_function = grantPassword;
    serverCallbacks_.auth_pubkey_function = grantKey;
    serverCallbacks_.channel_open_request_session_function = openSessionChannel;
    ssh_callbacks_init(&serverCallbacks_);
    ssh_set_server_callbacks(session_, &serverCallbacks_);
    ssh_set_auth_methods(session_, SSH_AUTH_METHOD_NONE | SSH_AUTH_METHOD_PASSWORD |
                                       SSH_AUTH_METHOD_PUBLICKEY | SSH_AUTH_METHOD_INTERACTIVE);
    ssh_set_message_callback(session_, handleMessage, this);

    channelCallbacks_.userdata = this;
    channelCallbacks_.channel_data_function = takeData;
    channelCallbacks_.channel_pty_request_function = takePty;
    channelCallbacks_.channel_pty_window_change_function = takeWindowChange;
    channelCallbacks_.channel_shell_request_function = takeShell;
    channelCallbacks_.channel_close_function = takeClose;
    ssh_callbacks_init(&channelCallbacks_);
}

SshLink::~SshLink() {
    ssh_event_remove_session(event_, session_);
    ssh_event_free(event_);
    // Frees the channel too, and closes libssh's descriptor.
    ssh_free(session_);
}

ssh_channel SshLink::openSessionChannel(ssh_session session, void* self) {
    auto& link = *static_cast<SshLink*>(self);
    if (link.channel_ != nullptr)
        return nullptr; // one show a connection
    link.channel_ = ssh_channel_new(session);
    if (link.channel_ != nullptr)
        ssh_set_channel_callbacks(link.channel_, &link.channelCallbacks_);
    return link.channel_;
}

int SshLink::takeData(ssh_session, ssh_channel, void* data, std::uint32_t length, int, void* self) {
    auto& keys = static_cast<SshLink*>(self)->requests_.keyBytes;
    const std::size_t kept = std::min<std::size_t>(length, maxPendingKeyBytes - keys.size());
    keys.append(static_cast<const char*>(data), kept);
    return static_cast<int>(length);
}

int SshLink::takePty(ssh_session, ssh_channel, const char* term, int columns, int rows, int, int,
                     void* self) {
    auto& requests = static_cast<SshLink*>(self)->requests_;
    if (requests.shellRequested)
        return SSH_ERROR;
    requests.terminalType = term != nullptr ? term : "";
    requests.size = TerminalSize{columns, rows};
    return SSH_OK;
}

int SshLink::takeWindowChange(ssh_session, ssh_channel, int columns, int rows, int, int,
                              void* self) {
    auto& requests = static_cast<SshLink*>(self)->requests_;
    requests.size = TerminalSize{columns, rows};
    requests.sizeChanged = true;
    return SSH_OK;
}

int SshLink::takeShell(ssh_session, ssh_channel, void* self) {
    auto& requests = static_cast<SshLink*>(self)->requests_;
    if (requests.shellRequested)
        return SSH_ERROR;
    requests.shellRequested = true;
    return SSH_OK;
}

// The client's EOF is only the end of its input (ssh -T < /dev/null sends it at once):
// the show goes on until the channel closes.
void SshLink::takeClose(ssh_session, ssh_channel, void* self) {
    static_cast<SshLink*>(self)->requests_.peerClosed = true;
}

bool SshLink::sessionEnded() const {
    return (ssh_get_status(session_) & (SSH_CLOSED | SSH_CLOSED_ERROR)) != 0;
}

bool SshLink::ended() const {
    return requests_.peerClosed || sessionEnded() ||
           (channel_ != nullptr && ssh_channel_is_closed(channel_) != 0);
}

bool SshLink::outputPending() const {
    return (ssh_get_poll_flags(session_) & SSH_WRITE_PENDING) != 0;
}

Interest SshLink::interest() const {
    return outputPending() ? Interest::ReadOrWrite : Interest::Read;
}

bool SshLink::exchangeKeys(std::int64_t untilNs) {
    for (;;) {
        const int result = ssh_handle_key_exchange(session_);
        if (result == SSH_OK)
            return true;
        if (result != SSH_AGAIN || loop_.stopping() || monotonicNs() >= untilNs)
            return false;
        loop_.waitDescriptor(descriptor_, interest(), untilNs);
    }
}

bool SshLink::setUp(std::int64_t untilNs) {
    if (!exchangeKeys(untilNs))
        return false;
    if (ssh_event_add_session(event_, session_) != SSH_OK)
        return false;
    while (!requests_.shellRequested) {
        if (ended() || loop_.stopping() || monotonicNs() >= untilNs)
            return false;
        waitAndHandle(untilNs);
    }
    return !ended();
}

void SshLink::waitAndHandle(std::optional<std::int64_t> untilNs) {
    const Readiness ready = loop_.waitDescriptor(descriptor_, interest(), untilNs);
    // While the server stops no wait waits: libssh then moves what the socket takes now.
    if (ready.readable || ready.writable || ready.hungUp || loop_.stopping())
        ssh_event_dopoll(event_, 0);
}

std::size_t SshLink::writableBytes() const {
    if (channel_ == nullptr || outputPending())
        return 0;
    return std::min<std::size_t>(ssh_channel_window_size(channel_), maxWriteBytes);
}

std::size_t SshLink::write(std::span<const char> bytes) {
    const std::size_t length = std::min(bytes.size(), writableBytes());
    if (length == 0)
        return 0;
    const int written =
        ssh_channel_write(channel_, bytes.data(), static_cast<std::uint32_t>(length));
    return written > 0 ? static_cast<std::size_t>(written) : 0;
}

void SshLink::finish(int exitStatus, std::int64_t untilNs) {
    if (channel_ != nullptr && !ended()) {
        ssh_channel_request_send_exit_status(channel_, exitStatus);
        ssh_channel_send_eof(channel_);
        ssh_channel_close(channel_);
        if (loop_.stopping())
            ssh_event_dopoll(event_, 0);
        // Until the client closes its side too: a disconnect before that makes OpenSSH's
        // client report a lost connection instead of the exit status.
        while (!requests_.peerClosed && !sessionEnded() && monotonicNs() < untilNs &&
               !loop_.stopping())
            waitAndHandle(untilNs);
    }
    ssh_disconnect(session_);
}
