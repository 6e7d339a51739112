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
constexpr std::uint8_t BACKSPACE = 0x08;
constexpr std::uint8_t ENTER = 0x0D;
constexpr std::uint8_t UNKNOWN_CHARACTER = '?';
// No key sends a longer sequence; a longer one is noise and is dropped.
constexpr std::size_t LONGEST_SEQUENCE = 32;

TerminalKey character(std::uint8_t code) {
    return ConsoleKey::character(code);
}

TerminalKey extended(std::uint8_t scanCode) {
    return ConsoleKey::extended(scanCode);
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
void csiKey(std::string_view parameters, char final, std::vector<TerminalKey>& events) {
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
        events.push_back(extended(scanCode));
    }
}

} // namespace

void KeyDecoder::feed(std::span<const std::uint8_t> bytes, std::vector<TerminalKey>& events) {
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
        while (!held_.empty() && decodeOne(events)) {
        }
    }
}

void KeyDecoder::flush(std::vector<TerminalKey>& events) {
    while (!held_.empty()) {
        if (held_[0] == ESC) {
            // What follows the Escape was typed after it.
            events.push_back(character(static_cast<std::uint8_t>(ESC)));
            held_.erase(0, 1);
        } else {
            held_.clear(); // an unfinished UTF-8 character
        }
        while (!held_.empty() && decodeOne(events)) {
        }
    }
}

bool KeyDecoder::decodeOne(std::vector<TerminalKey>& events) {
    const auto byteAt = [this](std::size_t index) {
        return static_cast<std::uint8_t>(held_[index]);
    };
    const std::uint8_t lead = byteAt(0);

    if (lead == ESC) {
        if (held_.size() < 2) {
            return false;
        }
        if (held_[1] == '[') {
            // The Linux console sends F1-F5 as ESC [ [ A..E.
            if (held_.size() >= 3 && held_[2] == '[') {
                if (held_.size() < 4) {
                    return false;
                }
                if (held_[3] >= 'A' && held_[3] <= 'E') {
                    events.push_back(extended(scan_code::functionKey(held_[3] - 'A' + 1)));
                }
                held_.erase(0, 4);
                return true;
            }
            // Parameter bytes 0x30-0x3F, intermediates 0x20-0x2F, then a final 0x40-0x7E.
            std::size_t at = 2;
            while (at < held_.size() && byteAt(at) >= 0x20 && byteAt(at) <= 0x3F) {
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
            if (byteAt(at) >= 0x40 && byteAt(at) <= 0x7E) {
                csiKey(std::string_view(held_).substr(2, at - 2), held_[at], events);
                held_.erase(0, at + 1);
            } else {
                // Broken off by something that is no part of a sequence: drop what came so
                // far and take that byte on its own.
                held_.erase(0, at);
            }
            return true;
        }
        if (held_[1] == 'O') {
            if (held_.size() < 3) {
                return false;
            }
            if (held_[2] == 'M') {
                events.push_back(character(ENTER)); // the keypad's Enter
            } else if (const std::uint8_t scanCode = letterKey(held_[2]); scanCode != 0) {
                events.push_back(extended(scanCode));
            }
            held_.erase(0, 3);
            return true;
        }
        // Escape and then another key (Alt held down sends them so).
        events.push_back(character(lead));
        held_.erase(0, 1);
        return true;
    }

    if (lead >= 0x80) {
        const Utf8Character decoded = firstUtf8Character(held_);
        switch (decoded.status) {
        case Utf8Character::Status::Incomplete:
            return false;
        case Utf8Character::Status::Invalid:
            held_.erase(0, decoded.length);
            return true;
        case Utf8Character::Status::Complete:
            events.push_back(
                character(cp437FromUnicode(decoded.character).value_or(UNKNOWN_CHARACTER)));
            held_.erase(0, decoded.length);
            return true;
        }
    }

    held_.erase(0, 1);
    switch (lead) {
    case CTRL_C:
        events.push_back(ConsoleKey::ctrlBreak());
        break;
    case CTRL_Z:
        events.push_back(SuspendKey{});
        break;
    case DEL:
        // Terminals send DEL for the Backspace key; the PC's Backspace is 8.
        events.push_back(character(BACKSPACE));
        break;
    case 0:
        // Ctrl-@ (and Ctrl-Space): on the PC an extended key of its own.
        events.push_back(extended(scan_code::CTRL_AT));
        break;
    default:
        events.push_back(character(lead));
        break;
    }
    return true;
}
