// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/terminal/frame_writer.h"

#include "console/cp437.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <tuple>

namespace {

constexpr std::string_view HIDE_CURSOR = "\x1b[?25l";
constexpr std::string_view SHOW_CURSOR = "\x1b[?25h";
// Back to the terminal's own colours, then the whole screen blank in them.
constexpr std::string_view CLEAR_SCREEN = "\x1b[0m\x1b[2J";

int digits(int number) {
    int count = 1;
    for (; number >= 10; number /= 10) {
        ++count;
    }
    return count;
}

void appendNumber(std::string& out, int number) {
    std::array<char, std::numeric_limits<int>::digits10 + 1> text{};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), number);
    out.append(text.data(), result.ptr);
}

// ESC [ n final, where a count of 1 goes without its number.
int csiLength(int count) {
    return 3 + (count != 1 ? digits(count) : 0);
}

void appendCsi(std::string& out, int count, char final) {
    out += "\x1b[";
    if (count != 1) {
        appendNumber(out, count);
    }
    out += final;
}

int absoluteMoveLength(int column, int row) {
    return 3 + (row > 0 || column > 0 ? digits(row + 1) : 0) +
           (column > 0 ? 1 + digits(column + 1) : 0);
}

void appendAbsoluteMove(std::string& out, int column, int row) {
    out += "\x1b[";
    if (row > 0 || column > 0) {
        appendNumber(out, row + 1);
    }
    if (column > 0) {
        out += ';';
        appendNumber(out, column + 1);
    }
    out += 'H';
}

// Back to the left by a carriage return, and on from the row's start, where that is
// shorter than the move back.
bool backFromStart(int from, int to) {
    return 1 + (to > 0 ? csiLength(to) : 0) < csiLength(from - to);
}

int horizontalMoveLength(int from, int to) {
    if (to > from) {
        return csiLength(to - from);
    }
    if (to == from) {
        return 0;
    }
    return backFromStart(from, to) ? 1 + (to > 0 ? csiLength(to) : 0) : csiLength(from - to);
}

void appendHorizontalMove(std::string& out, int from, int to) {
    if (to > from) {
        appendCsi(out, to - from, 'C');
    } else if (to < from && backFromStart(from, to)) {
        out += '\r';
        if (to > 0) {
            appendCsi(out, to, 'C');
        }
    } else if (to < from) {
        appendCsi(out, from - to, 'D');
    }
}

int verticalMoveLength(int from, int to) {
    return to == from ? 0 : csiLength(std::abs(to - from));
}

void appendVerticalMove(std::string& out, int from, int to) {
    if (to != from) {
        appendCsi(out, std::abs(to - from), to > from ? 'B' : 'A');
    }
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
    std::string out;
    update(frame, size, out);
    return out;
}

void FrameWriter::update(const ScreenState& frame, TerminalSize size, std::string& out) {
    updateStart_ = out.size();
    if (size != size_) {
        invalidate();
        size_ = size;
    }
    if (size.columns < SCREEN_COLUMNS || size.rows < SCREEN_ROWS) {
        if (shown_ != Shown::Notice) {
            drawNotice(out);
        }
        return;
    }

    const bool redraw = shown_ != Shown::Console;
    if (redraw) {
        beginCells(out);
        out += CLEAR_SCREEN;
        pen_.reset();
        origin_ = {(size.columns - SCREEN_COLUMNS) / 2, (size.rows - SCREEN_ROWS) / 2};
        shown_ = Shown::Console;
    }
    // Most screens the show gives change no cell, so one comparison of the whole screen
    // passes them.
    if (redraw || frame.cells != cells_) {
        for (int row = 1; row <= SCREEN_ROWS; ++row) {
            if (redraw) {
                StaleCells everyCell;
                everyCell.fill(true);
                writeCells(out, rowCells(frame.cells, row), row, everyCell);
            } else {
                writeRow(out, frame, row);
            }
        }
        cells_ = frame.cells;
    }
    placeCursor(out, frame);
    if (out.size() != updateStart_) {
        out += SYNC_END;
    }
}

