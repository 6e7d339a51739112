// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "console/console_key.h"
#include "hosts/common/scan_codes.h"

#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

// Ctrl-Z, for the shell's job control: no key of the console.
struct SuspendKey {
    friend bool operator==(const SuspendKey&, const SuspendKey&) = default;
};

// One thing the user did at the terminal's keyboard. Ctrl-C is the console's Ctrl-Break.
using TerminalKey = std::variant<ConsoleKey, SuspendKey>;

// Turns the bytes a terminal sends for keys into keys. An escape sequence is one
// key; keys the console has no code for (and anything else a terminal might send in an
// escape sequence) give nothing. A lone Escape cannot be told from the start of a
// sequence until no more bytes follow, so the decoder holds it until flush.
class KeyDecoder {
public:
    void feed(std::span<const std::uint8_t> bytes, std::vector<TerminalKey>& events);
    // No more bytes came: what is held back is taken as keys on its own.
    void flush(std::vector<TerminalKey>& events);
    bool holding() const { return !held_.empty(); }

private:
    // Decodes from the start of held_; false when it must wait for more bytes.
    bool decodeOne(std::vector<TerminalKey>& events);

    std::string held_;
    bool skippingSequence_ = false;
};
