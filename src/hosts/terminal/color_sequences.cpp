// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/terminal/color_sequences.h"

#include "console/attribute.h"
#include "console/vga_palette.h"

#include <string_view>

namespace {

// Turns VGA attributes into SGR sequences by comparing the attribute the terminal draws with now
// to the wanted one and joining the parameters that differ with semicolons. penChange hands
// AnsiSysColors to a routine of its own, and for the other modes takes its colour parameters from
// helpers that choose their form by mode. Nothing is remembered between calls, so the caller has
// to pass the attribute last sent, or none when it is not known.
constexpr int BRIGHT_COLORS = 8;
constexpr int SGR_BOLD = 1;
constexpr int SGR_BLINK = 5;
constexpr int SGR_NO_BLINK = 25;

void appendParameter(std::string& out, std::string_view parameter) {
    if (!out.empty()) {
        out += ';';
    }
    out += parameter;
}

// The bright half folds onto the base colours, so 4 and 12 both give 31; callers add the
// brightness in their own way.
int ansiForeground(int color) {
    return 30 + VGA_TO_ANSI[static_cast<std::size_t>(color % BRIGHT_COLORS)];
}

std::string rgbParameter(int selector, const RgbColor& color) {
    return std::to_string(selector) + ";2;" + std::to_string(color.red) + ';' +
           std::to_string(color.green) + ';' + std::to_string(color.blue);
}

std::string paletteParameter(int selector, int color) {
    return std::to_string(selector) + ";5;" +
           std::to_string(VGA_TO_256[static_cast<std::size_t>(color)]);
}

std::string foregroundParameter(int color, ColorMode mode) {
    if (mode == ColorMode::TrueColor) {
        return rgbParameter(38, VGA_PALETTE[static_cast<std::size_t>(color)]);
    }
    if (mode == ColorMode::Palette256) {
        return paletteParameter(38, color);
    }
    // The bright half is the aixterm range 90-97, not bold, which some terminals draw
    // in a heavier font.
    return std::to_string(ansiForeground(color) + (color >= BRIGHT_COLORS ? 60 : 0));
}

std::string backgroundParameter(int color, ColorMode mode) {
    if (mode == ColorMode::TrueColor) {
        return rgbParameter(48, VGA_PALETTE[static_cast<std::size_t>(color)]);
    }
    if (mode == ColorMode::Palette256) {
        return paletteParameter(48, color);
    }
    // Unlike the foreground, the index is not reduced here: it must be 0 to 7, as VGA_TO_ANSI has
    // eight entries.
    return std::to_string(40 + VGA_TO_ANSI[static_cast<std::size_t>(color)]);
}

std::string ansiSysPenChange(std::optional<std::uint8_t> from, std::uint8_t to) {
    const int foreground = foregroundOf(to);
    const bool bright = foreground >= BRIGHT_COLORS;
    if (from &&
        ((foregroundOf(*from) >= BRIGHT_COLORS && !bright) || (blinkOf(*from) && !blinkOf(to)))) {
        // The reset wipes the colours as well, so forgetting `from` makes each test below name its
        // part again: from 0x0C to 0x04 gives 0;31;40.
        from.reset();
    }
    std::string parameters;
    if (!from) {
        appendParameter(parameters, "0");
    }
    if (bright && (!from || foregroundOf(*from) < BRIGHT_COLORS)) {
        appendParameter(parameters, std::to_string(SGR_BOLD));
    }
    // Bold carries the brightness, so only the base colour is compared: from 0x04 to 0x0C sends
    // bold alone.
    if (!from || foregroundOf(*from) % BRIGHT_COLORS != foreground % BRIGHT_COLORS) {
        appendParameter(parameters, std::to_string(ansiForeground(foreground)));
    }
    if (!from || backgroundOf(*from) != backgroundOf(to)) {
        appendParameter(parameters,
                        backgroundParameter(backgroundOf(to), ColorMode::SixteenColors));
    }
    if (blinkOf(to) && (!from || !blinkOf(*from))) {
        appendParameter(parameters, std::to_string(SGR_BLINK));
    }
    // No parameters must mean no sequence at all, since ESC [ m by itself is a reset.
    return parameters.empty() ? std::string() : "\x1b[" + parameters + "m";
}

} // namespace

ColorMode colorModeFor(const char* colorterm, const char* term) {
    // A string_view cannot be built from a null pointer, so an unset variable is read as empty.
    const std::string_view colors = colorterm == nullptr ? "" : colorterm;
    if (colors == "truecolor" || colors == "24bit") {
        return ColorMode::TrueColor;
    }
    const std::string_view terminal = term == nullptr ? "" : term;
    return terminal.find("256color") != std::string_view::npos ? ColorMode::Palette256
                                                               : ColorMode::SixteenColors;
}

std::string penChange(std::optional<std::uint8_t> from, std::uint8_t to, ColorMode mode) {
    if (mode == ColorMode::AnsiSysColors) {
        return ansiSysPenChange(from, to);
    }
    std::string parameters;
    if (!from) {
        appendParameter(parameters, "0");
    }
    if (!from || foregroundOf(*from) != foregroundOf(to)) {
        appendParameter(parameters, foregroundParameter(foregroundOf(to), mode));
    }
    if (!from || backgroundOf(*from) != backgroundOf(to)) {
        appendParameter(parameters, backgroundParameter(backgroundOf(to), mode));
    }
    // A reset has already turned blink off, so without `from` it is named only when wanted;
    // otherwise 25 ends it and leaves the colours alone.
    if (from ? blinkOf(*from) != blinkOf(to) : blinkOf(to)) {
        appendParameter(parameters, std::to_string(blinkOf(to) ? SGR_BLINK : SGR_NO_BLINK));
    }
    return parameters.empty() ? std::string() : "\x1b[" + parameters + "m";
}
