// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/headless/headless_host.h"

#include "console/startup_screen.h"

#include <algorithm>
#include <stdexcept>

// Plays a scripted run against a clock that moves only when a wait or a key's arrival asks for it.
// Scripted keys are held in one list, from which collectInput and waitForInput feed the program's
// keyboard queue, while screens go to an observer and tones to an observer or a list. Both kinds
// of wait pass through advanceTo, which enforces the stop time.
HeadlessHost::HeadlessHost() : startup_(blankGreyScreen()) {}

HeadlessHost::HeadlessHost(const ScreenState& startup) : startup_(startup) {}

void HeadlessHost::pressKeyAt(std::int64_t atMs, std::uint8_t character) {
    keyAt(atMs, ConsoleKey::character(character));
}

void HeadlessHost::pressExtendedKeyAt(std::int64_t atMs, std::uint8_t scanCode) {
    keyAt(atMs, ConsoleKey::extended(scanCode));
}

void HeadlessHost::breakAt(std::int64_t atMs) {
    keyAt(atMs, ConsoleKey::ctrlBreak());
}

void HeadlessHost::keyAt(std::int64_t atMs, const ConsoleKey& key) {
    // Keys at the same time keep the order they were scripted in.
    const auto later =
        std::upper_bound(keys_.begin(), keys_.end(), atMs,
                         [](std::int64_t at, const TimedKey& other) { return at >= other.atMs; });
    // With keys at 30 and 10, another at 10 goes in between them; taking from the back then yields
    // the older 10 first.
    keys_.insert(later, TimedKey{atMs, key});
}

void HeadlessHost::show(const ScreenState& screen) {
    if (observer_) {
        observer_(nowMs_, screen);
    }
}

void HeadlessHost::waitUntil(std::int64_t scheduleMs) {
    advanceTo(scheduleMs);
}

void HeadlessHost::advanceTo(std::int64_t scheduleMs) {
    if (stopAtMs_ && scheduleMs > *stopAtMs_) {
        // The clock never runs backwards, and a wait ending exactly at the stop time still
        // succeeds.
        nowMs_ = std::max(nowMs_, *stopAtMs_);
        throw RunStopped{nowMs_};
    }
    nowMs_ = std::max(nowMs_, scheduleMs);
}

void HeadlessHost::collectInput(std::int64_t scheduleMs, KeyboardQueue& keyboard) {
    while (!keys_.empty() && keys_.back().atMs <= scheduleMs) {
        keyboard.push(keys_.back().key);
        keys_.pop_back();
    }
}

std::int64_t HeadlessHost::waitForInput(std::int64_t scheduleMs, KeyboardQueue& keyboard) {
    if (keys_.empty()) {
        if (stopAtMs_) {
            // One past the stop time is enough to make advanceTo throw, so the call does not
            // return.
            advanceTo(*stopAtMs_ + 1);
        }
        throw std::logic_error("the program waits for a key and none is scripted");
    }
    // A key already due is taken at scheduleMs: one scripted for 40 and awaited from 100 arrives
    // at 100.
    const std::int64_t arrivalMs = std::max(scheduleMs, keys_.back().atMs);
    advanceTo(arrivalMs);
    collectInput(arrivalMs, keyboard);
    return arrivalMs;
}

void HeadlessHost::setTone(std::int64_t scheduleMs, std::uint16_t pitchHz) {
    if (toneObserver_) {
        toneObserver_({scheduleMs, pitchHz});
    } else {
        tones_.push_back({scheduleMs, pitchHz});
    }
}
