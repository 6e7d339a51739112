// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "serve/loop/event_loop.h"
#include "serve/serve_context.h"
#include "serve/ssh/ssh_host_key.h"

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// The SSH transport on a loop of its own in a thread, listening on a free loopback port:
// every connection served as the server serves it. Its log is kept for the test to read.
class SshTestServer final : private ViewerLog {
public:
    // With a refusal, every viewer is turned away with that line, as over a limit.
    SshTestServer(const std::filesystem::path& stateDir, const ServeSettings& settings,
                  std::optional<std::string> refusal = std::nullopt);
    ~SshTestServer() override;
    SshTestServer(const SshTestServer&) = delete;
    SshTestServer& operator=(const SshTestServer&) = delete;

    // Stops the loop as the server stops, every show ended, and waits for it.
    void stop();

    int port() const { return port_; }
    const SshHostKey& hostKey() const { return hostKey_; }
    // "connected TYPE COLUMNSxROWS" and "ended HOW" for each viewer, in order.
    std::vector<std::string> logLines() const;

private:
    void connected(const ViewerRecord& viewer) override;
    void ended(const ViewerRecord& viewer, const ViewerShowResult& result) override;
    void acceptViewers();

    SshHostKey hostKey_;
    ServeSettings settings_;
    std::optional<std::string> refusal_;
    EventLoop loop_;
    ServeContext context_{loop_, settings_, *this};
    int port_ = 0; // before listener_, which sets it
    int listener_ = -1;
    mutable std::mutex logLock_;
    std::vector<std::string> log_;
    std::thread thread_;
};
