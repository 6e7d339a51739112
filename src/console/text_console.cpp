// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/text_console.h"

#include "console/program_exit.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint8_t BLANK = ' ';

} // namespace

TextConsole::TextConsole(ConsoleHost& host) : host_(host) {
    const StartupScreen startup = host_.startupScreen();
    memory_ = startup.memory;
    cursorColumn_ = startup.cursorColumn;
    cursorRow_ = startup.cursorRow;
    textAttr_ = memory_[cellOffset(cursorColumn_, cursorRow_) + 1] & 0x7F;
    host_.collectInput(scheduleMs_, keyboard_);
}

void TextConsole::gotoXY(std::uint8_t column, std::uint8_t row) {
    if (column < 1 || column > SCREEN_COLUMNS || row < 1 || row > SCREEN_ROWS) {
        return;
    }
    cursorColumn_ = column;
    cursorRow_ = row;
}

void TextConsole::setTextColor(std::uint8_t color) {
    textAttr_ =
        static_cast<std::uint8_t>((textAttr_ & 0x70) | (color & 0x0F) | (color > 15 ? 0x80 : 0));
}

void TextConsole::setTextBackground(std::uint8_t color) {
    textAttr_ = static_cast<std::uint8_t>((textAttr_ & 0x8F) | ((color & 0x07) << 4));
}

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

void TextConsole::insertLine() {
    const std::size_t rowStart = cellOffset(1, cursorRow_);
    const std::size_t lastRowStart = cellOffset(1, SCREEN_ROWS);
    std::memmove(memory_.data() + rowStart + BYTES_PER_ROW, memory_.data() + rowStart,
                 lastRowStart - rowStart);
    for (std::size_t offset = rowStart; offset < rowStart + BYTES_PER_ROW; offset += 2) {
        memory_[offset] = BLANK;
        memory_[offset + 1] = textAttr_;
    }
}

void TextConsole::delayMs(std::uint16_t durationMs) {
    if (durationMs == 0) {
        return;
    }
    show();
    scheduleMs_ += durationMs;
    host_.waitUntil(scheduleMs_);
    host_.collectInput(scheduleMs_, keyboard_);
}

void TextConsole::soundOn(std::uint16_t pitchHz) {
    // The speaker's timer cannot divide its clock down to tones this low.
    if (pitchHz < 19) {
        return;
    }
    host_.setTone(scheduleMs_, pitchHz);
}

void TextConsole::soundOff() {
    host_.setTone(scheduleMs_, 0);
}

bool TextConsole::keyPressed() {
    host_.collectInput(scheduleMs_, keyboard_);
    return keyboard_.hasKey();
}

std::uint8_t TextConsole::readKey() {
    host_.collectInput(scheduleMs_, keyboard_);
    while (!keyboard_.hasKey() && !keyboard_.breakPending()) {
        show();
        scheduleMs_ = std::max(scheduleMs_, host_.waitForInput(scheduleMs_, keyboard_));
    }
    if (keyboard_.breakPending()) {
        actOnBreak();
    }
    return keyboard_.takeKey();
}

void TextConsole::randomize() {
    const TimeOfDay time = host_.timeOfDay();
    const auto hundredthsOfDay =
        ((time.hours * 60 + time.minutes) * 60 + time.seconds) * 100 + time.hundredths;
    random_.seed(static_cast<std::uint32_t>(hundredthsOfDay));
}

std::uint16_t TextConsole::randomBelow(std::uint16_t n) {
    return n == 0 ? 0 : random_.below(n);
}

void TextConsole::haltProgram(int exitCode) {
    show();
    throw ProgramExit{exitCode};
}

void TextConsole::putCharacter(std::uint8_t character) {
    if (keyboard_.breakPending()) {
        actOnBreak();
    }
    storeCharacter(character);
}

void TextConsole::storeCharacter(std::uint8_t character) {
    const std::size_t offset = cellOffset(cursorColumn_, cursorRow_);
    memory_[offset] = character;
    memory_[offset + 1] = textAttr_;
    if (++cursorColumn_ > SCREEN_COLUMNS) {
        newLine();
    }
}

void TextConsole::newLine() {
    cursorColumn_ = 1;
    if (cursorRow_ == SCREEN_ROWS) {
        scrollUp();
    } else {
        ++cursorRow_;
    }
}

void TextConsole::scrollUp() {
    std::memmove(memory_.data(), memory_.data() + BYTES_PER_ROW, SCREEN_BYTES - BYTES_PER_ROW);
    for (std::size_t offset = cellOffset(1, SCREEN_ROWS); offset < SCREEN_BYTES; offset += 2) {
        memory_[offset] = BLANK;
        memory_[offset + 1] = textAttr_;
    }
}

void TextConsole::actOnBreak() {
    keyboard_.clearBreak();
    storeCharacter('^');
    storeCharacter('C');
    newLine();
    haltProgram(255);
}

void TextConsole::show() {
    host_.show(ScreenView{memory_, cursorColumn_, cursorRow_, cursorHidden(), textAttr_});
}
