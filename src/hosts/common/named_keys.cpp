// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/common/named_keys.h"

#include "console/cp437.h"

#include <array>
#include <utility>

namespace {

using Kind = ConsoleKey::Kind;

constexpr std::array<std::pair<NamedKey, std::uint8_t>, 4> CHARACTER_KEYS = {{
    {NamedKey::Enter, 13},
    {NamedKey::Escape, 27},
    {NamedKey::Backspace, 8},
    {NamedKey::Tab, 9},
}};

// The PC keyboard's scan codes, which readKey hands out after a 0.
constexpr std::array<std::pair<NamedKey, std::uint8_t>, 22> EXTENDED_KEYS = {{
    {NamedKey::F1, 0x3B},     {NamedKey::F2, 0x3C},       {NamedKey::F3, 0x3D},
    {NamedKey::F4, 0x3E},     {NamedKey::F5, 0x3F},       {NamedKey::F6, 0x40},
    {NamedKey::F7, 0x41},     {NamedKey::F8, 0x42},       {NamedKey::F9, 0x43},
    {NamedKey::F10, 0x44},    {NamedKey::F11, 0x85},      {NamedKey::F12, 0x86},
    {NamedKey::Home, 0x47},   {NamedKey::Up, 0x48},       {NamedKey::PageUp, 0x49},
    {NamedKey::Left, 0x4B},   {NamedKey::Right, 0x4D},    {NamedKey::End, 0x4F},
    {NamedKey::Down, 0x50},   {NamedKey::PageDown, 0x51}, {NamedKey::Insert, 0x52},
    {NamedKey::Delete, 0x53},
}};

} // namespace

std::optional<ConsoleKey> consoleKeyForNamedKey(NamedKey key, bool control, bool alt) {
    if (key == NamedKey::Pause) {
        return control ? std::optional(ConsoleKey{Kind::Break, 0}) : std::nullopt;
    }
    if (key == NamedKey::Enter && alt) {
        return std::nullopt;
    }
    for (const auto& [named, character] : CHARACTER_KEYS) {
        if (key == named) {
            return ConsoleKey{Kind::Character, character};
        }
    }
    for (const auto& [named, scanCode] : EXTENDED_KEYS) {
        if (key == named) {
            return ConsoleKey{Kind::Extended, scanCode};
        }
    }
    return std::nullopt;
}

ConsoleKey consoleKeyForControlLetter(char letter) {
    if (letter == 'c') {
        return ConsoleKey{Kind::Break, 0};
    }
    return ConsoleKey{Kind::Character, static_cast<std::uint8_t>(letter - 'a' + 1)};
}

std::vector<ConsoleKey> consoleKeysForText(std::string_view utf8) {
    std::vector<ConsoleKey> keys;
    std::size_t at = 0;
    while (at < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[at]);
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        char32_t character = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t index = 1; index < length && at + index < utf8.size(); ++index) {
            character = (character << 6) | (static_cast<unsigned char>(utf8[at + index]) & 0x3F);
        }
        at += length;
        if (character < 0x20 || character == 0x7F) {
            continue;
        }
        if (const auto code = cp437FromUnicode(character)) {
            keys.push_back(ConsoleKey{Kind::Character, *code});
        }
    }
    return keys;
}
