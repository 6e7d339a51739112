// SPDX-License-Identifier: GPL-2.0-or-later
#include "serve/screen_check.h"

#include "console/attribute.h"
#include "console/cp437.h"
#include "hosts/terminal/emulated_terminal.h"
#include "show/run_intro.h"

#include <string_view>

namespace {

// How far past the last screen shown a frame may skip: the newest screen after a wait of
// some seconds in the scroller.
constexpr std::size_t MOST_SKIPPED_SCREENS = 64;

// What the terminal shows for each VGA colour as the mode names it: the emulator holds
// the VGA's values for the 16 ANSI colours, and its own for the 256-colour palette's rest.
struct ShownColors {
    // Indexed by the attribute's foreground colour, 0 to 15; the background has eight, as the
    // table below it shows.
    std::array<ShownColor, 16> foreground;
    std::array<ShownColor, 8> background;
};

// Finds the colours by asking the emulator: it writes one character in each VGA colour with the
// same pen sequences and reads back what the cell holds. The comparison therefore does not need to
// know how the mode names a colour.
ShownColors shownColors(ColorMode mode) {
    ShownColors colors{};
    for (int index = 0; index < 16; ++index) {
        // A fresh terminal for each colour, so that no pen is left over from the one before.
        EmulatedTerminal terminal(1, 1);
        // Sixteen foregrounds run over eight backgrounds: index 9 writes foreground 9 on
        // background 1, which index 1 has already filled with the same colour.
        terminal.feed(penChange(std::nullopt, makeAttribute(index, index % 8), mode) + "X");
        colors.foreground[static_cast<std::size_t>(index)] = terminal.foregroundAt(0, 0);
        colors.background[static_cast<std::size_t>(index % 8)] = terminal.backgroundAt(0, 0);
    }
    return colors;
}

// The terminal's cells count from 0 and the console's from 1, so the caller passes both positions.
bool cellShows(const EmulatedTerminal& terminal, int column, int row, const ScreenState& screen,
               int consoleColumn, int consoleRow, const ShownColors& colors) {
    const std::uint8_t attribute = screen.attributeAt(consoleColumn, consoleRow);
    return terminal.characterAt(column, row) ==
               CP437_TO_UNICODE[screen.characterAt(consoleColumn, consoleRow)] &&
           terminal.foregroundAt(column, row) ==
               colors.foreground[static_cast<std::size_t>(foregroundOf(attribute))] &&
           terminal.backgroundAt(column, row) ==
               colors.background[static_cast<std::size_t>(backgroundOf(attribute))] &&
           terminal.blinkAt(column, row) == blinkOf(attribute);
}

// The console centred on the terminal, blanks around it, the cursor where the console
// has it.
bool terminalShows(const EmulatedTerminal& terminal, const ScreenState& screen, TerminalSize size,
                   const ShownColors& colors) {
    // A terminal ten columns wider than the console leaves five blank ones on its left.
    const int left = (size.columns - SCREEN_COLUMNS) / 2;
    const int top = (size.rows - SCREEN_ROWS) / 2;
    // Equal values mean a mismatch here, as one says visible and the other hidden. The position
    // counts only for a cursor that is shown.
    if (terminal.cursorVisible() == screen.cursorHidden ||
        (!screen.cursorHidden && (terminal.cursorColumn() != left + screen.cursorColumn - 1 ||
                                  terminal.cursorRow() != top + screen.cursorRow - 1))) {
        return false;
    }
    for (int row = 0; row < size.rows; ++row) {
        for (int column = 0; column < size.columns; ++column) {
            const int consoleColumn = column - left + 1;
            const int consoleRow = row - top + 1;
            const bool inside = consoleColumn >= 1 && consoleColumn <= SCREEN_COLUMNS &&
                                consoleRow >= 1 && consoleRow <= SCREEN_ROWS;
            // Outside the console only the character must be blank; its colours are not compared.
            if (inside
                    ? !cellShows(terminal, column, row, screen, consoleColumn, consoleRow, colors)
                    : terminal.characterAt(column, row) != U' ') {
                return false;
            }
        }
    }
    return true;
}

// The frames that matched one picture's screens in order, from the first.
std::size_t framesShowing(const ViewerRecord& viewer, const std::vector<ShownScreen>& screens,
                          const ShownColors& colors, TerminalSize size) {
    // One terminal is kept through all frames, since a frame may send only what changed since the
    // one before.
    EmulatedTerminal terminal(size.columns, size.rows);
    const std::string_view shown = viewer.shown;
    std::size_t offset = 0;
    std::size_t next = 0; // the first screen the next frame may show
    for (std::size_t frame = 0; frame < viewer.frames.size(); ++frame) {
        terminal.feed(shown.substr(offset, viewer.frames[frame].bytes));
        offset += viewer.frames[frame].bytes;
        // The search is bounded, so that a wrong frame is not matched by chance with a screen much
        // later in the show.
        const std::size_t last = std::min(screens.size(), next + MOST_SKIPPED_SCREENS);
        // Begins at the screen matched last, not after it, so a frame may show the same screen
        // again. After a match at screen 5, screens 5 to 68 are tried.
        std::size_t match = next;
        while (match < last && !terminalShows(terminal, screens[match], size, colors)) {
            ++match;
        }
        if (match == last) {
            // The index of the first wrong frame is also the number of frames that matched before
            // it.
            return frame;
        }
        next = match;
    }
    return viewer.frames.size();
}

// Whether a terminal would show the two screens the same.
bool showTheSame(const ScreenState& a, const ScreenState& b) {
    // A hidden cursor's position cannot be seen, so it makes no difference between two screens.
    return a.cells == b.cells && a.cursorHidden == b.cursorHidden &&
           (a.cursorHidden || (a.cursorColumn == b.cursorColumn && a.cursorRow == b.cursorRow));
}

} // namespace

