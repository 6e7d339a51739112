// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/terminal/terminal_host.h"

#include "console/startup_screen.h"
#include "hosts/common/local_time.h"
#include "hosts/common/monotonic_clock.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <poll.h>

namespace {

// How long after an Escape the next byte may come and still be part of its sequence. A
// terminal sends a key's sequence in one piece; a person cannot type that fast.
constexpr std::int64_t ESCAPE_WAIT_NS = 50'000'000;
constexpr std::int64_t NS_PER_S = 1'000'000'000;

} // namespace

TerminalHost::TerminalHost(SpeakerOutput& speaker, const TerminalSettings& settings)
    : modes_(device_.descriptor()), speaker_(speaker), writer_(settings.colors),
      clock_(monotonicNs()), size_(device_.size()) {
    const StartupScreen startup = blankGreyScreen();
    frame_.cells = startup.memory;
    frame_.cursorColumn = startup.cursorColumn;
    frame_.cursorRow = startup.cursorRow;
    tellSpeakerOrigin();
}

StartupScreen TerminalHost::startupScreen() {
    return blankGreyScreen();
}

void TerminalHost::show(const ScreenView& screen) {
    frame_.cells = screen.memory;
    frame_.cursorColumn = screen.cursorColumn;
    frame_.cursorRow = screen.cursorRow;
    frame_.cursorHidden = screen.cursorHidden;
    redraw();
}

void TerminalHost::waitUntil(std::int64_t scheduleMs) {
    for (;;) {
        const std::int64_t nowNs = monotonicNs();
        const std::int64_t deadlineNs = clock_.deadlineNs(scheduleMs, nowNs);
        tellSpeakerOrigin();
        if (nowNs >= deadlineNs) {
            return;
        }
        awaitEvents(deadlineNs);
    }
}

void TerminalHost::collectInput(std::int64_t /*scheduleMs*/, KeyboardQueue& keyboard) {
    awaitEvents(monotonicNs());
    arrived_.deliverTo(keyboard);
}

std::int64_t TerminalHost::waitForInput(std::int64_t scheduleMs, KeyboardQueue& keyboard) {
    while (arrived_.empty()) {
        awaitEvents(std::nullopt);
    }
    collectInput(scheduleMs, keyboard);
    return std::max(scheduleMs, clock_.scheduleMsAt(monotonicNs()));
}

void TerminalHost::setTone(std::int64_t scheduleMs, std::uint16_t pitchHz) {
    speaker_.setTone(scheduleMs, pitchHz);
}

TimeOfDay TerminalHost::timeOfDay() {
    return localTimeOfDay();
}

void TerminalHost::awaitEvents(std::optional<std::int64_t> untilNs) {
    if (decoder_.holding()) {
        const std::int64_t flushNs = heldSinceNs_ + ESCAPE_WAIT_NS;
        untilNs = untilNs ? std::min(*untilNs, flushNs) : flushNs;
    }
    timespec timeout{};
    if (untilNs) {
        const std::int64_t waitNs = std::max<std::int64_t>(0, *untilNs - monotonicNs());
        timeout = {static_cast<std::time_t>(waitNs / NS_PER_S),
                   static_cast<long>(waitNs % NS_PER_S)};
    }
    pollfd terminal{device_.descriptor(), POLLIN, 0};
    const int ready = ppoll(&terminal, 1, untilNs ? &timeout : nullptr, &signals_.sleepMask());
    if (ready > 0) {
        if ((terminal.revents & POLLIN) != 0) {
            readKeys();
        } else {
            hangUp();
        }
    }
    if (decoder_.holding() && monotonicNs() >= heldSinceNs_ + ESCAPE_WAIT_NS) {
        std::vector<KeyEvent> events;
        decoder_.flush(events);
        takeEvents(events);
    }
    takeSignals();
}

void TerminalHost::readKeys() {
    std::vector<std::uint8_t> bytes;
    if (!device_.readAvailable(bytes)) {
        hangUp();
    }
    std::vector<KeyEvent> events;
    decoder_.feed(bytes, events);
    if (decoder_.holding()) {
        heldSinceNs_ = monotonicNs();
    }
    takeEvents(events);
}

void TerminalHost::takeEvents(const std::vector<KeyEvent>& events) {
    for (const KeyEvent& event : events) {
        switch (event.kind) {
        case KeyEvent::Kind::Character:
            arrived_.push({ConsoleKey::Kind::Character, event.code});
            break;
        case KeyEvent::Kind::Extended:
            arrived_.push({ConsoleKey::Kind::Extended, event.code});
            break;
        case KeyEvent::Kind::Break:
            arrived_.push({ConsoleKey::Kind::Break});
            break;
        case KeyEvent::Kind::Suspend:
            suspend();
            break;
        }
    }
}

void TerminalHost::takeSignals() {
    if (signals_.takeInterrupt()) {
        arrived_.push({ConsoleKey::Kind::Break});
    }
    if (signals_.takeSuspend()) {
        suspend();
    }
    if (signals_.takeContinue()) {
        // Stopped and continued from outside: whatever ran meanwhile may have changed the
        // modes and drawn over the screen.
        modes_.reapply();
        size_ = device_.size();
        writer_.invalidate();
        redraw();
    }
    if (signals_.takeResize()) {
        size_ = device_.size();
        writer_.invalidate();
        redraw();
    }
}

void TerminalHost::suspend() {
    {
        const FatalSignalHold hold;
        modes_.leave();
    }
    signals_.stopProcessGroup();
    bool entered = false;
    {
        const FatalSignalHold hold;
        entered = modes_.enter();
    }
    if (!entered) {
        hangUp();
    }
    size_ = device_.size();
    writer_.invalidate();
    redraw();
}

void TerminalHost::redraw() {
    const std::string update = writer_.update(frame_, size_);
    if (update.empty()) {
        return;
    }
    bool written = false;
    {
        const FatalSignalHold hold;
        written = device_.writeAll(update);
    }
    if (!written) {
        hangUp();
    }
}

// At the start, and whenever after a stall the schedule starts again from the present.
void TerminalHost::tellSpeakerOrigin() {
    if (clock_.originNs() != speakerOriginNs_) {
        speakerOriginNs_ = clock_.originNs();
        speaker_.setScheduleOrigin(steadyTimeAt(*speakerOriginNs_));
    }
}

void TerminalHost::hangUp() {
    {
        const FatalSignalHold hold;
        modes_.leave();
    }
    endBySignal(SIGHUP);
}
