// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "cluster/haproxy_front.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// Three instances of the built server, each with its telnet, SSH and HTTP port on loopback
// and --proxy-protocol, sharing one state folder as the systemd units have them, behind
// HAProxy on the example configuration. Everything goes with it, its folder too.
class Cluster {
public:
    static constexpr std::size_t INSTANCES = 3;

    // limits: the instances' further options (--max-viewers, --per-address).
    explicit Cluster(const std::vector<std::string>& limits);
    ~Cluster();
    Cluster(const Cluster&) = delete;
    Cluster& operator=(const Cluster&) = delete;

    // Empty when the cluster came up; else what did not.
    const std::string& failure() const { return failure_; }
    const ClusterPorts& front() const { return front_; }
    const HaproxyProcess& haproxy() const { return *haproxy_; }
    // The example's name for the instance: s30, s31, s32.
    static std::string serverName(std::size_t instance);

    // The instance ended at once, as a crash or the OOM killer ends it.
    void kill(std::size_t instance);
    // Started again on its ports; false when it did not come up.
    bool restart(std::size_t instance);
    // Waits until HAProxy's status of the instance in every backend is the one given ("UP",
    // "DOWN"); returns how long it took, or nothing when it did not in time.
    std::optional<std::chrono::milliseconds>
    awaitStatus(std::size_t instance, const std::string& status, std::chrono::milliseconds timeout);
    // The log HAProxy wrote so far, for a failure's message.
    std::string haproxyLog() const;

private:
    bool start(std::size_t instance);

    std::filesystem::path folder_;
    std::vector<std::string> limits_;
    std::vector<ClusterPorts> ports_;
    std::vector<pid_t> instances_;
    ClusterPorts front_;
    std::unique_ptr<HaproxyProcess> haproxy_;
    std::string failure_;
};
