// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

// The ports of one server instance, or of the front.
struct ClusterPorts {
    int telnet = 0;
    int ssh = 0;
    int http = 0;
};

// The example configuration an operator starts from, with its front's ports and its
// instances' addresses put in for a test on loopback, a stats socket added for the test's
// questions, and a connection limit within a user's descriptors. The example's instances are 30,
// 31, 32 (ports 3023, 3122, 3280 ...).
std::string clusterConfiguration(const std::string& example, const ClusterPorts& front,
                                 const std::vector<ClusterPorts>& instances,
                                 const std::string& statsSocket);

// One backend server as HAProxy sees it.
struct BackendServer {
    std::string backend;
    std::string server;
    std::string status; // "UP", "DOWN", "UP 1/2" (going up), "DOWN 1/2" ...
    long currentSessions = 0;
    long totalSessions = 0;
};

// Debian's haproxy in the foreground on a configuration file, its log in a file beside it.
class HaproxyProcess {
public:
    HaproxyProcess(const std::string& configuration, const std::string& statsSocket,
                   const std::string& logFile);
    ~HaproxyProcess();
    HaproxyProcess(const HaproxyProcess&) = delete;
    HaproxyProcess& operator=(const HaproxyProcess&) = delete;

    // Whether it answers on its stats socket within the time.
    bool answersWithin(std::chrono::milliseconds timeout) const;
    // Every backend server, from "show stat"; none when the socket does not answer.
    std::vector<BackendServer> servers() const;

private:
    pid_t pid_ = -1;
    std::string statsSocket_;
};

// The server of that name in that backend; a server with no status when there is none.
BackendServer findServer(const std::vector<BackendServer>& servers, const std::string& backend,
                         const std::string& server);
