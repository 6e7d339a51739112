// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/web/web_keys.h"

#include <gtest/gtest.h>

namespace {

using Kind = ConsoleKey::Kind;

} // namespace

// The browser names keys as KeyboardEvent.key does; each means what the same key means
// in the window.
TEST(WebKeys, KeyboardEventsBecomeTheWindowsConsoleKeys) {
    const struct {
        const char* key;
        bool control;
        bool alt;
        std::vector<ConsoleKey> expected;
    } cases[] = {
        {"a", false, false, {{Kind::Character, 'a'}}},
        {"A", false, false, {{Kind::Character, 'A'}}},
        {" ", false, false, {{Kind::Character, ' '}}},
        {"ü", false, false, {{Kind::Character, 0x81}}},
        {"€", false, false, {}},
        {"Enter", false, false, {{Kind::Character, 13}}},
        {"Escape", false, false, {{Kind::Character, 27}}},
        {"Backspace", false, false, {{Kind::Character, 8}}},
        {"Tab", false, false, {{Kind::Character, 9}}},
        {"F1", false, false, {{Kind::Extended, 0x3B}}},
        {"F12", false, false, {{Kind::Extended, 0x86}}},
        {"ArrowUp", false, false, {{Kind::Extended, 0x48}}},
        {"ArrowLeft", false, false, {{Kind::Extended, 0x4B}}},
        {"PageDown", false, false, {{Kind::Extended, 0x51}}},
        {"Delete", false, false, {{Kind::Extended, 0x53}}},
        {"c", true, false, {{Kind::Break, 0}}},
        {"C", true, false, {{Kind::Break, 0}}},
        {"Pause", true, false, {{Kind::Break, 0}}},
        {"Cancel", true, false, {{Kind::Break, 0}}},
        {"a", true, false, {{Kind::Character, 1}}},
        {"z", true, false, {{Kind::Character, 26}}},
        // AltGr comes as Ctrl with Alt, and types what the layout gives.
        {"@", true, true, {{Kind::Character, '@'}}},
        // Alt+Enter is the page's full screen; modifiers alone, keys with no code, Pause
        // alone and Ctrl with a key that is no letter are nothing.
        {"Enter", false, true, {}},
        {"Shift", false, false, {}},
        {"Control", true, false, {}},
        {"Pause", false, false, {}},
        {"CapsLock", false, false, {}},
        {"Unidentified", false, false, {}},
        {"1", true, false, {}},
        {"", false, false, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(consoleKeysForKeyboardEvent(c.key, c.control, c.alt), c.expected)
            << c.key << (c.control ? " with Ctrl" : "") << (c.alt ? " with Alt" : "");
    }
}
