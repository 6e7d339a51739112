// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/text_console.h"

#include "console/attribute.h"
#include "console/program_exit.h"

#include <algorithm>
#include <cstring>

namespace {

// Keeps the text screen in memory and shows it through the host when the program waits or ends.
// Written characters go through putCharacter, which acts on a pending Ctrl-Break first, to
// storeCharacter, which moves the cursor and scrolls. scheduleMs_ is the shared clock: delays and
// key waits move it on, and tones and input requests carry it to the host. inputTakenMs_ remembers
// when input was last collected, so a run of characters at one schedule time asks the host at most
// once.
constexpr std::uint8_t BLANK = ' ';

} // namespace

// host_ must stay declared before screen_, whose initialiser already calls it.
TextConsole::TextConsole(ConsoleHost& host) : host_(host), screen_(host_.startupScreen()) {
    screen_.cursorHidden = false;
    const std::uint8_t underCursor = screen_.attributeAt(screen_.cursorColumn, screen_.cursorRow);
    screen_.textAttr = makeAttribute(foregroundOf(underCursor), backgroundOf(underCursor));
    takeInput();
}

void TextConsole::setCursorShape(CursorShape shape) {
    cursorShape_ = shape;
    screen_.cursorHidden = (shape.startLine & CURSOR_HIDDEN_BIT) != 0;
}

// A position off the screen is ignored and the cursor stays put.
void TextConsole::gotoXY(std::uint8_t column, std::uint8_t row) {
    if (column < 1 || column > SCREEN_COLUMNS || row < 1 || row > SCREEN_ROWS) {
        return;
    }
    screen_.cursorColumn = column;
    screen_.cursorRow = row;
}

// Colours above 15 blink, as on the PC.
void TextConsole::setTextColor(std::uint8_t color) {
    screen_.textAttr = makeAttribute(color, backgroundOf(screen_.textAttr), color > 15);
}

void TextConsole::setTextBackground(std::uint8_t color) {
    screen_.textAttr =
        makeAttribute(foregroundOf(screen_.textAttr), color, blinkOf(screen_.textAttr));
}

// Right-aligns the character: width 5 writes four blanks first, while 0, 1 or a negative width
// writes none.
void TextConsole::writeChar(std::uint8_t character, std::int16_t width) {
    for (int blank = 1; blank < width; ++blank) {
        putCharacter(BLANK);
    }
    putCharacter(character);
}

void TextConsole::writeString(std::string_view text) {
    for (const char character : text) {
        putCharacter(static_cast<std::uint8_t>(character));
    }
}

void TextConsole::writeLine(std::string_view text) {
    writeString(text);
    newLine();
}

// Rows from the cursor down move one lower, the bottom row is lost and the cursor stays. On row 25
// the move covers zero bytes and the row is just blanked.
void TextConsole::insertLine() {
    const std::size_t rowStart = cellOffset(1, screen_.cursorRow);
    const std::size_t lastRowStart = cellOffset(1, SCREEN_ROWS);
    std::memmove(screen_.cells.data() + rowStart + BYTES_PER_ROW, screen_.cells.data() + rowStart,
                 lastRowStart - rowStart);
    for (std::size_t offset = rowStart; offset < rowStart + BYTES_PER_ROW; offset += 2) {
        screen_.cells[offset] = BLANK;
        screen_.cells[offset + 1] = screen_.textAttr;
    }
}

void TextConsole::delayMs(std::uint16_t durationMs) {
    if (durationMs == 0) {
        return;
    }
    // Shown before the clock moves on, so that the viewer sees this screen during the wait.
    show();
    scheduleMs_ += durationMs;
    host_.waitUntil(scheduleMs_);
}

void TextConsole::soundOn(std::uint16_t pitchHz) {
    // The speaker's timer cannot divide its clock down to tones this low.
    if (pitchHz < 19) {
        // A tone already sounding goes on. A pitch of 0 ends here too, so silence takes soundOff.
        return;
    }
    host_.setTone(scheduleMs_, pitchHz);
}

void TextConsole::soundOff() {
    host_.setTone(scheduleMs_, 0);
}

bool TextConsole::keyPressed() {
    takeInput();
    return keyboard_.hasKey();
}

std::uint8_t TextConsole::readKey() {
    takeInput();
    while (!keyboard_.hasKey() && !keyboard_.breakPending()) {
        show();
        // The maximum keeps the schedule from ever running backwards.
        scheduleMs_ = std::max(scheduleMs_, host_.waitForInput(scheduleMs_, keyboard_));
        inputTakenMs_ = scheduleMs_;
    }
    // A break goes ahead of queued keys. actOnBreak throws, so takeKey is reached only with a byte
    // in the queue.
    if (keyboard_.breakPending()) {
        actOnBreak();
    }
    return keyboard_.takeKey();
}

void TextConsole::randomize() {
    const TimeOfDay time = host_.timeOfDay();
    // Runs from 0 at midnight to 8639999 at 23:59:59.99, which fits an int.
    const auto hundredthsOfDay =
        ((time.hours * 60 + time.minutes) * 60 + time.seconds) * 100 + time.hundredths;
    random_.seed(static_cast<std::uint32_t>(hundredthsOfDay));
}

std::uint16_t TextConsole::randomBelow(std::uint16_t n) {
    // For 0 the generator is not called, so its sequence does not advance.
    return n == 0 ? 0 : random_.below(n);
}

void TextConsole::haltProgram(int exitCode) {
    show();
    host_.endAt(scheduleMs_);
    throw ProgramExit{exitCode};
}

void TextConsole::takeInput() {
    host_.collectInput(scheduleMs_, keyboard_);
    inputTakenMs_ = scheduleMs_;
}

// Ctrl-Break is acted on when the program next writes a character; the keys are taken in
// only then (or when the program asks for one), so that a host need not wait through the
// delays between.
void TextConsole::putCharacter(std::uint8_t character) {
    if (inputTakenMs_ != scheduleMs_) {
        takeInput();
    }
    if (keyboard_.breakPending()) {
        actOnBreak();
    }
    storeCharacter(character);
}

void TextConsole::storeCharacter(std::uint8_t character) {
    const std::size_t offset = cellOffset(screen_.cursorColumn, screen_.cursorRow);
    screen_.cells[offset] = character;
    screen_.cells[offset + 1] = screen_.textAttr;
    // The wrap comes at once, not with the next character: writing at column 80 of row 25 scrolls
    // the screen.
    if (++screen_.cursorColumn > SCREEN_COLUMNS) {
        newLine();
    }
}

void TextConsole::newLine() {
    screen_.cursorColumn = 1;
    if (screen_.cursorRow == SCREEN_ROWS) {
        scrollUp();
    } else {
        ++screen_.cursorRow;
    }
}

void TextConsole::scrollUp() {
    std::memmove(screen_.cells.data(), screen_.cells.data() + BYTES_PER_ROW,
                 SCREEN_BYTES - BYTES_PER_ROW);
    for (std::size_t offset = cellOffset(1, SCREEN_ROWS); offset < SCREEN_BYTES; offset += 2) {
        screen_.cells[offset] = BLANK;
        screen_.cells[offset + 1] = screen_.textAttr;
    }
}

// Uses storeCharacter, which does not look at input again. haltProgram throws, so the interrupted
// write or read never resumes.
void TextConsole::actOnBreak() {
    keyboard_.clearBreak();
    storeCharacter('^');
    storeCharacter('C');
    newLine();
    haltProgram(EXIT_CTRL_BREAK);
}

void TextConsole::show() {
    host_.show(screen_);
}
