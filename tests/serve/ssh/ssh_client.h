// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// OpenSSH's client's arguments for a server on a loopback port: no configuration of the
// machine's or the user's, the host key learnt into knownHosts on first sight (or, where
// strict, only accepted as knownHosts has it), then what the test adds.
inline std::vector<std::string> sshArguments(int port, const std::filesystem::path& knownHosts,
                                             const std::vector<std::string>& more,
                                             bool strictHostKey = false) {
    std::vector<std::string> arguments{
        "-F", "none",
        "-p", std::to_string(port),
        "-o", strictHostKey ? "StrictHostKeyChecking=yes" : "StrictHostKeyChecking=accept-new",
        "-o", "UserKnownHostsFile=" + knownHosts.string(),
        "-o", "BatchMode=yes",
        "-o", "LogLevel=ERROR",
        "-l", "viewer"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}
