// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/window/window_keys.h"

#include "console/cp437.h"

#include <SDL_keyboard.h>
#include <array>
#include <utility>

namespace {

using Kind = ConsoleKey::Kind;

constexpr std::array<std::pair<SDL_Keycode, std::uint8_t>, 5> CHARACTER_KEYS = {{
    {SDLK_RETURN, 13},
    {SDLK_KP_ENTER, 13},
    {SDLK_ESCAPE, 27},
    {SDLK_BACKSPACE, 8},
    {SDLK_TAB, 9},
}};

// The PC keyboard's scan codes, which readKey hands out after a 0.
constexpr std::array<std::pair<SDL_Keycode, std::uint8_t>, 22> EXTENDED_KEYS = {{
    {SDLK_F1, 0x3B},     {SDLK_F2, 0x3C},     {SDLK_F3, 0x3D},     {SDLK_F4, 0x3E},
    {SDLK_F5, 0x3F},     {SDLK_F6, 0x40},     {SDLK_F7, 0x41},     {SDLK_F8, 0x42},
    {SDLK_F9, 0x43},     {SDLK_F10, 0x44},    {SDLK_F11, 0x85},    {SDLK_F12, 0x86},
    {SDLK_HOME, 0x47},   {SDLK_UP, 0x48},     {SDLK_PAGEUP, 0x49}, {SDLK_LEFT, 0x4B},
    {SDLK_RIGHT, 0x4D},  {SDLK_END, 0x4F},    {SDLK_DOWN, 0x50},   {SDLK_PAGEDOWN, 0x51},
    {SDLK_INSERT, 0x52}, {SDLK_DELETE, 0x53},
}};

} // namespace

std::optional<ConsoleKey> consoleKeyForKeyDown(SDL_Keycode key, std::uint16_t modifiers) {
    const bool control = (modifiers & KMOD_CTRL) != 0;
    const bool alt = (modifiers & KMOD_ALT) != 0;
    if (key == SDLK_PAUSE && control) {
        return ConsoleKey{Kind::Break, 0};
    }
    if (control && key == SDLK_c) {
        return ConsoleKey{Kind::Break, 0};
    }
    if ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && alt) {
        return std::nullopt;
    }
    for (const auto& [keycode, character] : CHARACTER_KEYS) {
        if (key == keycode) {
            return ConsoleKey{Kind::Character, character};
        }
    }
    for (const auto& [keycode, scanCode] : EXTENDED_KEYS) {
        if (key == keycode) {
            return ConsoleKey{Kind::Extended, scanCode};
        }
    }
    // Ctrl with a letter types its control character, which no text input reports.
    if (control && !alt && key >= SDLK_a && key <= SDLK_z) {
        return ConsoleKey{Kind::Character, static_cast<std::uint8_t>(key - SDLK_a + 1)};
    }
    return std::nullopt;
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
        // Control characters come as key presses, not as text.
        if (character < 0x20 || character == 0x7F) {
            continue;
        }
        if (const auto code = cp437FromUnicode(character)) {
            keys.push_back(ConsoleKey{Kind::Character, *code});
        }
    }
    return keys;
}
