// SPDX-License-Identifier: GPL-2.0-or-later
#include "opening/presents_box_and_title_wave.h"

#include "console/text_console.h"

namespace {

// Draws a framed box, flashes letters into it over rising chirps, then runs colour waves through
// the title until a time-out or a key. titleWave is the outer step: it calls showPresentsBox, then
// repeats draw, move and count, and closes with the falling sweep. The delays inside the tones
// pace the flashing. chirp raises its caller's base through a reference, so the box's pitch and
// the wave's frame count both climb by being passed to it. It also leaves its last tone on, so
// each sequence must end with soundOff.
constexpr std::uint8_t BOX_LEFT_COLUMN = 32;
constexpr std::uint8_t BOX_TOP_ROW = 10;
constexpr std::uint8_t BOX_BOTTOM_ROW = 14;
constexpr std::uint8_t FRAME_COLOUR = 9;
constexpr std::uint8_t FLASH_ODD_COLOUR = 15;
constexpr std::uint8_t FLASH_EVEN_COLOUR = 12;

constexpr std::uint8_t LETTER_ROW = 11;
constexpr std::uint8_t WORD_COLUMN = 37;
// Both flash counts are even, so a letter or word is left in the even colour. At 24 ms a chirp, 34
// flashes last 816 ms and 42 last 1008 ms.
constexpr std::int16_t LETTER_FLASHES = 34;
constexpr std::int16_t WORD_FLASHES = 42;

constexpr std::int16_t CHIRP_RISE_HZ = 29;

constexpr std::uint8_t TITLE_ROW = 13;
constexpr std::int16_t TITLE_FIRST_COLUMN = 33;
constexpr std::int16_t TITLE_LAST_COLUMN = 46;
static_assert(TITLE_LAST_COLUMN - TITLE_FIRST_COLUMN + 1 == GAME_TITLE.size());
constexpr std::int16_t CHIRP_COUNT_DIVISOR = 17;
// The count gains 29 at each chirp, so this is not a number of frames. Chirps come at counts 17,
// 51, 85 and so on, which after the first is every fifth frame; an uninterrupted wave ends at
// count 2395, after 365 frames.
constexpr std::int16_t LAST_WAVE_COUNT = 2394;

constexpr std::int16_t SWEEP_STEP_HZ = 12;
constexpr std::int16_t SWEEP_LOWEST_HZ = 16;
constexpr std::int16_t SWEEP_MIDDLE_OFFSET_HZ = 90;

struct WaveState {
    // Last column in the settled colour; the columns right of it have the incoming one. Stays
    // within 33..46 between frames.
    std::int16_t edge;
    std::int16_t settledColour;
    std::int16_t incomingColour;
    // Also the base pitch of the wave's chirps, which raise it: the count races ahead.
    std::int16_t frameCount;
};

constexpr std::int16_t successorOf(std::int16_t colour) {
    for (const WaveColourStep& step : WAVE_COLOURS) {
        if (step.colour == colour) {
            return step.successor;
        }
    }
    // A colour outside the table succeeds itself, which would stop the cycle; the check below
    // rejects a table that leads to one.
    return colour;
}

// Following the successors from the first colour visits all four and comes back.
constexpr bool cyclesThroughAll() {
    std::int16_t colour = WAVE_COLOURS[0].colour;
    for (std::size_t step = 1; step <= WAVE_COLOURS.size(); ++step) {
        colour = successorOf(colour);
        // Being back at the first colour must coincide with the fourth step: 15, 12, 4, 7, 15. An
        // earlier return means a shorter loop, and none by then means a broken chain.
        if ((colour == WAVE_COLOURS[0].colour) != (step == WAVE_COLOURS.size())) {
            return false;
        }
    }
    return true;
}
static_assert(cyclesThroughAll());

// Pitch sums are 16-bit: they wrap rather than widen.
std::uint16_t pitchOf(int sumHz) {
    return static_cast<std::uint16_t>(sumHz);
}

std::uint8_t flashColour(std::int16_t flash) {
    return flash % 2 == 1 ? FLASH_ODD_COLOUR : FLASH_EVEN_COLOUR;
}

// Rewrites all 14 characters each frame from a single gotoXY, as each write moves the cursor on.
// With edge 40, columns 33..40 are settled and 41..46 incoming.
void drawTitleFrame(TextConsole& console, const WaveState& wave) {
    const std::string_view title = GAME_TITLE;
    const auto writeTitleCharacter = [&](std::int16_t column) {
        console.writeChar(static_cast<std::uint8_t>(
            title[static_cast<std::size_t>(column - TITLE_FIRST_COLUMN)]));
    };
    console.gotoXY(static_cast<std::uint8_t>(TITLE_FIRST_COLUMN), TITLE_ROW);
    console.setTextColor(static_cast<std::uint8_t>(wave.settledColour));
    for (std::int16_t column = TITLE_FIRST_COLUMN; column <= wave.edge; ++column) {
        writeTitleCharacter(column);
    }
    // Set even when no column is incoming: TextAttr ends every frame in this colour.
    console.setTextColor(static_cast<std::uint8_t>(wave.incomingColour));
    for (auto column = static_cast<std::int16_t>(wave.edge + 1); column <= TITLE_LAST_COLUMN;
         ++column) {
        writeTitleCharacter(column);
    }
}

// Runs after the frame is drawn, so edge 33 is still shown before the wrap. The next frame then
// has the whole title in the colour that came in, and a pass takes 14 frames.
void moveEdge(WaveState& wave) {
    --wave.edge;
    if (wave.edge < TITLE_FIRST_COLUMN) {
        wave.settledColour = wave.incomingColour;
        wave.incomingColour = successorOf(wave.incomingColour);
        wave.edge = TITLE_LAST_COLUMN;
    }
}

// Three tones a millisecond each per step, falling by 12 Hz, the first step always played.
void fallingSweep(TextConsole& console, std::int16_t startHz) {
    std::int16_t sweepPitch = startHz;
    do {
        console.soundOn(pitchOf(sweepPitch));
        console.delayMs(1);
        console.soundOn(pitchOf(sweepPitch + SWEEP_MIDDLE_OFFSET_HZ));
        console.delayMs(1);
        console.soundOn(pitchOf(2 * sweepPitch));
        console.delayMs(1);
        // From 2395 the sweep takes 199 steps, the last at 19 Hz, in 597 ms. A start of 1, after a
        // key on the first frame, plays one step and stops.
        sweepPitch = static_cast<std::int16_t>(sweepPitch - SWEEP_STEP_HZ);
    } while (sweepPitch >= SWEEP_LOWEST_HZ);
}

} // namespace

