// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/attribute.h"
#include "hosts/terminal/color_sequences.h"

#include <gtest/gtest.h>

namespace {

// colorModeFor takes both variables as arguments, so the cases leave the process's environment
// alone, and a null pointer stands for an unset one. The cases fix the order of choice:
// "truecolor" or "24bit" in COLORTERM wins even over a TERM naming 256 colours; another value,
// such as "yes", leaves the choice to TERM. There "256color" counts with text after it too, as in
// "screen-256color-bce", while "xterm-88color" falls back to sixteen colours.
TEST(ColorSequences, ModeFromTheEnvironment) {
    const struct {
        const char* colorterm;
        const char* term;
        ColorMode expected;
    } cases[] = {
        {"truecolor", "xterm", ColorMode::TrueColor},
        {"24bit", nullptr, ColorMode::TrueColor},
        {"truecolor", "xterm-256color", ColorMode::TrueColor},
        {nullptr, "xterm-256color", ColorMode::Palette256},
        {"", "tmux-256color", ColorMode::Palette256},
        {"yes", "screen-256color-bce", ColorMode::Palette256},
        {nullptr, "xterm", ColorMode::SixteenColors},
        {nullptr, "xterm-88color", ColorMode::SixteenColors},
        {nullptr, "linux", ColorMode::SixteenColors},
        {nullptr, nullptr, ColorMode::SixteenColors},
        {"", "", ColorMode::SixteenColors},
    };
    // An unset variable is printed as (unset) on failure, which tells it from an empty one.
    for (const auto& c : cases) {
        EXPECT_EQ(colorModeFor(c.colorterm, c.term), c.expected)
            << (c.colorterm ? c.colorterm : "(unset)") << ", " << (c.term ? c.term : "(unset)");
    }
}

// xterm's palette from 16 on: the cube's levels 0, 95, 135, 175, 215, 255, then the greys.
TEST(ColorSequences, Palette256Colors) {
    // A cube entry is 16 + 36 * red + 6 * green + blue, with levels numbered 0 to 5. So 130 - 16 =
    // 114 = 3 * 36 + 1 * 6 + 0, which is levels 175, 95 and 0.
    EXPECT_EQ(palette256Color(16), (RgbColor{0, 0, 0}));
    EXPECT_EQ(palette256Color(17), (RgbColor{0, 0, 95}));
    EXPECT_EQ(palette256Color(130), (RgbColor{175, 95, 0}));
    EXPECT_EQ(palette256Color(231), (RgbColor{255, 255, 255}));
    // The ramp goes up by ten from 8, and its last entry is 8 + 10 * 23 = 238. Both ends are
    // checked, as is the cube's last entry, 231, just before it.
    EXPECT_EQ(palette256Color(232), (RgbColor{8, 8, 8}));
    EXPECT_EQ(palette256Color(255), (RgbColor{238, 238, 238}));
}

// The nearest entries, worked out by hand: light grey 170 is nearer the ramp's 168 (248)
// than the cube's 175 (145), dark grey 85 the ramp's 88 (240); brown is 175, 95, 0.
TEST(ColorSequences, VgaColorsInThe256ColorPalette) {
    // Indexed by VGA colour. Blue, 0, 0, 170, is nearest to the cube's 0, 0, 175, so it becomes 16
    // + 3 = 19.
    const std::array<int, 16> expected = {16,  19, 34, 37, 124, 127, 130, 248,
                                          240, 63, 83, 87, 203, 207, 227, 231};
    EXPECT_EQ(VGA_TO_256, expected);
    // With no earlier attribute the pen is unknown, so the sequence starts with a reset (0) and
    // names both colours. The next check knows the pen and goes without the reset.
    EXPECT_EQ(penChange(std::nullopt, makeAttribute(7, 1), ColorMode::Palette256),
              "\x1b[0;38;5;248;48;5;19m");
    EXPECT_EQ(penChange(makeAttribute(7, 1), makeAttribute(14, 6), ColorMode::Palette256),
              "\x1b[38;5;227;48;5;130m");
}

// Each VGA colour by its ANSI name: blue is ANSI 4, brown is yellow (3), the bright half
// is 90-97.
TEST(ColorSequences, SixteenColorsInVgaToAnsiOrder) {
    // Both tables are indexed by VGA colour. The background has eight entries, so the loop masks
    // the colour with 7: colour 9 is written as 94 on 44.
    const int foreground[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
    const int background[8] = {40, 44, 42, 46, 41, 45, 43, 47};
    for (int color = 0; color < 16; ++color) {
        EXPECT_EQ(
            penChange(std::nullopt, makeAttribute(color, color & 7), ColorMode::SixteenColors),
            "\x1b[0;" + std::to_string(foreground[color]) + ';' +
                std::to_string(background[color & 7]) + 'm')
            << color;
    }
}

TEST(ColorSequences, ChangesNameOnlyWhatDiffers) {
    const auto attr = [](int fg, int bg, bool blink = false) {
        return makeAttribute(fg, bg, blink);
    };
    const ColorMode TRUE_COLOR = ColorMode::TrueColor;
    const ColorMode SIXTEEN = ColorMode::SixteenColors;
    // Bold for bright; bold or blink turned off only by a reset that names the rest again.
    const ColorMode ANSI_SYS = ColorMode::AnsiSysColors;
    // An empty `from` is an unknown pen: the expected text then resets and names everything.
    // SixteenColors can end blinking by itself with 25. AnsiSysColors going from 9 to 1 loses bold
    // by a reset, which also drops the background, hence "0;34;40"; going from 9 to 12 both are
    // bright, so bold stays and 31 is enough.
    const struct {
        std::optional<std::uint8_t> from;
        std::uint8_t to;
        ColorMode mode;
        std::string expected;
    } cases[] = {
        {attr(1, 7), attr(1, 7), SIXTEEN, ""},
        {attr(1, 7), attr(1, 7), TRUE_COLOR, ""},
        {attr(7, 0), attr(14, 0), SIXTEEN, "\x1b[93m"},
        {attr(7, 0), attr(7, 6), SIXTEEN, "\x1b[43m"},
        {attr(7, 0), attr(7, 0, true), SIXTEEN, "\x1b[5m"},
        {attr(7, 0, true), attr(7, 0), SIXTEEN, "\x1b[25m"},
        {attr(7, 0), attr(12, 1), SIXTEEN, "\x1b[91;44m"},
        {attr(7, 0), attr(12, 0), TRUE_COLOR, "\x1b[38;2;255;85;85m"},
        {attr(7, 0), attr(7, 6), TRUE_COLOR, "\x1b[48;2;170;85;0m"},
        {std::nullopt, attr(1, 7), TRUE_COLOR, "\x1b[0;38;2;0;0;170;48;2;170;170;170m"},
        {std::nullopt, attr(15, 4, true), SIXTEEN, "\x1b[0;97;41;5m"},
        {std::nullopt, attr(0, 0), TRUE_COLOR, "\x1b[0;38;2;0;0;0;48;2;0;0;0m"},
        {std::nullopt, attr(15, 4, true), ANSI_SYS, "\x1b[0;1;37;41;5m"},
        {std::nullopt, attr(1, 7), ANSI_SYS, "\x1b[0;34;47m"},
        {attr(1, 7), attr(1, 7), ANSI_SYS, ""},
        {attr(7, 0), attr(14, 0), ANSI_SYS, "\x1b[1;33m"},
        {attr(9, 0), attr(12, 0), ANSI_SYS, "\x1b[31m"},
        {attr(9, 0), attr(1, 0), ANSI_SYS, "\x1b[0;34;40m"},
        {attr(7, 0), attr(7, 6), ANSI_SYS, "\x1b[43m"},
        {attr(7, 0), attr(7, 0, true), ANSI_SYS, "\x1b[5m"},
        {attr(15, 0, true), attr(15, 0), ANSI_SYS, "\x1b[0;1;37;40m"},
    };
    for (const auto& c : cases) {
        // The attributes are cast to int because a std::uint8_t would be printed as a character;
        // -1 stands for the unknown pen.
        EXPECT_EQ(penChange(c.from, c.to, c.mode), c.expected)
            << (c.from ? int(*c.from) : -1) << " -> " << int(c.to);
    }
}

} // namespace
