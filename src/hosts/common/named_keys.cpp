// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/common/named_keys.h"

#include "console/cp437.h"
#include "hosts/common/scan_codes.h"
#include "hosts/common/utf8.h"

#include <array>
#include <utility>

namespace {

// Turns what a front end reports, be it a named key, a letter held with Ctrl or typed UTF-8 text,
// into the console's own keys. A named key is looked up first among those that type a character,
// then among those known by a scan code; a letter is reckoned from its place in the alphabet, and
// text goes through code page 437. The functions keep no state between calls.
constexpr std::array<std::pair<NamedKey, std::uint8_t>, 4> CHARACTER_KEYS = {{
    {NamedKey::Enter, 13},
    {NamedKey::Escape, 27},
    {NamedKey::Backspace, 8},
    {NamedKey::Tab, 9},
}};

constexpr std::array<std::pair<NamedKey, std::uint8_t>, 22> EXTENDED_KEYS = {{
    {NamedKey::F1, scan_code::functionKey(1)}, {NamedKey::F2, scan_code::functionKey(2)},
    {NamedKey::F3, scan_code::functionKey(3)}, {NamedKey::F4, scan_code::functionKey(4)},
    {NamedKey::F5, scan_code::functionKey(5)}, {NamedKey::F6, scan_code::functionKey(6)},
    {NamedKey::F7, scan_code::functionKey(7)}, {NamedKey::F8, scan_code::functionKey(8)},
    {NamedKey::F9, scan_code::functionKey(9)}, {NamedKey::F10, scan_code::functionKey(10)},
    {NamedKey::F11, scan_code::F11},           {NamedKey::F12, scan_code::F12},
    {NamedKey::Home, scan_code::HOME},         {NamedKey::Up, scan_code::UP},
    {NamedKey::PageUp, scan_code::PAGE_UP},    {NamedKey::Left, scan_code::LEFT},
    {NamedKey::Right, scan_code::RIGHT},       {NamedKey::End, scan_code::END},
    {NamedKey::Down, scan_code::DOWN},         {NamedKey::PageDown, scan_code::PAGE_DOWN},
    {NamedKey::Insert, scan_code::INSERT},     {NamedKey::Delete, scan_code::DELETE},
}};

} // namespace

std::optional<ConsoleKey> consoleKeyForNamedKey(NamedKey key, bool control, bool alt) {
    // Ctrl matters for Pause alone: Ctrl+F1 gives the same key as F1.
    if (key == NamedKey::Pause) {
        return control ? std::optional(ConsoleKey::ctrlBreak()) : std::nullopt;
    }
    if (key == NamedKey::Enter && alt) {
        return std::nullopt;
    }
    for (const auto& [named, character] : CHARACTER_KEYS) {
        if (key == named) {
            return ConsoleKey::character(character);
        }
    }
    for (const auto& [named, scanCode] : EXTENDED_KEYS) {
        if (key == named) {
            return ConsoleKey::extended(scanCode);
        }
    }
    return std::nullopt;
}

ConsoleKey consoleKeyForControlLetter(char letter) {
    if (letter == 'c') {
        return ConsoleKey::ctrlBreak();
    }
    // 'a' gives 1 and 'z' gives 26; a capital would miss that range, as 'A' gives 65 - 97 + 1 =
    // -31, which the cast makes 225.
    return ConsoleKey::character(static_cast<std::uint8_t>(letter - 'a' + 1));
}

std::vector<ConsoleKey> consoleKeysForText(std::string_view utf8) {
    std::vector<ConsoleKey> keys;
    while (!utf8.empty()) {
        const Utf8Character decoded = firstUtf8Character(utf8);
        if (decoded.status == Utf8Character::Status::Incomplete) {
            break;
        }
        // Taken off before the checks below, so that a character that is left out still moves the
        // loop on.
        utf8.remove_prefix(decoded.length);
        // Control characters come as key presses, not as text.
        if (decoded.status == Utf8Character::Status::Invalid || decoded.character < 0x20 ||
            decoded.character == 0x7F) {
            continue;
        }
        if (const auto code = cp437FromUnicode(decoded.character)) {
            keys.push_back(ConsoleKey::character(*code));
        }
    }
    return keys;
}
