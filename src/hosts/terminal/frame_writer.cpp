// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/terminal/frame_writer.h"

#include "console/cp437.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <tuple>

namespace {

constexpr std::string_view HIDE_CURSOR = "\x1b[?25l";
constexpr std::string_view SHOW_CURSOR = "\x1b[?25h";
// Back to the terminal's own colours, then the whole screen blank in them.
constexpr std::string_view CLEAR_SCREEN = "\x1b[0m\x1b[2J";

std::string csi(int count, char final) {
    std::string out = "\x1b[";
    if (count != 1) {
        out += std::to_string(count);
    }
    out += final;
    return out;
}

std::string absoluteMove(int column, int row) {
    std::string out = "\x1b[";
    if (row > 0 || column > 0) {
        out += std::to_string(row + 1);
    }
    if (column > 0) {
        out += ';' + std::to_string(column + 1);
    }
    out += 'H';
    return out;
}

std::string horizontalMove(int from, int to) {
    if (to > from) {
        return csi(to - from, 'C');
    }
    if (to == from) {
        return {};
    }
    std::string back = csi(from - to, 'D');
    std::string fromStart = "\r" + (to > 0 ? csi(to, 'C') : std::string());
    return fromStart.size() < back.size() ? fromStart : back;
}

std::string verticalMove(int from, int to) {
    if (to > from) {
        return csi(to - from, 'B');
    }
    return to < from ? csi(from - to, 'A') : std::string();
}

std::u32string widened(std::string_view ascii) {
    std::u32string wide(ascii.begin(), ascii.end());
    return wide;
}

std::u32string noticeLine(std::string_view prefix, TerminalSize size, std::string_view suffix,
                          char32_t times) {
    return widened(prefix) + widened(std::to_string(size.columns)) + U' ' + times + U' ' +
           widened(std::to_string(size.rows)) + widened(suffix);
}

} // namespace

void FrameWriter::invalidate() {
    shown_ = Shown::Unknown;
    pen_.reset();
    cursor_.reset();
    cursorVisible_.reset();
}

std::string FrameWriter::update(const ScreenState& frame, TerminalSize size) {
    if (size != size_) {
        invalidate();
        size_ = size;
    }
    if (size.columns < SCREEN_COLUMNS || size.rows < SCREEN_ROWS) {
        return shown_ == Shown::Notice ? std::string() : drawNotice();
    }

    std::string out;
    const bool redraw = shown_ != Shown::Console;
    if (redraw) {
        beginCells(out);
        out += CLEAR_SCREEN;
        pen_.reset();
        origin_ = {(size.columns - SCREEN_COLUMNS) / 2, (size.rows - SCREEN_ROWS) / 2};
        shown_ = Shown::Console;
    }
    for (int row = 1; row <= SCREEN_ROWS; ++row) {
        if (redraw) {
            writeCells(out, shownRow(frame.cells, row), row, ShownRow{});
        } else {
            writeRow(out, frame, row);
        }
    }
    cells_ = frame.cells;
    placeCursor(out, frame);
    if (!out.empty()) {
        out += SYNC_END;
    }
    return out;
}

std::string FrameWriter::drawNotice() {
    std::string out;
    beginCells(out);
    out += CLEAR_SCREEN;
    pen_.reset();
    const char32_t times = charset_.canShow(U'×') ? U'×' : U'x';
    const std::array<std::u32string, 2> lines = {
        noticeLine("This terminal is ", size_, ".", times),
        noticeLine("The intro needs ", {SCREEN_COLUMNS, SCREEN_ROWS}, " or more.", times),
    };
    const int lineCount = static_cast<int>(std::size(lines));
    const int top = std::max(0, (size_.rows - lineCount) / 2);
    for (int index = 0; index < lineCount && top + index < size_.rows; ++index) {
        const std::u32string& line = lines[static_cast<std::size_t>(index)];
        const int width = std::min(static_cast<int>(line.size()), size_.columns);
        out += absoluteMove((size_.columns - width) / 2, top + index);
        for (int at = 0; at < width; ++at) {
            charset_.append(out, line[static_cast<std::size_t>(at)]);
        }
    }
    cursor_.reset();
    out += SYNC_END;
    shown_ = Shown::Notice;
    return out;
}

void FrameWriter::beginUpdate(std::string& out) {
    if (out.empty()) {
        out += SYNC_BEGIN;
    }
}

