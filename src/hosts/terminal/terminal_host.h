// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "hosts/common/real_time_host.h"
#include "hosts/terminal/color_sequences.h"
#include "hosts/terminal/frame_writer.h"
#include "hosts/terminal/key_decoder.h"
#include "hosts/terminal/terminal_device.h"
#include "hosts/terminal/terminal_modes.h"
#include "hosts/terminal/terminal_signals.h"
#include "sound/speaker_output.h"

#include <cstdint>
#include <optional>

// What the command line chose for the terminal.
struct TerminalSettings {
    ColorMode colors = ColorMode::SixteenColors;
};

// The console shown in the terminal the program was started from. Keys come from that
// terminal, waits sleep until their point on the monotonic clock, and the terminal is
// put back as it was on every way out: destruction, a signal that ends the program,
// Ctrl-Z (until the shell continues the job), a hang-up.
class TerminalHost final : public RealTimeHost {
public:
    // Takes over the controlling terminal; throws NoTerminal when there is none to draw on.
    TerminalHost(SpeakerOutput& speaker, const TerminalSettings& settings);
    // Puts the terminal back; after a Ctrl-C, "^C" follows on the shell's screen, where
    // the terminal's own echo would have put it.
    ~TerminalHost() override;
    TerminalHost(const TerminalHost&) = delete;
    TerminalHost& operator=(const TerminalHost&) = delete;

private:
    void draw(const ScreenState& screen) override;
    // Sleeps until untilNs on the monotonic clock (without it, until something happens)
    // or until a key or signal arrives, and deals with what arrived.
    void awaitEvents(std::optional<std::int64_t> untilNs) override;
    void readKeys();
    void takeKeys(const std::vector<TerminalKey>& keys);
    void takeSignals();
    void breakArrived();
    void suspend();
    void redraw();
    [[noreturn]] void hangUp();

    TerminalDevice device_;
    TerminalSignals signals_;
    TerminalModes modes_;
    FrameWriter writer_;
    KeyDecoder decoder_;
    TerminalSize size_;
    ScreenState frame_; // what the console showed last
    bool breakArrived_ = false;
};
