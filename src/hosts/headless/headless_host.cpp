// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/headless/headless_host.h"

#include "console/startup_screen.h"

#include <algorithm>
#include <stdexcept>

HeadlessHost::HeadlessHost() : startup_(blankGreyScreen()) {}

HeadlessHost::HeadlessHost(const StartupScreen& startup) : startup_(startup) {}

void HeadlessHost::pressKeyAt(std::int64_t atMs, std::uint8_t character) {
    script({atMs, InputKind::Key, character});
}

void HeadlessHost::pressExtendedKeyAt(std::int64_t atMs, std::uint8_t scanCode) {
    script({atMs, InputKind::ExtendedKey, scanCode});
}

void HeadlessHost::breakAt(std::int64_t atMs) {
    script({atMs, InputKind::Break, 0});
}

void HeadlessHost::script(const ScriptedInput& input) {
    // Inputs at the same time keep the order they were scripted in.
    const auto later = std::upper_bound(
        inputs_.begin(), inputs_.end(), input.atMs,
        [](std::int64_t atMs, const ScriptedInput& other) { return atMs >= other.atMs; });
    inputs_.insert(later, input);
}

void HeadlessHost::show(const ScreenView& screen) {
    if (observer_) {
        observer_(nowMs_, screen);
    }
}

void HeadlessHost::waitUntil(std::int64_t scheduleMs) {
    advanceTo(scheduleMs);
}

void HeadlessHost::advanceTo(std::int64_t scheduleMs) {
    if (stopAtMs_ && scheduleMs > *stopAtMs_) {
        nowMs_ = std::max(nowMs_, *stopAtMs_);
        throw RunStopped{nowMs_};
    }
    nowMs_ = std::max(nowMs_, scheduleMs);
}

void HeadlessHost::collectInput(std::int64_t scheduleMs, KeyboardQueue& keyboard) {
    while (!inputs_.empty() && inputs_.back().atMs <= scheduleMs) {
        const ScriptedInput input = inputs_.back();
        inputs_.pop_back();
        switch (input.kind) {
        case InputKind::Key:
            keyboard.pushKey(input.code);
            break;
        case InputKind::ExtendedKey:
            keyboard.pushExtendedKey(input.code);
            break;
        case InputKind::Break:
            keyboard.pushBreak();
            break;
        }
    }
}

std::int64_t HeadlessHost::waitForInput(std::int64_t scheduleMs, KeyboardQueue& keyboard) {
    if (inputs_.empty()) {
        if (stopAtMs_) {
            advanceTo(*stopAtMs_ + 1);
        }
        throw std::logic_error("the program waits for a key and none is scripted");
    }
    const std::int64_t arrivalMs = std::max(scheduleMs, inputs_.back().atMs);
    advanceTo(arrivalMs);
    collectInput(arrivalMs, keyboard);
    return arrivalMs;
}

void HeadlessHost::setTone(std::int64_t scheduleMs, std::uint16_t pitchHz) {
    tones_.push_back({scheduleMs, pitchHz});
    if (toneObserver_) {
        toneObserver_(tones_.back());
    }
}
