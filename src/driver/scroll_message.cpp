// SPDX-License-Identifier: GPL-2.0-or-later
#include "driver/scroll_message.h"

#include "console/text_console.h"
#include "driver/screen_routines.h"
#include "tune/tune_tick.h"

namespace {

constexpr std::uint8_t SCROLL_ROW = 24;
// The window is columns 2..79; its first frames read this far without looking at the length.
constexpr int FULL_WINDOW_LAST_POSITION = 178;
static_assert(SCROLL_MESSAGE.size() >= FULL_WINDOW_LAST_POSITION);
// The exit phase leaves out characters above this code.
constexpr std::uint8_t HIGHEST_EXIT_CHARACTER = 120;

} // namespace

void scrollMessage(TextConsole& console, TuneState& tune) {
    const std::string_view message = SCROLL_MESSAGE;
    const auto n = static_cast<std::int16_t>(message.size());
    const auto at = [message](int position) {
        return static_cast<std::uint8_t>(message[static_cast<std::size_t>(position - 1)]);
    };

    hideCursor(console);
    console.setTextColor(1);
    console.setTextBackground(7);

    // Entry from the right.
    for (std::int16_t i = 2; i <= 79; ++i) {
        console.gotoXY(static_cast<std::uint8_t>(81 - i), SCROLL_ROW);
        for (std::int16_t k = 1; k <= i - 1; ++k) {
            console.writeChar(at(k));
        }
        tuneTick(console, tune);
    }
    // Full window.
    for (std::int16_t i = 1; i <= 100; ++i) {
        console.gotoXY(2, SCROLL_ROW);
        for (std::int16_t k = i + 1; k <= i + 78; ++k) {
            console.writeChar(at(k));
        }
        tuneTick(console, tune);
    }
    // Rest of a long message.
    for (std::int16_t i = 1; i <= n - 176; ++i) {
        console.gotoXY(2, SCROLL_ROW);
        for (std::int16_t k = 101; k <= FULL_WINDOW_LAST_POSITION; ++k) {
            if (i + k <= n) {
                console.writeChar(at(i + k));
            }
        }
        tuneTick(console, tune);
    }
    // Exit to the left, followed by blanks.
    for (std::int16_t i = 1; i <= 78; ++i) {
        console.gotoXY(2, SCROLL_ROW);
        for (std::int16_t k = n - 76; k <= n - 1; ++k) {
            if (i + k <= n - 1) {
                const std::uint8_t character = at(i + k);
                if (character >= 32 && character <= HIGHEST_EXIT_CHARACTER) {
                    console.writeChar(character);
                }
            }
        }
        for (std::int16_t j = 78 - i; j <= 78; ++j) {
            console.writeChar(' ');
        }
        tuneTick(console, tune);
    }
}
