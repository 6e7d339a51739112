// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/window/window_keys.h"

#include <SDL_keyboard.h>
#include <gtest/gtest.h>

namespace {

using Kind = ConsoleKey::Kind;

} // namespace

// Checks both ways a key press reaches the console: key-down events through consoleKeyForKeyDown,
// and typed text through consoleKeysForText. A plain letter or space must give nothing on
// key-down, since the text path delivers it and it would otherwise arrive twice.
TEST(WindowKeys, KeysThatTypeNoTextBecomeCharactersExtendedKeysOrBreak) {
    // Ctrl with a letter gives its place in the alphabet, so A is 1 and Z is 26; Ctrl+C would be 3
    // but is Break instead. F1 to F10 run on from 0x3B to 0x44, while F11 starts again at 0x85.
    const struct {
        SDL_Keycode key;
        std::uint16_t modifiers;
        std::optional<ConsoleKey> expected;
    } cases[] = {
        {SDLK_RETURN, KMOD_NONE, ConsoleKey{Kind::Character, 13}},
        {SDLK_KP_ENTER, KMOD_NONE, ConsoleKey{Kind::Character, 13}},
        {SDLK_ESCAPE, KMOD_NONE, ConsoleKey{Kind::Character, 27}},
        {SDLK_BACKSPACE, KMOD_NONE, ConsoleKey{Kind::Character, 8}},
        {SDLK_TAB, KMOD_NONE, ConsoleKey{Kind::Character, 9}},
        {SDLK_F1, KMOD_NONE, ConsoleKey{Kind::Extended, 0x3B}},
        {SDLK_F10, KMOD_NONE, ConsoleKey{Kind::Extended, 0x44}},
        {SDLK_F11, KMOD_NONE, ConsoleKey{Kind::Extended, 0x85}},
        {SDLK_F12, KMOD_SHIFT, ConsoleKey{Kind::Extended, 0x86}},
        {SDLK_UP, KMOD_NONE, ConsoleKey{Kind::Extended, 0x48}},
        {SDLK_DOWN, KMOD_NONE, ConsoleKey{Kind::Extended, 0x50}},
        {SDLK_LEFT, KMOD_NONE, ConsoleKey{Kind::Extended, 0x4B}},
        {SDLK_RIGHT, KMOD_NONE, ConsoleKey{Kind::Extended, 0x4D}},
        {SDLK_HOME, KMOD_NONE, ConsoleKey{Kind::Extended, 0x47}},
        {SDLK_END, KMOD_NONE, ConsoleKey{Kind::Extended, 0x4F}},
        {SDLK_PAGEUP, KMOD_NONE, ConsoleKey{Kind::Extended, 0x49}},
        {SDLK_PAGEDOWN, KMOD_NONE, ConsoleKey{Kind::Extended, 0x51}},
        {SDLK_INSERT, KMOD_NONE, ConsoleKey{Kind::Extended, 0x52}},
        {SDLK_DELETE, KMOD_NONE, ConsoleKey{Kind::Extended, 0x53}},
        {SDLK_c, KMOD_LCTRL, ConsoleKey{Kind::Break, 0}},
        {SDLK_PAUSE, KMOD_RCTRL, ConsoleKey{Kind::Break, 0}},
        {SDLK_a, KMOD_LCTRL, ConsoleKey{Kind::Character, 1}},
        {SDLK_z, KMOD_RCTRL, ConsoleKey{Kind::Character, 26}},
        // Alt+Enter is the window's own; a modifier alone and a letter (text input) are none.
        {SDLK_RETURN, KMOD_LALT, std::nullopt},
        {SDLK_LSHIFT, KMOD_LSHIFT, std::nullopt},
        {SDLK_LCTRL, KMOD_LCTRL, std::nullopt},
        {SDLK_RALT, KMOD_RALT, std::nullopt},
        {SDLK_a, KMOD_NONE, std::nullopt},
        {SDLK_SPACE, KMOD_NONE, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(consoleKeyForKeyDown(c.key, c.modifiers), c.expected)
            << SDL_GetKeyName(c.key) << " with modifiers " << c.modifiers;
    }
}

TEST(WindowKeys, TypedTextBecomesCodePage437Characters) {
    // Text may hold several characters, whose codes keep their order. A character outside the code
    // page, such as the euro sign, gives an empty list, and so do control characters like tab,
    // which comes as a key-down. Literals such as "\x80" "a" are split because the hex escape
    // would otherwise take the letter in as another digit.
    const struct {
        const char* utf8;
        std::vector<std::uint8_t> codes;
    } cases[] = {
        {"a", {'a'}},
        {"A", {'A'}},
        {" ", {' '}},
        {"~", {'~'}},
        {"ü", {0x81}},
        {"£", {0x9C}},
        {"ñé", {0xA4, 0x82}},
        {"€", {}},
        {"\x7f", {}},
        {"\t", {}},
        {"日", {}},
        // Bytes that are no UTF-8 give nothing and take nothing after them with them.
        {"\x80"
         "a",
         {'a'}},
        {"\xc3", {}},
        {"\xc3x", {'x'}},
        {"\xe0\x80\x80"
         "b",
         {'b'}},
        {"\xed\xa0\x80", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> codes;
        for (const ConsoleKey& key : consoleKeysForText(c.utf8)) {
            EXPECT_EQ(key.kind, Kind::Character);
            codes.push_back(key.code);
        }
        // Comparing whole lists also catches a character too many or one missing, which the check
        // inside the loop cannot see.
        EXPECT_EQ(codes, c.codes) << c.utf8;
    }
}
