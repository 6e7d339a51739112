// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "console/user_error.h"
#include "hosts/terminal/terminal_charset.h"
#include "hosts/terminal/terminal_size.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// There is no terminal to show the intro on; what() says why in a few words.
struct NoTerminal : UserError {
    using UserError::UserError;
};

// The process's controlling terminal, opened on its own so that keys come from it even
// when standard input is redirected, and so that its non-blocking mode is the intro's
// alone and not that of the shell's descriptors.
class TerminalDevice {
public:
    // Throws NoTerminal without a controlling terminal, when TERM says it cannot draw (it
    // is not set, dumb, or without colour), or when the locale's character set lacks the
    // graphics the screen is drawn with.
    TerminalDevice();
    ~TerminalDevice();
    TerminalDevice(const TerminalDevice&) = delete;
    TerminalDevice& operator=(const TerminalDevice&) = delete;

    int descriptor() const { return descriptor_; }
    // What the terminal is to be sent the characters in, by the locale.
    const TerminalCharset& charset() const { return charset_; }
    // How many cells of a row TERM's type moves at once; 0 where it cannot.
    int shiftCellsMax() const { return shiftCellsMax_; }
    TerminalSize size() const;
    // Writes all of the bytes, waiting while the terminal is slow to take them; false
    // when the terminal has gone.
    bool writeAll(std::string_view bytes) const;
    // Appends the bytes that have arrived, without waiting; false when the terminal has
    // hung up.
    bool readAvailable(std::vector<std::uint8_t>& into) const;

private:
    TerminalCharset charset_;
    int shiftCellsMax_ = 0;
    int descriptor_ = -1;
};

// The whole of a write, through interrupted and would-block writes; false when the file
// refuses it. Safe to call from a signal handler.
bool writeWhole(int descriptor, const char* data, std::size_t length) noexcept;
