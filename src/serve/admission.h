// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>

// The viewers watching at once, in all and from each address, against the server's limits;
// shared by the server's loops, each on its own thread.
class Admission {
public:
    Admission(std::size_t maxViewers, std::size_t perAddress);

    // Counts the viewer in; or, over a limit, the line that tells it why not, and nothing
    // is counted.
    std::optional<std::string> admit(const std::string& address);
    // The viewer admitted from that address has gone.
    void release(const std::string& address);

private:
    std::mutex mutex_;
    std::size_t maxViewers_;
    std::size_t perAddress_;
    std::size_t viewers_ = 0;
    std::map<std::string, std::size_t> byAddress_;
};
