// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;

struct ShownColor {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;

    friend bool operator==(const ShownColor&, const ShownColor&) = default;
};

// The emulator's own background, which no VGA colour has: cells the program never drew,
// or cleared in the terminal's own colours, show it.
inline constexpr ShownColor TERMINAL_BACKGROUND{0x12, 0x34, 0x56};

// A terminal emulator (libvterm) to feed a program's output to and read back what a
// viewer would see. Positions are 0-based, column first. The 16 ANSI colours are set to
// the VGA's values in the ANSI order, so that a cell's colour reads the same whichever
// way it was named.
class EmulatedTerminal {
public:
    EmulatedTerminal(int columns, int rows);
    ~EmulatedTerminal();
    EmulatedTerminal(const EmulatedTerminal&) = delete;
    EmulatedTerminal& operator=(const EmulatedTerminal&) = delete;

    void feed(std::string_view bytes);
    void resize(int columns, int rows);

    char32_t characterAt(int column, int row) const;
    // The characters of a row from a column on, in UTF-8.
    std::string text(int column, int row, int count) const;
    ShownColor foregroundAt(int column, int row) const;
    ShownColor backgroundAt(int column, int row) const;
    bool blinkAt(int column, int row) const;
    // What the emulator paints an entry of its 256-colour palette in.
    ShownColor paletteColor(int index) const;
    int cursorColumn() const;
    int cursorRow() const;
    bool cursorVisible() const { return cursorVisible_; }
    bool alternateScreen() const { return alternateScreen_; }

    // For the emulator's callback.
    static int setPropertyFor(int property, bool value, void* self);

private:
    VTerm* terminal_;
    VTermScreen* screen_;
    bool cursorVisible_ = true;
    bool alternateScreen_ = false;
};
