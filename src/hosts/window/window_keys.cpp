// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/window/window_keys.h"

#include "console/cp437.h"
#include "hosts/common/scan_codes.h"
#include "hosts/common/utf8.h"

#include <SDL_keyboard.h>
#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<SDL_Keycode, std::uint8_t>, 5> CHARACTER_KEYS = {{
    {SDLK_RETURN, key_character::ENTER},
    {SDLK_KP_ENTER, key_character::ENTER},
    {SDLK_ESCAPE, key_character::ESCAPE},
    {SDLK_BACKSPACE, key_character::BACKSPACE},
    {SDLK_TAB, key_character::TAB},
}};

constexpr std::array<std::pair<SDL_Keycode, std::uint8_t>, 22> EXTENDED_KEYS = {{
    {SDLK_F1, scan_code::functionKey(1)}, {SDLK_F2, scan_code::functionKey(2)},
    {SDLK_F3, scan_code::functionKey(3)}, {SDLK_F4, scan_code::functionKey(4)},
    {SDLK_F5, scan_code::functionKey(5)}, {SDLK_F6, scan_code::functionKey(6)},
    {SDLK_F7, scan_code::functionKey(7)}, {SDLK_F8, scan_code::functionKey(8)},
    {SDLK_F9, scan_code::functionKey(9)}, {SDLK_F10, scan_code::functionKey(10)},
    {SDLK_F11, scan_code::F11},           {SDLK_F12, scan_code::F12},
    {SDLK_HOME, scan_code::HOME},         {SDLK_UP, scan_code::UP},
    {SDLK_PAGEUP, scan_code::PAGE_UP},    {SDLK_LEFT, scan_code::LEFT},
    {SDLK_RIGHT, scan_code::RIGHT},       {SDLK_END, scan_code::END},
    {SDLK_DOWN, scan_code::DOWN},         {SDLK_PAGEDOWN, scan_code::PAGE_DOWN},
    {SDLK_INSERT, scan_code::INSERT},     {SDLK_DELETE, scan_code::DELETE},
}};

} // namespace

std::optional<ConsoleKey> consoleKeyForKeyDown(SDL_Keycode key, std::uint16_t modifiers) {
    const bool control = (modifiers & KMOD_CTRL) != 0;
    const bool alt = (modifiers & KMOD_ALT) != 0;
    if (key == SDLK_PAUSE && control) {
        return ConsoleKey::ctrlBreak();
    }
    if (control && key == SDLK_c) {
        return ConsoleKey::ctrlBreak();
    }
    if ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && alt) {
        return std::nullopt;
    }
    for (const auto& [keycode, character] : CHARACTER_KEYS) {
        if (key == keycode) {
            return ConsoleKey::character(character);
        }
    }
    for (const auto& [keycode, scanCode] : EXTENDED_KEYS) {
        if (key == keycode) {
            return ConsoleKey::extended(scanCode);
        }
    }
    // Ctrl with a letter types its control character, which no text input reports.
    if (control && !alt && key >= SDLK_a && key <= SDLK_z) {
        return ConsoleKey::character(static_cast<std::uint8_t>(key - SDLK_a + 1));
    }
    return std::nullopt;
}

std::vector<ConsoleKey> consoleKeysForText(std::string_view utf8) {
    std::vector<ConsoleKey> keys;
    while (!utf8.empty()) {
        const Utf8Character decoded = firstUtf8Character(utf8);
        if (decoded.status == Utf8Character::Status::Incomplete) {
            break;
        }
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
