// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <string_view>
#include <termios.h>

// What drawing the intro changes in any terminal, put back: an update the terminal might be
// holding back ended, the terminal's own colours, the cursor shown. Leaving the intro's mode
// starts with it, and a recording of the show ends with it.
inline constexpr std::string_view DRAWING_RESET_SEQUENCE = "\x1b[?2026l\x1b[0m\x1b[?25h";

// Puts the terminal into the mode the intro needs and back exactly as it found it. The
// intro's mode: keys one at a time, unechoed, with Ctrl-C, Ctrl-Z, Ctrl-S and Enter as
// plain bytes, output unprocessed, on the alternate screen. Putting back restores the
// keyboard modes, the primary screen with what it held, the terminal's own colours and a
// visible cursor.
class TerminalModes {
public:
    // Enters the intro's mode; throws NoTerminal if the descriptor is no terminal.
    explicit TerminalModes(int descriptor);
    ~TerminalModes();
    TerminalModes(const TerminalModes&) = delete;
    TerminalModes& operator=(const TerminalModes&) = delete;

    // Puts the terminal back; nothing when it is back already.
    void leave();
    // Takes the terminal's modes as they are now as the ones to put back, and enters the
    // intro's mode again. False when the terminal is gone.
    bool enter();
    // Sets the intro's keyboard mode again over whatever changed it while the process was
    // stopped from outside.
    void reapply();

private:
    int descriptor_;
    termios saved_{};
    bool entered_ = false;
};

// For a handler of a signal that ends the program: puts the terminal back if the intro
// holds it. Safe to call from a signal handler; a second call does nothing.
void restoreTerminalForSignal() noexcept;
