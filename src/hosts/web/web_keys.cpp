// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/web/web_keys.h"

#include <array>
#include <utility>

namespace {

// The names KeyboardEvent.key gives the keys the console knows by name.
constexpr std::array<std::pair<std::string_view, NamedKey>, 28> NAMED_KEYS = {{
    {"Enter", NamedKey::Enter},   {"Escape", NamedKey::Escape},  {"Backspace", NamedKey::Backspace},
    {"Tab", NamedKey::Tab},       {"F1", NamedKey::F1},          {"F2", NamedKey::F2},
    {"F3", NamedKey::F3},         {"F4", NamedKey::F4},          {"F5", NamedKey::F5},
    {"F6", NamedKey::F6},         {"F7", NamedKey::F7},          {"F8", NamedKey::F8},
    {"F9", NamedKey::F9},         {"F10", NamedKey::F10},        {"F11", NamedKey::F11},
    {"F12", NamedKey::F12},       {"Home", NamedKey::Home},      {"ArrowUp", NamedKey::Up},
    {"PageUp", NamedKey::PageUp}, {"ArrowLeft", NamedKey::Left}, {"ArrowRight", NamedKey::Right},
    {"End", NamedKey::End},       {"ArrowDown", NamedKey::Down}, {"PageDown", NamedKey::PageDown},
    {"Insert", NamedKey::Insert}, {"Delete", NamedKey::Delete},  {"Pause", NamedKey::Pause},
    {"Cancel", NamedKey::Pause},
}};

// Whether the UTF-8 text is one character.
bool isOneCharacter(std::string_view utf8) {
    if (utf8.empty()) {
        return false;
    }
    const auto lead = static_cast<unsigned char>(utf8[0]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    return utf8.size() == length;
}

} // namespace

std::vector<ConsoleKey> consoleKeysForKeyboardEvent(std::string_view key, bool control, bool alt) {
    for (const auto& [name, named] : NAMED_KEYS) {
        if (key == name) {
            // Ctrl with Pause is Ctrl-Break whatever the browser calls it.
            const std::optional<ConsoleKey> consoleKey =
                consoleKeyForNamedKey(named, control || name == "Cancel", alt);
            return consoleKey ? std::vector{*consoleKey} : std::vector<ConsoleKey>{};
        }
    }
    if (!isOneCharacter(key)) {
        return {};
    }
    const char letter = key.size() == 1 ? static_cast<char>(key[0] | 0x20) : '\0';
    if (control && !alt) {
        if (letter >= 'a' && letter <= 'z') {
            return {consoleKeyForControlLetter(letter)};
        }
        return {};
    }
    // Ctrl with Alt is AltGr on many keyboards, and types what the layout gives.
    return consoleKeysForText(key);
}
