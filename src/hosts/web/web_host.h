// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "console/console_host.h"
#include "hosts/common/pending_keys.h"
#include "hosts/common/schedule_clock.h"

#include <cstdint>

// The console in a web page: the VGA picture on the page's canvas, the speaker in its
// audio worklet, the keys of its keyboard events. The program stays a blocking one: each
// wait suspends it (Asyncify) and hands the page back to the browser until the deadline.
class WebHost final : public ConsoleHost {
public:
    WebHost();

    StartupScreen startupScreen() override;
    void show(const ScreenView& screen) override;
    void waitUntil(std::int64_t scheduleMs) override;
    void collectInput(std::int64_t scheduleMs, KeyboardQueue& keyboard) override;
    std::int64_t waitForInput(std::int64_t scheduleMs, KeyboardQueue& keyboard) override;
    void setTone(std::int64_t scheduleMs, std::uint16_t pitchHz) override;
    TimeOfDay timeOfDay() override;

private:
    void takeKeys();

    ScheduleClock clock_;
    PendingKeys arrived_;
    ScreenMemory shownMemory_{};
    int shownCursorColumn_ = 0;
    int shownCursorRow_ = 0;
    bool shownCursorHidden_ = true;
    bool everShown_ = false;
    // The schedule time the screen drawn last stands from.
    std::int64_t shownMs_ = 0;
};
