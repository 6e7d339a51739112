// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "hosts/viewer/viewer_connection.h"
#include "serve/ssh/ssh_link.h"

// The show's connection over an SSH session's channel: channel data in as keys,
// window-change as sizes, the show's bytes out as channel data, never more than one write
// held in libssh.
class SshViewerConnection final : public ViewerConnection {
public:
    SshViewerConnection(EventLoop& loop, SshLink& link) : loop_(loop), link_(link) {}

    std::size_t sendSome(std::string_view bytes) override;
    void await(std::optional<std::int64_t> untilNs, bool wantWritable, ViewerInput& input) override;

private:
    bool takeInput(ViewerInput& input);

    EventLoop& loop_;
    SshLink& link_;
};
