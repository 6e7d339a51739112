// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/viewer/viewer_terminal.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace {

// What the BBS world's clients answer to the terminal type's question: SyncTERM says
// "syncterm" (or the name of its emulation, CTerm), mTelnet, qodem, Mystic's and
// NetRunner "ansi" or "ansi-bbs", qodem in its Avatar mode "avatar", which it draws over
// ANSI; ANSI.SYS and the PC console's entries name the same terminal. All of them draw code
// page 437 and take the 16 colours as ANSI.SYS did.
constexpr std::array<std::string_view, 8> CODE_PAGE_437_TYPES = {
    "ansi", "ansi-bbs", "ansi.sys", "pcansi", "pc-ansi", "syncterm", "cterm", "avatar",
};

// Terminals known to take 24-bit colour whose type says nothing of it, as xterm-256color
// names 256 colours; a "-direct" type (xterm-direct) says it.
constexpr std::array<std::string_view, 6> TRUE_COLOR_TYPES = {
    "xterm-kitty", "alacritty", "foot", "wezterm", "xterm-ghostty", "contour",
};

// The families whose terminal database entries give delete- and insert-character with a
// count (dch, ich), as the terminal front end reads them there for its own terminal.
constexpr std::array<std::string_view, 5> SHIFTING_FAMILIES = {
    "xterm", "screen", "tmux", "rxvt", "linux",
};
constexpr int SHIFT_CELLS_MAX = 4;

std::string lowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool contains(const auto& table, std::string_view type) {
    return std::find(table.begin(), table.end(), type) != table.end();
}

bool ofAShiftingFamily(std::string_view type) {
    return contains(TRUE_COLOR_TYPES, type) ||
           std::any_of(SHIFTING_FAMILIES.begin(), SHIFTING_FAMILIES.end(),
                       [type](std::string_view family) {
                           return type == family ||
                                  (type.starts_with(family) && type[family.size()] == '-');
                       });
}

} // namespace

ViewerTerminal viewerTerminalFor(const std::string& type, TerminalSize size) {
    ViewerTerminal terminal{type, size, TerminalCharset(), ColorMode::SixteenColors};
    const std::string name = lowered(type);
    if (contains(CODE_PAGE_437_TYPES, name)) {
        terminal.charset = TerminalCharset::codePage437();
        terminal.colors = ColorMode::AnsiSysColors;
    } else if (name.ends_with("-direct") || contains(TRUE_COLOR_TYPES, name)) {
        terminal.colors = ColorMode::TrueColor;
    } else {
        // The type is the viewer's to name: it is matched by name alone, and no terminal
        // database file it could name is read.
        terminal.colors = colorModeFor(nullptr, name.c_str());
    }
    if (ofAShiftingFamily(name)) {
        terminal.shiftCellsMax = SHIFT_CELLS_MAX;
    }
    return terminal;
}
