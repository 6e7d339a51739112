// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/terminal/key_decoder.h"

#include "console/cp437.h"
#include "hosts/common/utf8.h"

#include <array>
#include <string_view>

namespace {

constexpr char ESC = '\x1b';
constexpr std::uint8_t CTRL_C = 0x03;
constexpr std::uint8_t CTRL_Z = 0x1A;
constexpr std::uint8_t DEL = 0x7F;
constexpr std::uint8_t UNKNOWN_CHARACTER = '?';
// No key sends a longer sequence; a longer one is noise and is dropped.
constexpr std::size_t LONGEST_SEQUENCE = 32;

TerminalKey character(std::uint8_t code) {
    return ConsoleKey::character(code);
}

TerminalKey extended(std::uint8_t scanCode) {
    return ConsoleKey::extended(scanCode);
}

// Bytes that are no UTF-8 character (Latin-1 from a terminal set up otherwise, say) were
// still a key pressed, one whose character the console cannot have: it comes as the PC's
// key for the character 0, Ctrl-@, which never reaches anything as a character.
TerminalKey undecodable() {
    return extended(scan_code::CTRL_AT);
}

// The key of a final letter after CSI or SS3, shared by both forms; 0 for none.
std::uint8_t letterKey(char final) {
    switch (final) {
    case 'A':
        return scan_code::UP;
    case 'B':
        return scan_code::DOWN;
    case 'C':
        return scan_code::RIGHT;
    case 'D':
        return scan_code::LEFT;
    case 'H':
        return scan_code::HOME;
    case 'F':
        return scan_code::END;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
        return scan_code::functionKey(final - 'P' + 1);
    case 'Z':
        return scan_code::SHIFT_TAB;
    default:
        return 0;
    }
}

// The keys sent as CSI number ~, by number (the VT220's numbering, which xterm, rxvt and
// the Linux console share).
constexpr std::array<std::uint8_t, 25> TILDE_KEYS = {
    0,
    scan_code::HOME,   // 1
    scan_code::INSERT, // 2
    scan_code::DELETE, // 3
    scan_code::END,    // 4
    scan_code::PAGE_UP,
    scan_code::PAGE_DOWN,
    scan_code::HOME, // 7 (rxvt)
    scan_code::END,  // 8 (rxvt)
    0,
    0,
    scan_code::functionKey(1), // 11
    scan_code::functionKey(2),
    scan_code::functionKey(3),
    scan_code::functionKey(4),
    scan_code::functionKey(5), // 15
    0,
    scan_code::functionKey(6), // 17
    scan_code::functionKey(7),
    scan_code::functionKey(8),
    scan_code::functionKey(9),
    scan_code::functionKey(10), // 21
    0,
    scan_code::functionKey(11), // 23
    scan_code::functionKey(12), // 24
};
static_assert(TILDE_KEYS.size() == 25);

// A complete CSI sequence: its parameter bytes and final byte. Modifiers after a ';'
// are ignored: Ctrl-Up is Up.
void csiKey(std::string_view parameters, char final, std::vector<TerminalKey>& keys) {
    if (!parameters.empty() && (parameters[0] < '0' || parameters[0] > ';')) {
        return; // a private sequence: no key sends one
    }
    int first = 0;
    for (const char digit : parameters.substr(0, parameters.find(';'))) {
        if (digit < '0' || digit > '9' || first > 1000) {
            return;
        }
        first = first * 10 + (digit - '0');
    }
    std::uint8_t scanCode = 0;
    if (final == '~') {
        if (first >= 0 && static_cast<std::size_t>(first) < TILDE_KEYS.size()) {
            scanCode = TILDE_KEYS[static_cast<std::size_t>(first)];
        }
    } else {
        scanCode = letterKey(final);
    }
    if (scanCode != 0) {
        keys.push_back(extended(scanCode));
    }
}

} // namespace

void KeyDecoder::feed(std::span<const std::uint8_t> bytes, std::int64_t nowNs,
                      std::vector<TerminalKey>& keys) {
    for (const std::uint8_t byte : bytes) {
        if (skippingSequence_) {
            // The rest of an overlong sequence, up to and with its final byte.
            if (byte >= 0x20 && byte <= 0x7E) {
                skippingSequence_ = byte <= 0x3F;
                continue;
            }
            skippingSequence_ = false;
        }
        held_ += static_cast<char>(byte);
        decodeHeld(keys);
    }
    if (holding()) {
        heldSinceNs_ = nowNs;
    }
}

std::optional<std::int64_t> KeyDecoder::deadlineNs() const {
    if (!holding()) {
        return std::nullopt;
    }
    return heldSinceNs_ + ESCAPE_WAIT_NS;
}

void KeyDecoder::expire(std::int64_t nowNs, std::vector<TerminalKey>& keys) {
    if (holding() && nowNs >= *deadlineNs()) {
        flush(keys);
    }
}

