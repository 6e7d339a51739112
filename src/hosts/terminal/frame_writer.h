// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "console/screen_state.h"
#include "hosts/terminal/color_sequences.h"
#include "hosts/terminal/row_shift.h"
#include "hosts/terminal/terminal_charset.h"
#include "hosts/terminal/terminal_size.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// DEC private mode 2026: the terminal holds what follows back until the end mark and then
// shows it at once. Terminals without it ignore both marks.
inline constexpr std::string_view SYNC_BEGIN = "\x1b[?2026h";
inline constexpr std::string_view SYNC_END = "\x1b[?2026l";

// Turns the console's screens into what a terminal needs to show them. It keeps what the terminal
// shows and writes only cells that changed, moving the cursor only where the next changed
// cell is not the one the cursor stands on and naming a colour only where it changes.
// Where the terminal can delete and insert characters, a row whose cells moved along it (the
// scroller's) is moved there instead of written again.
// The console sits centred on a larger terminal; a smaller one gets a notice instead.
class FrameWriter {
public:
    // shiftCellsMax: how many cells at once the terminal deletes and inserts with CSI n P
    // and CSI n @; 0 where it has not both.
    explicit FrameWriter(ColorMode mode, TerminalCharset charset = {}, int shiftCellsMax = 0)
        : mode_(mode), charset_(std::move(charset)), shiftCellsMax_(shiftCellsMax) {}

    // The bytes that bring a terminal of this size from what it shows to the frame, in
    // one synchronized update; empty when there is nothing to change.
    std::string update(const ScreenState& frame, TerminalSize size);
    // The same appended to out, whose capacity a caller writing every screen keeps.
    void update(const ScreenState& frame, TerminalSize size, std::string& out);
    // What the terminal shows is not known any more (it was resized, or given back to the
    // shell for a while): the next update draws everything.
    void invalidate();

private:
    struct Position {
        int column; // 0-based on the terminal
        int row;

        friend bool operator==(const Position&, const Position&) = default;
    };
    enum class Shown { Unknown, Notice, Console };

    void drawNotice(std::string& out);
    void beginUpdate(std::string& out) const;
    void beginCells(std::string& out);
    void writeRow(std::string& out, const ScreenState& frame, int row);
    void writeShift(std::string& out, const RowShift& shift, int row);
    void writeCells(std::string& out, RowCells wanted, int row, const StaleCells& stale);
    void moveTo(std::string& out, Position target);
    void placeCursor(std::string& out, const ScreenState& frame);

    ColorMode mode_;
    TerminalCharset charset_;
    int shiftCellsMax_;
    Shown shown_ = Shown::Unknown;
    TerminalSize size_{};
    Position origin_{0, 0};
    ScreenMemory cells_{};
    std::optional<std::uint8_t> pen_; // empty: the terminal's own colours, or not known
    std::optional<Position> cursor_;  // empty: not known, or waiting to wrap
    std::optional<bool> cursorVisible_;
    std::size_t updateStart_ = 0; // where this update's bytes begin in the caller's string
    std::string plain_;           // a row written cell by cell, to weigh against moving it
};