// A visible cursor would be seen hopping over the cells on a terminal that does not hold
// the update back, so it is hidden while they are written.
void FrameWriter::beginCells(std::string& out) {
    beginUpdate(out);
    if (cursorVisible_ != false) {
        out += HIDE_CURSOR;
        cursorVisible_ = false;
    }
}

// With a shift that fits, the row is written both ways and the shorter goes out.
void FrameWriter::writeRow(std::string& out, const ScreenState& frame, int row) {
    const ShownRow shown = shownRow(cells_, row);
    const ShownRow wanted = shownRow(frame.cells, row);
    if (shown == wanted) {
        return;
    }
    beginCells(out);
    const std::optional<RowShift> shift =
        shiftCellsMax_ > 0 ? bestRowShift(shown, wanted, shiftCellsMax_) : std::nullopt;
    if (!shift) {
        writeCells(out, wanted, row, shown);
        return;
    }
    const auto before = std::pair{pen_, cursor_};
    std::string moved;
    writeShift(moved, *shift, row);
    writeCells(moved, wanted, row, shifted(shown, *shift));
    const auto afterMoved = std::pair{pen_, cursor_};
    std::tie(pen_, cursor_) = before;
    std::string plain;
    writeCells(plain, wanted, row, shown);
    if (moved.size() < plain.size()) {
        out += moved;
        std::tie(pen_, cursor_) = afterMoved;
    } else {
        out += plain;
    }
}

// Delete-character pulls the rest of the terminal's row left and insert-character pushes it
// right, both as far as the terminal's right edge. So the run is deleted from at one end and
// inserted into at the other, deleting first: what lies beyond the run's last cell, on the
// console or outside it, comes back where it was, and the blanks either made at the right
// edge go again. Where the run ends at the right edge there is nothing beyond it to bring
// back. Neither moves the cursor.
void FrameWriter::writeShift(std::string& out, const RowShift& shift, int row) {
    const int cells = std::abs(shift.cells);
    const int terminalRow = origin_.row + row - 1;
    const Position runStart{origin_.column + shift.first - 1, terminalRow};
    const Position runTail{origin_.column + shift.last - cells, terminalRow};
    const bool toRightEdge = origin_.column + shift.last == size_.columns;
    if (shift.cells > 0) {
        moveTo(out, runStart);
        out += csi(cells, 'P');
        if (!toRightEdge) {
            moveTo(out, runTail);
            out += csi(cells, '@');
        }
    } else {
        if (!toRightEdge) {
            moveTo(out, runTail);
            out += csi(cells, 'P');
        }
        moveTo(out, runStart);
        out += csi(cells, '@');
    }
}

void FrameWriter::writeCells(std::string& out, const ShownRow& wanted, int row,
                             const ShownRow& shown) {
    for (int column = 1; column <= SCREEN_COLUMNS; ++column) {
        const auto index = static_cast<std::size_t>(column - 1);
        if (shown[index] == wanted[index]) {
            continue;
        }
        const ShownCell cell = *wanted[index];
        const Position position{origin_.column + column - 1, origin_.row + row - 1};
        moveTo(out, position);
        out += penChange(pen_, cell.attribute, mode_);
        pen_ = cell.attribute;
        charset_.append(out, CP437_TO_UNICODE[cell.character]);
        // A character in the last column leaves the cursor waiting to wrap, where
        // terminals disagree on what a relative move does.
        if (position.column + 1 < size_.columns) {
            cursor_ = Position{position.column + 1, position.row};
        } else {
            cursor_.reset();
        }
    }
}

void FrameWriter::moveTo(std::string& out, Position target) {
    if (cursor_ == target) {
        return;
    }
    std::string move = absoluteMove(target.column, target.row);
    if (cursor_) {
        std::string relative =
            verticalMove(cursor_->row, target.row) + horizontalMove(cursor_->column, target.column);
        if (relative.size() < move.size()) {
            move = std::move(relative);
        }
    }
    out += move;
    cursor_ = target;
}

void FrameWriter::placeCursor(std::string& out, const ScreenState& frame) {
    if (frame.cursorHidden) {
        if (cursorVisible_ != false) {
            beginUpdate(out);
            out += HIDE_CURSOR;
            cursorVisible_ = false;
        }
        return;
    }
    const Position target{origin_.column + frame.cursorColumn - 1,
                          origin_.row + frame.cursorRow - 1};
    if (cursorVisible_ == true && cursor_ == target) {
        return;
    }
    beginUpdate(out);
    moveTo(out, target);
    if (cursorVisible_ != true) {
        out += SHOW_CURSOR;
        cursorVisible_ = true;
    }
}