void KeyDecoder::flush(std::vector<TerminalKey>& keys) {
    while (holding()) {
        if (held_[0] == ESC) {
            // What follows the Escape was typed after it.
            keys.push_back(character(key_character::ESCAPE));
            held_.erase(0, 1);
        } else {
            keys.push_back(undecodable()); // a UTF-8 character cut short
            held_.clear();
        }
        decodeHeld(keys);
    }
}

void KeyDecoder::decodeHeld(std::vector<TerminalKey>& keys) {
    while (holding() && decodeOne(keys)) {
    }
}

std::uint8_t KeyDecoder::heldByte(std::size_t index) const {
    return static_cast<std::uint8_t>(held_[index]);
}

bool KeyDecoder::decodeOne(std::vector<TerminalKey>& keys) {
    const std::uint8_t lead = heldByte(0);
    if (lead == ESC) {
        return decodeEscape(keys);
    }
    if (lead >= 0x80) {
        return decodeUtf8(keys);
    }
    decodeSingleByte(keys);
    return true;
}

bool KeyDecoder::decodeEscape(std::vector<TerminalKey>& keys) {
    if (held_.size() < 2) {
        return false;
    }
    if (held_[1] == '[') {
        return held_.size() >= 3 && held_[2] == '[' ? decodeLinuxFunctionKey(keys)
                                                    : decodeCsi(keys);
    }
    if (held_[1] == 'O') {
        return decodeSs3(keys);
    }
    // Escape and then another key (Alt held down sends them so).
    keys.push_back(character(key_character::ESCAPE));
    held_.erase(0, 1);
    return true;
}

// ESC [ then parameter bytes 0x30-0x3F, intermediates 0x20-0x2F, and a final 0x40-0x7E.
bool KeyDecoder::decodeCsi(std::vector<TerminalKey>& keys) {
    std::size_t at = 2;
    while (at < held_.size() && heldByte(at) >= 0x20 && heldByte(at) <= 0x3F) {
        ++at;
    }
    if (at == held_.size()) {
        if (held_.size() > LONGEST_SEQUENCE) {
            held_.clear();
            skippingSequence_ = true;
            return true;
        }
        return false;
    }
    if (heldByte(at) >= 0x40 && heldByte(at) <= 0x7E) {
        csiKey(std::string_view(held_).substr(2, at - 2), held_[at], keys);
        held_.erase(0, at + 1);
    } else {
        // Broken off by something that is no part of a sequence: drop what came so far
        // and take that byte on its own.
        held_.erase(0, at);
    }
    return true;
}

// The Linux console sends F1-F5 as ESC [ [ A..E.
bool KeyDecoder::decodeLinuxFunctionKey(std::vector<TerminalKey>& keys) {
    if (held_.size() < 4) {
        return false;
    }
    if (held_[3] >= 'A' && held_[3] <= 'E') {
        keys.push_back(extended(scan_code::functionKey(held_[3] - 'A' + 1)));
    }
    held_.erase(0, 4);
    return true;
}

// ESC O and one letter: the cursor keys in the terminal's application mode, F1-F4, and
// the keypad's Enter.
bool KeyDecoder::decodeSs3(std::vector<TerminalKey>& keys) {
    if (held_.size() < 3) {
        return false;
    }
    if (held_[2] == 'M') {
        keys.push_back(character(key_character::ENTER));
    } else if (const std::uint8_t scanCode = letterKey(held_[2]); scanCode != 0) {
        keys.push_back(extended(scanCode));
    }
    held_.erase(0, 3);
    return true;
}

bool KeyDecoder::decodeUtf8(std::vector<TerminalKey>& keys) {
    const Utf8Character decoded = firstUtf8Character(held_);
    if (decoded.status == Utf8Character::Status::Incomplete) {
        return false;
    }
    keys.push_back(decoded.status == Utf8Character::Status::Complete
                       ? character(cp437FromUnicode(decoded.character).value_or(UNKNOWN_CHARACTER))
                       : undecodable());
    held_.erase(0, decoded.length);
    return true;
}

// A character, or a control key of its own.
void KeyDecoder::decodeSingleByte(std::vector<TerminalKey>& keys) {
    const std::uint8_t byte = heldByte(0);
    held_.erase(0, 1);
    switch (byte) {
    case CTRL_C:
        keys.emplace_back(ConsoleKey::ctrlBreak());
        break;
    case CTRL_Z:
        keys.emplace_back(SuspendKey{});
        break;
    case DEL:
        // Terminals send DEL for the Backspace key; the PC's Backspace is 8.
        keys.push_back(character(key_character::BACKSPACE));
        break;
    case 0:
        // Ctrl-@ (and Ctrl-Space): on the PC an extended key of its own.
        keys.push_back(extended(scan_code::CTRL_AT));
        break;
    default:
        keys.push_back(character(byte));
        break;
    }
}
