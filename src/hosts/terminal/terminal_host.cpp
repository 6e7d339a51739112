// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/terminal/terminal_host.h"

#include "console/startup_screen.h"
#include "hosts/common/monotonic_clock.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <poll.h>

// Shows the console on the controlling terminal from one loop: awaitEvents sleeps in ppoll, then
// passes key bytes through the decoder to takeKeys and lets takeSignals act on the flags the
// handlers set. The last screen drawn stays in frame_, so redraw can send it again after a stop or
// a resize, once size_ is refreshed and the writer invalidated. A terminal that has gone leads to
// hangUp, which does not return.
TerminalHost::TerminalHost(SpeakerOutput& speaker, const TerminalSettings& settings)
    : RealTimeHost(speaker), modes_(device_.descriptor()),
      writer_(settings.colors, device_.charset(), device_.shiftCellsMax()), size_(device_.size()),
      frame_(blankGreyScreen()) {
    startSchedule();
}

TerminalHost::~TerminalHost() {
    // Lives to the end of the body, so an ending signal waits until the restore and the "^C" line
    // are both written.
    const FatalSignalHold hold;
    modes_.leave();
    // Ignored: a terminal that has gone has no line for it.
    if (breakArrived_) {
        static_cast<void>(device_.writeAll("^C\r\n"));
    }
}

void TerminalHost::draw(const ScreenState& screen) {
    frame_ = screen;
    redraw();
}

void TerminalHost::awaitEvents(std::optional<std::int64_t> untilNs) {
    // The earlier point wins: with untilNs at 500 and the decoder's deadline at 300, the sleep
    // ends at 300 and expire below runs on time.
    if (const std::optional<std::int64_t> flushNs = decoder_.deadlineNs()) {
        untilNs = untilNs ? std::min(*untilNs, *flushNs) : *flushNs;
    }
    timespec timeout{};
    if (untilNs) {
        // A point already past gives 0, a poll without sleeping; ppoll rejects a negative timeout.
        const std::int64_t waitNs = std::max<std::int64_t>(0, *untilNs - monotonicNs());
        timeout = timespecOfNs(waitNs);
    }
    pollfd terminal{device_.descriptor(), POLLIN, 0};
    // The mask is swapped in atomically with the sleep, so a signal noted just before still wakes
    // it. That returns -1, and takeSignals deals with it.
    const int ready = ppoll(&terminal, 1, untilNs ? &timeout : nullptr, &signals_.sleepMask());
    if (ready > 0) {
        if ((terminal.revents & POLLIN) != 0) {
            readKeys();
        } else {
            hangUp();
        }
    }
    std::vector<TerminalKey> keys;
    decoder_.expire(monotonicNs(), keys);
    takeKeys(keys);
    takeSignals();
}

void TerminalHost::readKeys() {
    std::vector<std::uint8_t> bytes;
    if (!device_.readAvailable(bytes)) {
        hangUp();
    }
    std::vector<TerminalKey> keys;
    decoder_.feed(bytes, monotonicNs(), keys);
    takeKeys(keys);
}

void TerminalHost::takeKeys(const std::vector<TerminalKey>& keys) {
    for (const TerminalKey& key : keys) {
        if (const auto* consoleKey = std::get_if<ConsoleKey>(&key)) {
            if (consoleKey->kind == ConsoleKey::Kind::Break) {
                breakArrived();
            } else {
                keyArrived(*consoleKey);
            }
        } else {
            // With ISIG off, Ctrl-Z arrives as a byte and not as SIGTSTP, so the stop is made
            // here.
            suspend();
        }
    }
}

void TerminalHost::takeSignals() {
    if (signals_.takeInterrupt()) {
        breakArrived();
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

void TerminalHost::breakArrived() {
    breakArrived_ = true;
    keyArrived(ConsoleKey::ctrlBreak());
}

void TerminalHost::suspend() {
    {
        // The hold ends before the stop, so a signal that ends the program is not kept waiting by
        // it.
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
    // The modes have to be back by now: endBySignal sets the default action, so no handler
    // restores them.
    endBySignal(SIGHUP);
}
