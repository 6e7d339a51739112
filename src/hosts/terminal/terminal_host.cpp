// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/terminal/terminal_host.h"

#include "console/startup_screen.h"
#include "hosts/common/monotonic_clock.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <poll.h>

namespace {

// How long after an Escape the next byte may come and still be part of its sequence. A
// terminal sends a key's sequence in one piece; a person cannot type that fast.
constexpr std::int64_t ESCAPE_WAIT_NS = 50'000'000;

} // namespace

TerminalHost::TerminalHost(SpeakerOutput& speaker)
    : RealTimeHost(speaker), modes_(device_.descriptor()),
      writer_(colorModeFor(std::getenv("COLORTERM"))), size_(device_.size()),
      frame_(blankGreyScreen()) {
    startSchedule();
}

void TerminalHost::show(const ScreenState& screen) {
    frame_ = screen;
    redraw();
}

void TerminalHost::waitUntil(std::int64_t scheduleMs) {
    for (;;) {
        const std::int64_t nowNs = monotonicNs();
        const std::int64_t untilNs = deadlineNs(scheduleMs, nowNs);
        if (nowNs >= untilNs) {
            return;
        }
        awaitEvents(untilNs);
    }
}

void TerminalHost::awaitEvents(std::optional<std::int64_t> untilNs) {
    if (decoder_.holding()) {
        const std::int64_t flushNs = heldSinceNs_ + ESCAPE_WAIT_NS;
        untilNs = untilNs ? std::min(*untilNs, flushNs) : flushNs;
    }
    timespec timeout{};
    if (untilNs) {
        const std::int64_t waitNs = std::max<std::int64_t>(0, *untilNs - monotonicNs());
        timeout = timespecOfNs(waitNs);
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
        std::vector<TerminalKey> events;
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
    std::vector<TerminalKey> events;
    decoder_.feed(bytes, events);
    if (decoder_.holding()) {
        heldSinceNs_ = monotonicNs();
    }
    takeEvents(events);
}

void TerminalHost::takeEvents(const std::vector<TerminalKey>& events) {
    for (const TerminalKey& event : events) {
        if (const auto* key = std::get_if<ConsoleKey>(&event)) {
            keyArrived(*key);
        } else {
            suspend();
        }
    }
}

void TerminalHost::takeSignals() {
    if (signals_.takeInterrupt()) {
        keyArrived(ConsoleKey::ctrlBreak());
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

void TerminalHost::hangUp() {
    {
        const FatalSignalHold hold;
        modes_.leave();
    }
    endBySignal(SIGHUP);
}
