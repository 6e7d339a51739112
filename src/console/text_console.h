// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "console/console_host.h"
#include "console/keyboard_queue.h"
#include "console/random_numbers.h"
#include "console/screen_memory.h"
#include "console/screen_state.h"

#include <cstdint>
#include <string_view>

// The cursor's shape as the video services report and take it: its start and end scan
// lines. The cursor is invisible while bit 5 of the start line is set.
struct CursorShape {
    std::uint8_t startLine;
    std::uint8_t endLine;
};
inline constexpr std::uint8_t CURSOR_HIDDEN_BIT = 0x20;

// The 80 x 25 colour text console the intro runs on: screen, cursor, TextAttr, keyboard,
// speaker, delays, random numbers and program exit, over a host that shows and sounds it.
class TextConsole {
public:
    explicit TextConsole(ConsoleHost& host);

    void gotoXY(std::uint8_t column, std::uint8_t row);
    void setTextColor(std::uint8_t color);
    void setTextBackground(std::uint8_t color);
    void writeChar(std::uint8_t character, std::int16_t width = 0);
    void writeString(std::string_view text);
    void writeLine(std::string_view text);
    void insertLine();

    void delayMs(std::uint16_t durationMs);
    void soundOn(std::uint16_t pitchHz);
    void soundOff();

    bool keyPressed();
    std::uint8_t readKey();

    void randomize();
    std::uint16_t randomBelow(std::uint16_t n);

    [[noreturn]] void haltProgram(int exitCode);

    // Video services for the cursor's shape.
    CursorShape readCursorShape() const { return cursorShape_; }
    void setCursorShape(CursorShape shape);

    ScreenMemory& screenMemory() { return screen_.cells; }
    const ScreenMemory& screenMemory() const { return screen_.cells; }
    const ScreenState& screen() const { return screen_; }
    std::uint8_t textAttr() const { return screen_.textAttr; }
    int cursorColumn() const { return screen_.cursorColumn; }
    int cursorRow() const { return screen_.cursorRow; }
    bool cursorHidden() const { return screen_.cursorHidden; }
    std::int64_t scheduleMs() const { return scheduleMs_; }

private:
    void takeInput();
    void putCharacter(std::uint8_t character);
    void storeCharacter(std::uint8_t character);
    void newLine();
    void scrollUp();
    void actOnBreak();
    void show();

    ConsoleHost& host_;
    ScreenState screen_; // its cursorHidden follows cursorShape_
    // The colour text mode's usual cursor, the last two scan lines of the CGA-sized cell.
    CursorShape cursorShape_{6, 7};
    KeyboardQueue keyboard_;
    RandomNumbers random_;
    std::int64_t scheduleMs_ = 0;
    std::int64_t inputTakenMs_ = 0; // the schedule time at which input was last taken in
};
