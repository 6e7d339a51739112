// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "hosts/terminal/color_sequences.h"
#include "hosts/terminal/terminal_charset.h"
#include "hosts/terminal/terminal_size.h"

#include <string>

// A viewer's terminal as its client described it, and how the show is sent to it.
struct ViewerTerminal {
    std::string type; // as the client named it ("xterm-256color", "ANSI"); may be empty
    TerminalSize size{80, 25};
    TerminalCharset charset; // UTF-8, or code page 437 for the BBS world's clients
    ColorMode colors = ColorMode::SixteenColors;
    int shiftCellsMax = 0; // how far a row may be moved by delete- and insert-character
};

// The terminal for a client that named this type: code page 437 and 16 colours for the
// BBS clients' types, otherwise UTF-8 with colours as the terminal front end chooses them;
// rows moved along where the type's family has delete- and insert-character.
ViewerTerminal viewerTerminalFor(const std::string& type, TerminalSize size);