std::vector<ShownScreen> expectedScreens(int picture, std::int64_t untilMs) {
    // The host runs the intro without a terminal and reports each show to the observer. Stopping
    // at untilMs ends runIntro by the RunStopped exception, which is the expected way out; the
    // screens gathered until then are the result.
    HeadlessHost host;
    host.setTimeOfDay({12, 0, 0, 0});
    host.stopAt(untilMs);
    std::vector<ShownScreen> screens;
    host.observeShows([&screens](std::int64_t atMs, const ScreenState& screen) {
        // A repeated screen is left out, so the stored time is that of its first showing.
        if (screens.empty() || !showTheSame(screens.back(), screen)) {
            screens.push_back({screen, atMs});
        }
    });
    try {
        runIntro(host, picture);
    } catch (const RunStopped&) {
    }
    return screens;
}

ExpectedShows expectedShows(std::int64_t untilMs) {
    return {{expectedScreens(1, untilMs), expectedScreens(2, untilMs)}};
}

SampleCheck checkShown(const ViewerRecord& viewer, const ExpectedShows& expected, ColorMode mode,
                       TerminalSize size) {
    const ShownColors colors = shownColors(mode);
    SampleCheck check;
    check.frames = viewer.frames.size();
    for (int picture = 1; picture <= 2; ++picture) {
        // Pictures count from 1 and the array from 0.
        const std::size_t matched = framesShowing(
            viewer, expected.byPicture[static_cast<std::size_t>(picture - 1)], colors, size);
        // A viewer that got no frames would match trivially, so it is not counted as exact.
        if (matched == viewer.frames.size() && !viewer.frames.empty()) {
            check.exact = true;
            check.picture = picture;
            return check;
        }
        // Keeps the further of the two pictures, which is most likely the one the viewer was
        // shown.
        check.firstWrongFrame = std::max(check.firstWrongFrame, matched);
    }
    return check;
}
