// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "serve/viewer_record.h"

#include <cstdint>
#include <optional>
#include <vector>

// The server's processor time so far, all threads, at a time of the steady clock the
// viewers' records use.
struct CpuSample {
    std::int64_t atNs = 0;
    double cpuSeconds = 0;
};

// What a viewer of each transport costs the server, each read from a window of the run in
// which it is known who is there, and absent where the run had no such window:
// - telnetCores: the server's CPU while all viewers watch (from half a second after the last
//   one's first screen to the first one's close), less the SSH viewers' share by sshCores,
//   over the telnet viewers' viewer-seconds in it;
// - sshCores: the server's CPU while only SSH viewers watch (the telnet ones all gone, the
//   SSH ones not yet closed), over their viewer-seconds in it;
// - sshLoginMs: the server's CPU from the first SSH connect to the last SSH viewer's first
//   screen, less what the viewers that were watching then cost by the two figures above,
//   over the SSH viewers shown a screen: a login's key exchange, authentication, channel
//   and first screen.
struct ViewerCosts {
    std::optional<double> telnetCores;
    std::optional<double> sshCores;
    std::optional<double> sshLoginMs;
};

ViewerCosts viewerCosts(const std::vector<CpuSample>& cpu,
                        const std::vector<ViewerRecord>& viewers);
