// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "console/console_host.h"
#include "console/keyboard_queue.h"
#include "console/random_numbers.h"
#include "console/screen_memory.h"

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
    void setCursorShape(CursorShape shape) { cursorShape_ = shape; }

    ScreenMemory& screenMemory() { return memory_; }
    const ScreenMemory& screenMemory() const { return memory_; }
    std::uint8_t textAttr() const { return textAttr_; }
    int cursorColumn() const { return cursorColumn_; }
    int cursorRow() const { return cursorRow_; }
    bool cursorHidden() const { return (cursorShape_.startLine & CURSOR_HIDDEN_BIT) != 0; }
    std::int64_t scheduleMs() const { return scheduleMs_; }

private:
    void putCharacter(std::uint8_t character);
    void storeCharacter(std::uint8_t character);
    void newLine();
    void scrollUp();
    void actOnBreak();
    void show();

    ConsoleHost& host_;
    ScreenMemory memory_{};
    int cursorColumn_ = 1;
    int cursorRow_ = 1;
    std::uint8_t textAttr_ = 0;
    // The colour text mode's usual cursor, the last two scan lines of the CGA-sized cell.
    CursorShape cursorShape_{6, 7};
    KeyboardQueue keyboard_;
    RandomNumbers random_;
    std::int64_t scheduleMs_ = 0;
};
