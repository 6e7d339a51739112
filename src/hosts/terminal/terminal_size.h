// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// A terminal's size in cells, zero until set, compared by value.
struct TerminalSize {
    int columns = 0;
    int rows = 0;

    friend bool operator==(const TerminalSize&, const TerminalSize&) = default;
};
