// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/terminal/terminal_modes.h"

#include "hosts/terminal/terminal_device.h"

#include <atomic>
#include <csignal>
#include <string_view>

namespace {

// The alternate screen, with the cursor saved and the screen cleared on the way in.
constexpr std::string_view ENTER_SEQUENCE = "\x1b[?1049h";
// After DRAWING_RESET_SEQUENCE: the primary screen back with the cursor where it was. The
// alternate screen is cleared first: tmux, after a resize, carries what is left on it over
// into the primary screen's lines.
constexpr std::string_view LEAVE_ALTERNATE_SCREEN = "\x1b[2J\x1b[?1049l";

// What a signal handler needs to put the terminal back; a handler can reach nothing but
// static storage, and only one TerminalModes holds the terminal at a time.
struct HeldTerminal {
    int descriptor = -1;
    termios saved{};
    volatile std::sig_atomic_t held = 0;
};
HeldTerminal heldTerminal;

termios intoIntroMode(termios modes) {
    modes.c_iflag &=
        ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    return modes;
}

// Ignored results: this is the way out, often from a signal handler, and a terminal that
// refuses either step has gone; there is no one left to tell.
void putBack(int descriptor, const termios& saved) noexcept {
    static_cast<void>(
        writeWhole(descriptor, DRAWING_RESET_SEQUENCE.data(), DRAWING_RESET_SEQUENCE.size()) &&
        writeWhole(descriptor, LEAVE_ALTERNATE_SCREEN.data(), LEAVE_ALTERNATE_SCREEN.size()));
    static_cast<void>(tcsetattr(descriptor, TCSANOW, &saved));
}

} // namespace

TerminalModes::TerminalModes(int descriptor) : descriptor_(descriptor) {
    if (!enter()) {
        throw NoTerminal("no terminal to draw on");
    }
}

TerminalModes::~TerminalModes() {
    leave();
}

bool TerminalModes::enter() {
    if (tcgetattr(descriptor_, &saved_) != 0) {
        return false;
    }
    heldTerminal.descriptor = descriptor_;
    heldTerminal.saved = saved_;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    heldTerminal.held = 1;
    entered_ = true;
    const termios introMode = intoIntroMode(saved_);
    return tcsetattr(descriptor_, TCSANOW, &introMode) == 0 &&
           writeWhole(descriptor_, ENTER_SEQUENCE.data(), ENTER_SEQUENCE.size());
}

void TerminalModes::leave() {
    if (!entered_) {
        return;
    }
    putBack(descriptor_, saved_);
    entered_ = false;
    heldTerminal.held = 0;
}

void TerminalModes::reapply() {
    if (entered_) {
        const termios introMode = intoIntroMode(saved_);
        // Ignored: a terminal that refuses its modes now has gone, and the next read or
        // write finds that and hangs up.
        static_cast<void>(tcsetattr(descriptor_, TCSANOW, &introMode));
    }
}

void restoreTerminalForSignal() noexcept {
    if (heldTerminal.held != 0) {
        heldTerminal.held = 0;
        putBack(heldTerminal.descriptor, heldTerminal.saved);
    }
}
