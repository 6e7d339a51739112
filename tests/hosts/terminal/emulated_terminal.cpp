// SPDX-License-Identifier: GPL-2.0-or-later
#include "emulated_terminal.h"

#include "console/cp437.h"
#include "hosts/common/utf8.h"

#include <array>
#include <vterm.h>

namespace {

// ANSI colours 0-15 as the VGA draws them: ANSI red is the VGA's red, ANSI yellow its
// brown, and so on.
constexpr std::array<ShownColor, 16> ANSI_AS_VGA = {{
    {0x00, 0x00, 0x00},
    {0xAA, 0x00, 0x00},
    {0x00, 0xAA, 0x00},
    {0xAA, 0x55, 0x00},
    {0x00, 0x00, 0xAA},
    {0xAA, 0x00, 0xAA},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0xFF, 0x55, 0x55},
    {0x55, 0xFF, 0x55},
    {0xFF, 0xFF, 0x55},
    {0x55, 0x55, 0xFF},
    {0xFF, 0x55, 0xFF},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0xFF, 0xFF},
}};

// Swaps the order of the coordinates: VTermPos has the row first, the callers here pass the column
// first. The cell starts zeroed, so it reads as empty if the library fills in nothing.
VTermScreenCell cellAt(VTermScreen* screen, int column, int row) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen, VTermPos{row, column}, &cell);
    return cell;
}

// The colour is taken by value because libvterm converts it in place. Palette and default colours
// come out as plain RGB.
ShownColor rgbOf(VTermScreen* screen, VTermColor color) {
    vterm_screen_convert_color_to_rgb(screen, &color);
    return {color.rgb.red, color.rgb.green, color.rgb.blue};
}

// The entries go by position, and the fourth is the one for terminal properties. libvterm keeps
// the pointer to this table, so the table must outlive the terminals.
const VTermScreenCallbacks CALLBACKS = {
    nullptr,
    nullptr,
    nullptr,
    [](VTermProp property, VTermValue* value, void* self) {
        // The value is a union whose boolean member has meaning for boolean properties; both that
        // setPropertyFor stores are of that kind. The cast to int keeps vterm.h out of the header.
        return EmulatedTerminal::setPropertyFor(static_cast<int>(property), value->boolean, self);
    },
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

} // namespace

// libvterm takes rows before columns. The screen is obtained from terminal_, so terminal_ must
// stay declared ahead of screen_.
EmulatedTerminal::EmulatedTerminal(int columns, int rows)
    : terminal_(vterm_new(rows, columns)), screen_(vterm_obtain_screen(terminal_)) {
    vterm_set_utf8(terminal_, 1);
    // Without this libvterm has no second buffer and refuses the switch, so alternateScreen_ would
    // stay false.
    vterm_screen_enable_altscreen(screen_, 1);
    // The callbacks get `this` back as `self`; the object cannot be copied, so the pointer holds
    // for its lifetime.
    vterm_screen_set_callbacks(screen_, &CALLBACKS, this);
    VTermState* state = vterm_obtain_state(terminal_);
    VTermColor foreground;
    VTermColor background;
    // The setter takes both defaults together, so the foreground is read first and handed back
    // unchanged.
    vterm_state_get_default_colors(state, &foreground, &background);
    vterm_color_rgb(&background, TERMINAL_BACKGROUND.red, TERMINAL_BACKGROUND.green,
                    TERMINAL_BACKGROUND.blue);
    vterm_state_set_default_colors(state, &foreground, &background);
    for (int index = 0; index < static_cast<int>(ANSI_AS_VGA.size()); ++index) {
        const ShownColor& shown = ANSI_AS_VGA[static_cast<std::size_t>(index)];
        VTermColor color;
        vterm_color_rgb(&color, shown.red, shown.green, shown.blue);
        vterm_state_set_palette_color(state, index, &color);
    }
    // The pen and the blank screen take the default colours from here.
    vterm_screen_reset(screen_, 1);
}

// This frees the screen too, which belongs to the terminal.
EmulatedTerminal::~EmulatedTerminal() {
    vterm_free(terminal_);
}

int EmulatedTerminal::setPropertyFor(int property, bool value, void* self) {
    auto& terminal = *static_cast<EmulatedTerminal*>(self);
    if (property == VTERM_PROP_CURSORVISIBLE) {
        terminal.cursorVisible_ = value;
    } else if (property == VTERM_PROP_ALTSCREEN) {
        terminal.alternateScreen_ = value;
    }
    // Nonzero tells libvterm that the property was accepted.
    return 1;
}

// The parser keeps its state between calls, so a sequence may be split over two of them. The
// property callback runs inside this call.
void EmulatedTerminal::feed(std::string_view bytes) {
    vterm_input_write(terminal_, bytes.data(), bytes.size());
}

void EmulatedTerminal::resize(int columns, int rows) {
    vterm_set_size(terminal_, rows, columns);
}

// A cell holding no character reads as a space, just like a written blank; telling them apart
// takes the background colour.
char32_t EmulatedTerminal::characterAt(int column, int row) const {
    const VTermScreenCell cell = cellAt(screen_, column, row);
    return cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
}

// The count is in cells, not bytes: "×" is one cell and two bytes.
std::string EmulatedTerminal::text(int column, int row, int count) const {
    std::string out;
    for (int at = column; at < column + count; ++at) {
        appendUtf8(out, characterAt(at, row));
    }
    return out;
}

ShownColor EmulatedTerminal::foregroundAt(int column, int row) const {
    return rgbOf(screen_, cellAt(screen_, column, row).fg);
}

ShownColor EmulatedTerminal::backgroundAt(int column, int row) const {
    return rgbOf(screen_, cellAt(screen_, column, row).bg);
}

// Entries 0 to 15 are those set in the constructor; the others are libvterm's own.
ShownColor EmulatedTerminal::paletteColor(int index) const {
    VTermColor color;
    vterm_state_get_palette_color(vterm_obtain_state(terminal_), index, &color);
    vterm_screen_convert_color_to_rgb(screen_, &color);
    return {color.rgb.red, color.rgb.green, color.rgb.blue};
}

bool EmulatedTerminal::blinkAt(int column, int row) const {
    return cellAt(screen_, column, row).attrs.blink != 0;
}

// After a character in the last column the cursor is still reported there, until the next
// character wraps.
int EmulatedTerminal::cursorColumn() const {
    VTermPos position{};
    vterm_state_get_cursorpos(vterm_obtain_state(terminal_), &position);
    return position.col;
}

int EmulatedTerminal::cursorRow() const {
    VTermPos position{};
    vterm_state_get_cursorpos(vterm_obtain_state(terminal_), &position);
    return position.row;
}