void chirp(TextConsole& console, std::int16_t& base) {
    // All five tones use the base as it was on entry: 29 gives 529, 579, 529, 758 and 587 Hz.
    const std::int16_t baseHz = base;
    console.soundOn(pitchOf(baseHz + 500));
    console.delayMs(6);
    console.soundOn(pitchOf(baseHz + 550));
    console.delayMs(4);
    console.soundOn(pitchOf(baseHz + 500));
    console.delayMs(4);
    console.soundOn(pitchOf(2 * baseHz + 700));
    console.delayMs(6);
    console.soundOn(pitchOf(3 * baseHz + 500));
    console.delayMs(4);
    base = static_cast<std::int16_t>(baseHz + CHIRP_RISE_HZ);
}

void revealLetter(TextConsole& console, std::uint8_t column, std::uint8_t letter,
                  std::int16_t& boxPitch) {
    for (std::int16_t flash = 1; flash <= LETTER_FLASHES; ++flash) {
        console.gotoXY(column, LETTER_ROW);
        console.setTextColor(flashColour(flash));
        console.writeChar(letter);
        chirp(console, boxPitch);
    }
    console.soundOff();
    // Without this the next letter would start 986 Hz higher, after 34 rises of 29.
    boxPitch = 0;
}

void showPresentsBox(TextConsole& console) {
    std::int16_t boxPitch = 0;

    console.gotoXY(BOX_LEFT_COLUMN, BOX_TOP_ROW);
    console.setTextColor(FRAME_COLOUR);
    // Nothing later here sets the background, so the letters and the title wave rely on this one.
    console.setTextBackground(0);
    console.writeLine(BOX_TOP);
    for (std::uint8_t row = BOX_TOP_ROW + 1; row < BOX_BOTTOM_ROW; ++row) {
        console.gotoXY(BOX_LEFT_COLUMN, row);
        console.writeLine(BOX_SIDE);
    }
    console.gotoXY(BOX_LEFT_COLUMN, BOX_BOTTOM_ROW);
    console.writeLine(BOX_BOTTOM);

    revealLetter(console, 33, 'T', boxPitch);
    revealLetter(console, 34, 'u', boxPitch);
    revealLetter(console, 35, 'M', boxPitch);

    for (std::int16_t flash = 1; flash <= WORD_FLASHES; ++flash) {
        console.gotoXY(WORD_COLUMN, LETTER_ROW);
        console.setTextColor(flashColour(flash));
        console.writeString(PRESENTS_WORD);
        chirp(console, boxPitch);
    }
    console.soundOff();
}

void titleWave(TextConsole& console) {
    showPresentsBox(console);

    // Settled and incoming both start white, so the first pass shows no change; light red enters
    // at column 46 on frame 16.
    WaveState wave{TITLE_LAST_COLUMN, 15, 15, 0};
    for (;;) {
        drawTitleFrame(console, wave);
        moveEdge(wave);
        ++wave.frameCount;
        if (wave.frameCount % CHIRP_COUNT_DIVISOR == 0) {
            // Passes the count itself: at 17 the chirp sounds on base 17 and leaves 46.
            chirp(console, wave.frameCount);
        }
        // The time-out is tested first: the frame that reaches it does not poll the keys.
        if (wave.frameCount > LAST_WAVE_COUNT) {
            break;
        }
        // Polled only: a key that ends the wave stays queued for the main show.
        if (console.keyPressed()) {
            break;
        }
    }

    fallingSweep(console, wave.frameCount);
    console.soundOff();
}
