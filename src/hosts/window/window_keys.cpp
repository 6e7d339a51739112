// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/window/window_keys.h"

#include <SDL_keyboard.h>
#include <array>
#include <utility>

namespace {

// The keys SDL reports that the console knows by name.
constexpr std::array<std::pair<SDL_Keycode, NamedKey>, 28> NAMED_KEYS = {{
    {SDLK_RETURN, NamedKey::Enter},
    {SDLK_KP_ENTER, NamedKey::Enter},
    {SDLK_ESCAPE, NamedKey::Escape},
    {SDLK_BACKSPACE, NamedKey::Backspace},
    {SDLK_TAB, NamedKey::Tab},
    {SDLK_F1, NamedKey::F1},
    {SDLK_F2, NamedKey::F2},
    {SDLK_F3, NamedKey::F3},
    {SDLK_F4, NamedKey::F4},
    {SDLK_F5, NamedKey::F5},
    {SDLK_F6, NamedKey::F6},
    {SDLK_F7, NamedKey::F7},
    {SDLK_F8, NamedKey::F8},
    {SDLK_F9, NamedKey::F9},
    {SDLK_F10, NamedKey::F10},
    {SDLK_F11, NamedKey::F11},
    {SDLK_F12, NamedKey::F12},
    {SDLK_HOME, NamedKey::Home},
    {SDLK_UP, NamedKey::Up},
    {SDLK_PAGEUP, NamedKey::PageUp},
    {SDLK_LEFT, NamedKey::Left},
    {SDLK_RIGHT, NamedKey::Right},
    {SDLK_END, NamedKey::End},
    {SDLK_DOWN, NamedKey::Down},
    {SDLK_PAGEDOWN, NamedKey::PageDown},
    {SDLK_INSERT, NamedKey::Insert},
    {SDLK_DELETE, NamedKey::Delete},
    {SDLK_PAUSE, NamedKey::Pause},
}};

} // namespace

// The table is searched first, so a named key keeps its meaning with Ctrl or Alt held, and both
// flags go along with it. Alt+Enter would match here as Enter; WindowHost::handle takes it before
// it calls this.
std::optional<ConsoleKey> consoleKeyForKeyDown(SDL_Keycode key, std::uint16_t modifiers) {
    // KMOD_CTRL and KMOD_ALT each cover the left and the right key, so one bit of the mask is
    // enough.
    const bool control = (modifiers & KMOD_CTRL) != 0;
    const bool alt = (modifiers & KMOD_ALT) != 0;
    for (const auto& [keycode, named] : NAMED_KEYS) {
        if (key == keycode) {
            return consoleKeyForNamedKey(named, control, alt);
        }
    }
    // Ctrl with a letter types its control character, which no text input reports.
    if (control && !alt && key >= SDLK_a && key <= SDLK_z) {
        // SDL's letter keycodes are the ASCII lower-case letters, so the cast loses nothing.
        return consoleKeyForControlLetter(static_cast<char>(key));
    }
    // A plain letter or one with Alt ends here, and handle then passes no key on for this event.
    return std::nullopt;
}
