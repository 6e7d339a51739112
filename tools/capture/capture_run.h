// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "console/console_host.h"
#include "hosts/headless/headless_host.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct CaptureRequest {
    std::optional<std::int64_t> untilMs;
    std::vector<std::int64_t> keyAtMs;
    std::uint8_t keyCode = ' ';
    std::vector<std::int64_t> breakAtMs;
    TimeOfDay timeOfDay;
    std::vector<std::int64_t> snapshotAtMs;
    std::optional<int> picture;
};

struct CaptureResult {
    bool programEnded = false; // otherwise the run was stopped at untilMs
    int exitCode = 0;
    std::int64_t endMs = 0;
    std::vector<ScreenState> snapshots; // one for each of snapshotAtMs, in that order
    std::vector<ToneChange> tones;
};

// Runs the intro on a headless host in virtual time.
CaptureResult runCapture(const CaptureRequest& request);

// The 4,004-byte dump: screen memory, cursor column and row, TextAttr, cursor hidden.
std::vector<std::uint8_t> dumpBytes(const ScreenState& screen);
// One speaker change a line: "MS HZ" or "MS off".
std::string tonesText(const std::vector<ToneChange>& tones);
