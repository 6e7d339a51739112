// SPDX-License-Identifier: GPL-2.0-or-later
#include "show/scroll_message.h"

#include "console/text_console.h"
#include "screen/screen_routines.h"
#include "tune/tune_tick.h"

namespace {

// The window the message runs through: columns 2..79 of row 24.
constexpr std::uint8_t SCROLL_ROW = 24;
constexpr std::int16_t WINDOW_FIRST_COLUMN = 2;
constexpr std::int16_t WINDOW_LAST_COLUMN = 79;
constexpr std::int16_t WINDOW_CELLS = WINDOW_LAST_COLUMN - WINDOW_FIRST_COLUMN + 1;
static_assert(WINDOW_CELLS == 78);
// The frames of the full window, whose last shows positions 101..178. The entry and the
// full window read this far without looking at the length.
constexpr std::int16_t FULL_WINDOW_FRAMES = 100;
constexpr std::int16_t FULL_WINDOW_LAST_POSITION = FULL_WINDOW_FRAMES + WINDOW_CELLS;
static_assert(SCROLL_MESSAGE.size() >= FULL_WINDOW_LAST_POSITION);
// The rest of a long message takes a frame for each position beyond this one.
constexpr std::int16_t REST_AFTER_POSITION = 176;
// The exit starts this many positions before the end of the message.
constexpr std::int16_t EXIT_START_BEFORE_END = 76;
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
    console.setTextColor(BAND_TEXT_COLOUR);
    console.setTextBackground(BAND_BACKGROUND);

    // Entry from the right.
    for (std::int16_t i = 2; i <= WINDOW_LAST_COLUMN; ++i) {
        console.gotoXY(static_cast<std::uint8_t>(WINDOW_LAST_COLUMN + 2 - i), SCROLL_ROW);
        for (std::int16_t k = 1; k <= i - 1; ++k) {
            console.writeChar(at(k));
        }
        tuneTick(console, tune);
    }
    // Full window.
    for (std::int16_t i = 1; i <= FULL_WINDOW_FRAMES; ++i) {
        console.gotoXY(WINDOW_FIRST_COLUMN, SCROLL_ROW);
        for (auto k = static_cast<std::int16_t>(i + 1); k <= i + WINDOW_CELLS; ++k) {
            console.writeChar(at(k));
        }
        tuneTick(console, tune);
    }
    // Rest of a long message.
    for (std::int16_t i = 1; i <= n - REST_AFTER_POSITION; ++i) {
        console.gotoXY(WINDOW_FIRST_COLUMN, SCROLL_ROW);
        for (std::int16_t k = FULL_WINDOW_FRAMES + 1; k <= FULL_WINDOW_LAST_POSITION; ++k) {
            if (i + k <= n) {
                console.writeChar(at(i + k));
            }
        }
        tuneTick(console, tune);
    }
    // Exit to the left, followed by blanks.
    for (std::int16_t i = 1; i <= WINDOW_CELLS; ++i) {
        console.gotoXY(WINDOW_FIRST_COLUMN, SCROLL_ROW);
        for (auto k = static_cast<std::int16_t>(n - EXIT_START_BEFORE_END); k <= n - 1; ++k) {
            if (i + k <= n - 1) {
                const std::uint8_t character = at(i + k);
                if (character >= 32 && character <= HIGHEST_EXIT_CHARACTER) {
                    console.writeChar(character);
                }
            }
        }
        for (auto j = static_cast<std::int16_t>(WINDOW_CELLS - i); j <= WINDOW_CELLS; ++j) {
            console.writeChar(' ');
        }
        tuneTick(console, tune);
    }
}
