// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "console/console_host.h"
#include "hosts/common/pending_keys.h"
#include "hosts/common/schedule_clock.h"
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
// terminal, delays sleep until their point on the monotonic clock, and the terminal is
// put back as it was on every way out: destruction, a signal that ends the program,
// Ctrl-Z (until the shell continues the job), a hang-up.
class TerminalHost final : public ConsoleHost {
public:
    // Takes over the controlling terminal; throws NoTerminal when there is none to draw on.
    TerminalHost(SpeakerOutput& speaker, const TerminalSettings& settings);

    StartupScreen startupScreen() override;
    void show(const ScreenView& screen) override;
    void waitUntil(std::int64_t scheduleMs) override;
    void collectInput(std::int64_t scheduleMs, KeyboardQueue& keyboard) override;
    std::int64_t waitForInput(std::int64_t scheduleMs, KeyboardQueue& keyboard) override;
    void setTone(std::int64_t scheduleMs, std::uint16_t pitchHz) override;
    TimeOfDay timeOfDay() override;

private:
    // Sleeps until untilNs on the monotonic clock (without it, until something happens)
    // or until a key or signal arrives, and deals with what arrived.
    void awaitEvents(std::optional<std::int64_t> untilNs);
    void readKeys();
    void takeEvents(const std::vector<KeyEvent>& events);
    void takeSignals();
    void suspend();
    void redraw();
    [[noreturn]] void hangUp();
    void tellSpeakerOrigin();

    TerminalDevice device_;
    TerminalSignals signals_;
    TerminalModes modes_;
    SpeakerOutput& speaker_;
    FrameWriter writer_;
    ScheduleClock clock_;
    std::optional<std::int64_t> speakerOriginNs_; // the schedule's origin as the speaker has it
    KeyDecoder decoder_;
    std::int64_t heldSinceNs_ = 0; // when the decoder last got a byte it is holding back
    PendingKeys arrived_;
    TerminalSize size_;
    ConsoleFrame frame_; // what the console showed last
};