void FrameWriter::drawNotice(std::string& out) {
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
        appendAbsoluteMove(out, (size_.columns - width) / 2, top + index);
        for (int at = 0; at < width; ++at) {
            charset_.append(out, line[static_cast<std::size_t>(at)]);
        }
    }
    cursor_.reset();
    out += SYNC_END;
    shown_ = Shown::Notice;
}

void FrameWriter::beginUpdate(std::string& out) const {
    if (out.size() == updateStart_) {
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

// With a shift that fits, the row is written both ways and the shorter goes out. Each
// stale cell costs at least its character, so a moved row shorter than their count needs
// no weighing.
void FrameWriter::writeRow(std::string& out, const ScreenState& frame, int row) {
    const RowCells shown = rowCells(cells_, row);
    const RowCells wanted = rowCells(frame.cells, row);
    if (std::equal(shown.begin(), shown.end(), wanted.begin())) {
        return;
    }
    beginCells(out);
    const StaleCells stale = staleCells(shown, wanted, std::nullopt);
    const std::optional<RowShift> shift =
        shiftCellsMax_ > 0 ? bestRowShift(shown, wanted, shiftCellsMax_) : std::nullopt;
    if (!shift) {
        writeCells(out, wanted, row, stale);
        return;
    }
    const auto before = std::pair{pen_, cursor_};
    const std::size_t movedStart = out.size();
    writeShift(out, *shift, row);
    writeCells(out, wanted, row, staleCells(shown, wanted, shift));
    const std::size_t movedBytes = out.size() - movedStart;
    if (movedBytes < static_cast<std::size_t>(std::count(stale.begin(), stale.end(), true))) {
        return;
    }
    const auto afterMoved = std::pair{pen_, cursor_};
    std::tie(pen_, cursor_) = before;
    plain_.clear();
    writeCells(plain_, wanted, row, stale);
    if (plain_.size() <= movedBytes) {
        out.resize(movedStart);
        out += plain_;
    } else {
        std::tie(pen_, cursor_) = afterMoved;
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
        appendCsi(out, cells, 'P');
        if (!toRightEdge) {
            moveTo(out, runTail);
            appendCsi(out, cells, '@');
        }
    } else {
        if (!toRightEdge) {
            moveTo(out, runTail);
            appendCsi(out, cells, 'P');
        }
        moveTo(out, runStart);
        appendCsi(out, cells, '@');
    }
}

void FrameWriter::writeCells(std::string& out, RowCells wanted, int row, const StaleCells& stale) {
    for (int column = 1; column <= SCREEN_COLUMNS; ++column) {
        if (!stale[static_cast<std::size_t>(column - 1)]) {
            continue;
        }
        const auto offset = static_cast<std::size_t>(column - 1) * BYTES_PER_CELL;
        const std::uint8_t character = wanted[offset];
        const std::uint8_t attribute = wanted[offset + 1];
        const Position position{origin_.column + column - 1, origin_.row + row - 1};
        moveTo(out, position);
        if (pen_ != attribute) {
            out += penChange(pen_, attribute, mode_);
            pen_ = attribute;
        }
        charset_.append(out, CP437_TO_UNICODE[character]);
        // A character in the last column leaves the cursor waiting to wrap, where
        // terminals disagree on what a relative move does.
        if (position.column + 1 < size_.columns) {
            cursor_ = Position{position.column + 1, position.row};
        } else {
            cursor_.reset();
        }
    }
}

// The shorter of the move from where the cursor is and the move to the place itself.
void FrameWriter::moveTo(std::string& out, Position target) {
    if (cursor_ == target) {
        return;
    }
    const bool relative = cursor_ && verticalMoveLength(cursor_->row, target.row) +
                                             horizontalMoveLength(cursor_->column, target.column) <
                                         absoluteMoveLength(target.column, target.row);
    if (relative) {
        appendVerticalMove(out, cursor_->row, target.row);
        appendHorizontalMove(out, cursor_->column, target.column);
    } else {
        appendAbsoluteMove(out, target.column, target.row);
    }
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
