// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// How a viewer reads what the server sends.
enum class ViewerKind { Reading, Sampled, Slow, Stalled };

enum class ViewerTransport { Telnet, Ssh };

enum class ViewerOutcome {
    Watched, // connected, shown its screens, and closed by the generator at its time
    Refused, // the connection was not accepted
    Busy,    // the server closed it before showing a screen
    Cut,     // the server closed it after showing screens, before its time
};

// A frame as it arrived: when its end mark was read, and its size in bytes.
struct FrameArrival {
    std::uint32_t sinceConnectUs;
    std::uint32_t bytes;
};

// One viewer's counts over the run; times are from its connect().
struct ViewerRecord {
    ViewerKind kind = ViewerKind::Reading;
    ViewerTransport transport = ViewerTransport::Telnet;
    ViewerOutcome outcome = ViewerOutcome::Watched;
    std::int64_t connectNs = 0;                // the steady clock at connect()
    std::int64_t connectedForNs = 0;           // to its close, by either side
    std::optional<std::int64_t> firstScreenNs; // the first frame's end, from connectNs
    std::uint64_t bytesRead = 0;               // of the show, without the telnet protocol
    std::vector<FrameArrival> frames;
    std::string shown; // for a sampled viewer, every byte of the show in order
};
