// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "driver/run_intro.h"
#include "hosts/headless/headless_host.h"

#include <cstdint>
#include <optional>
#include <stdexcept>

// When the main show's first scroller frame is drawn in a run without a key: the first
// screen with the message's T on column 79 of row 24 under the title line. The frame's
// tune step starts at the same moment.
inline std::int64_t firstScrollerFrameMs() {
    HeadlessHost host;
    host.stopAt(60'000);
    std::optional<std::int64_t> frameMs;
    host.observeShows([&frameMs](std::int64_t atMs, const ScreenState& screen) {
        if (!frameMs && screen.cells[cellOffset(79, 24)] == 'T' &&
            screen.cells[cellOffset(22, 2)] == 'I') {
            frameMs = atMs;
        }
    });
    try {
        runIntro(host);
    } catch (const RunStopped&) {
    }
    if (!frameMs) {
        throw std::logic_error("the main show never started");
    }
    return *frameMs;
}
