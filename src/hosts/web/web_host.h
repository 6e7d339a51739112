// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "console/screen_state.h"
#include "hosts/common/real_time_host.h"
#include "render/screen_image.h"

#include <cstdint>
#include <optional>

// The console in a web page: the VGA picture on the page's canvas, the speaker in its
// audio worklet, the keys of its keyboard events. The program stays a blocking one: each
// sleep suspends it (Asyncify) and hands the page back to the browser until the deadline.
class WebHost final : public RealTimeHost {
public:
    explicit WebHost(SpeakerOutput& speaker);

    // The page's time of day: its clock's, or the one a test fixed.
    TimeOfDay timeOfDay() override;

private:
    // The page takes its events in while the program sleeps; they are the host's after.
    void awaitEvents(std::optional<std::int64_t> untilNs) override;
    void draw(const ScreenState& screen) override;
    void takeKeys();

    std::optional<ScreenState> drawn_; // what the canvas shows; empty before the first draw
    RgbImage image_;                   // the canvas's image, redrawn where it changed
};
