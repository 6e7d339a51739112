// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/viewer/viewer_host.h"

#include "console/startup_screen.h"
#include "hosts/common/monotonic_clock.h"

#include <algorithm>
#include <vector>

// Plays the console over a viewer's connection without blocking on a slow link. draw only stores
// the screen and marks it waiting; send turns it into bytes in unsent_ and passes on what the
// connection takes, and awaitEvents sleeps in the connection, handles the input and sends again.
// The show's end is recorded once in ending_, either by the time limit, which presses a key, or by
// a server stop, which throws.
ViewerHost::ViewerHost(SpeakerOutput& speaker, ViewerConnection& connection,
                       const ViewerTerminal& terminal, std::int64_t limitMs)
    : RealTimeHost(speaker), connection_(connection),
      writer_(terminal.colors, terminal.charset, terminal.shiftCellsMax), size_(terminal.size),
      limitMs_(limitMs), limitNs_(monotonicNs() + limitMs * NS_PER_MS), frame_(blankGreyScreen()) {
    startSchedule();
}

bool ViewerHost::finish(std::string_view closing, std::int64_t untilNs) {
    bool closed = false;
    for (;;) {
        send();
        // The closing bytes go in only after the last frame has left whole, so they never land
        // inside its escape sequences.
        if (unsent_.empty() && !frameWaiting_ && !closed) {
            unsent_ = closing;
            closed = true;
            send();
        }
        // True only when the closing bytes have all been taken; running out of time gives false,
        // whatever is still unsent.
        if ((unsent_.empty() && closed) || monotonicNs() >= untilNs) {
            return unsent_.empty() && closed;
        }
        ViewerInput ignored;
        connection_.await(untilNs, true, ignored);
    }
}

void ViewerHost::draw(const ScreenState& screen) {
    frame_ = screen;
    frameWaiting_ = true;
    send();
}

void ViewerHost::awaitEvents(std::optional<std::int64_t> untilNs) {
    // Checking ending_ first keeps the limit from pressing its key more than once.
    if (ending_ == ViewerEnding::None && reachedMs() >= limitMs_) {
        pressEnd(ViewerEnding::TimeLimit);
    }
    if (const std::optional<std::int64_t> flushNs = decoder_.deadlineNs()) {
        untilNs = untilNs ? std::min(*untilNs, *flushNs) : *flushNs;
    }
    // A wait for a key has no schedule time to reach: the limit bounds it on the clock.
    const bool endless = !untilNs && ending_ == ViewerEnding::None;
    if (endless) {
        untilNs = limitNs_;
    }
    ViewerInput input;
    connection_.await(untilNs, !unsent_.empty(), input);
    takeInput(input);
    if (endless && ending_ == ViewerEnding::None && monotonicNs() >= limitNs_) {
        pressEnd(ViewerEnding::TimeLimit);
    }
    send();
}

void ViewerHost::takeInput(const ViewerInput& input) {
    if (input.size && *input.size != size_) {
        size_ = *input.size;
        // The picture is the same, but it has to be written again for the new size.
        frameWaiting_ = true;
    }
    std::vector<TerminalKey> keys;
    const std::int64_t nowNs = monotonicNs();
    if (!input.keyBytes.empty()) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(input.keyBytes.data());
        decoder_.feed({bytes, input.keyBytes.size()}, nowNs, keys);
    }
    decoder_.expire(nowNs, keys);
    for (const TerminalKey& key : keys) {
        // Ctrl-Z suspends nothing here: the viewer's terminal is not ours to give back.
        if (const auto* consoleKey = std::get_if<ConsoleKey>(&key)) {
            breakArrived_ = breakArrived_ || consoleKey->kind == ConsoleKey::Kind::Break;
            keyArrived(*consoleKey);
        }
    }
    // Keys that came along with the stop are handled first. Setting ending_ before the throw means
    // a later stop request does not throw again.
    if (input.stopRequested && ending_ == ViewerEnding::None) {
        ending_ = ViewerEnding::ServerStopped;
        throw ShowStopped{};
    }
}

void ViewerHost::pressEnd(ViewerEnding why) {
    ending_ = why;
    keyArrived(ConsoleKey::character(' '));
}

void ViewerHost::send() {
    for (;;) {
        // A frame is encoded only when the previous bytes are all gone. If three screens are drawn
        // while 10 bytes wait, only the third is sent, so a slow viewer skips frames and does not
        // fall behind.
        if (unsent_.empty() && frameWaiting_) {
            writer_.update(frame_, size_, unsent_);
            frameWaiting_ = false;
        }
        if (unsent_.empty()) {
            return;
        }
        const std::size_t taken = connection_.sendSome(unsent_);
        bytesSent_ += taken;
        unsent_.erase(0, taken);
        // If 600 of 1000 bytes are taken, the other 400 stay for the next call, and awaitEvents
        // asks to be woken when there is room.
        if (taken == 0 || !unsent_.empty()) {
            return;
        }
    }
}
