// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "console/console_key.h"
#include "hosts/common/scan_codes.h"

#include <cstddef>
#include <cstdint>
#include <optional>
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

// Turns the bytes a terminal sends for keys into keys. An escape sequence is one key; keys
// the console has no code for (and anything else a terminal might send in an escape
// sequence) give nothing. Bytes that are no UTF-8 character give a key that types none. A
// lone Escape cannot be told from the start of a sequence until no more bytes follow, so
// the decoder holds it back until ESCAPE_WAIT_NS has passed without another byte. Times
// are the caller's steady clock in nanoseconds.
class KeyDecoder {
public:
    // A terminal sends a key's sequence in one piece; a person cannot type that fast.
    static constexpr std::int64_t ESCAPE_WAIT_NS = 50'000'000;

    // Bytes that arrived at nowNs.
    void feed(std::span<const std::uint8_t> bytes, std::int64_t nowNs,
              std::vector<TerminalKey>& keys);
    // When what is held back is to be taken on its own; empty while nothing is held.
    std::optional<std::int64_t> deadlineNs() const;
    // Takes what is held back as keys on its own once its deadline has come by nowNs.
    void expire(std::int64_t nowNs, std::vector<TerminalKey>& keys);
    // Takes what is held back as keys on its own now.
    void flush(std::vector<TerminalKey>& keys);
    bool holding() const { return !held_.empty(); }

private:
    void decodeHeld(std::vector<TerminalKey>& keys);
    std::uint8_t heldByte(std::size_t index) const;
    // Each decodes one key from the start of held_ and drops its bytes; false when it must
    // wait for more bytes.
    bool decodeOne(std::vector<TerminalKey>& keys);
    bool decodeEscape(std::vector<TerminalKey>& keys);
    bool decodeCsi(std::vector<TerminalKey>& keys);
    bool decodeLinuxFunctionKey(std::vector<TerminalKey>& keys);
    bool decodeSs3(std::vector<TerminalKey>& keys);
    bool decodeUtf8(std::vector<TerminalKey>& keys);
    void decodeSingleByte(std::vector<TerminalKey>& keys);

    std::string held_;
    std::int64_t heldSinceNs_ = 0; // when the bytes held back last grew
    bool skippingSequence_ = false;
};
