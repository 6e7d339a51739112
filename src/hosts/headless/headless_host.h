// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "console/console_host.h"
#include "sound/tone_change.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// Thrown when the run reaches the time it was told to stop at.
struct RunStopped {
    std::int64_t atMs;
};

// A host in virtual time: every wait advances the clock at once. Keys and Ctrl-Break are
// scripted at schedule times; every speaker change is recorded (or handed to an observer
// instead, so that a long run keeps none), and an observer sees the screen each time the
// program shows it.
class HeadlessHost final : public ConsoleHost {
public:
    using ShowObserver = std::function<void(std::int64_t atMs, const ScreenState& screen)>;
    using ToneObserver = std::function<void(const ToneChange& tone)>;

    // Light grey blanks on black with the cursor on column 1 of row 25, as a PC's screen
    // stands after a command.
    HeadlessHost();
    explicit HeadlessHost(const ScreenState& startup);

    void pressKeyAt(std::int64_t atMs, std::uint8_t character = ' ');
    void pressExtendedKeyAt(std::int64_t atMs, std::uint8_t scanCode);
    void breakAt(std::int64_t atMs);
    void keyAt(std::int64_t atMs, const ConsoleKey& key);
    void setTimeOfDay(const TimeOfDay& time) { timeOfDay_ = time; }
    // A wait past atMs throws RunStopped, with the clock at atMs.
    void stopAt(std::int64_t atMs) { stopAtMs_ = atMs; }
    void observeShows(ShowObserver observer) { observer_ = std::move(observer); }
    // From here on the speaker changes go to the observer and are not recorded.
    void observeTones(ToneObserver observer) { toneObserver_ = std::move(observer); }

    const std::vector<ToneChange>& tones() const { return tones_; }
    std::int64_t nowMs() const { return nowMs_; }

    ScreenState startupScreen() override { return startup_; }
    void show(const ScreenState& screen) override;
    void waitUntil(std::int64_t scheduleMs) override;
    void collectInput(std::int64_t scheduleMs, KeyboardQueue& keyboard) override;
    std::int64_t waitForInput(std::int64_t scheduleMs, KeyboardQueue& keyboard) override;
    void setTone(std::int64_t scheduleMs, std::uint16_t pitchHz) override;
    TimeOfDay timeOfDay() override { return timeOfDay_; }

private:
    struct TimedKey {
        std::int64_t atMs;
        ConsoleKey key;
    };

    void advanceTo(std::int64_t scheduleMs);

    ScreenState startup_;
    TimeOfDay timeOfDay_{};
    std::vector<TimedKey> keys_; // sorted by time, earliest last
    std::vector<ToneChange> tones_;
    std::optional<std::int64_t> stopAtMs_;
    ShowObserver observer_;
    ToneObserver toneObserver_;
    std::int64_t nowMs_ = 0;
};
