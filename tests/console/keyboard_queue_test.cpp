// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/keyboard_queue.h"

#include <gtest/gtest.h>
#include <string>

// Checks how pushed keys come back out as bytes: a character key gives one, an extended key gives
// a 0 and then its code, so three pushes make four takes here. A full queue and Ctrl-Break are
// covered as well.
TEST(KeyboardQueue, HandsOutKeysInOrderWithExtendedKeysAsTwoBytes) {
    KeyboardQueue keyboard;
    keyboard.push(ConsoleKey::character('a'));
    keyboard.push(ConsoleKey::extended(0x48));
    keyboard.push(ConsoleKey::character(13));
    std::vector<int> taken;
    while (keyboard.hasKey()) {
        taken.push_back(keyboard.takeKey());
    }
    EXPECT_EQ(taken, (std::vector<int>{'a', 0, 0x48, 13}));
}

TEST(KeyboardQueue, DropsKeysWhenFullButNeverHalfAnExtendedKey) {
    KeyboardQueue keyboard;
    for (std::size_t count = 0; count + 1 < KeyboardQueue::CAPACITY_BYTES; ++count) {
        keyboard.push(ConsoleKey::character('x'));
    }
    // One byte is still free, too few for the two an extended key needs, so that key is dropped
    // whole and the 'y' after it fits.
    keyboard.push(ConsoleKey::extended(0x50));
    keyboard.push(ConsoleKey::character('y'));
    std::string held;
    while (keyboard.hasKey()) {
        held += static_cast<char>(keyboard.takeKey());
    }
    EXPECT_EQ(held, std::string(KeyboardQueue::CAPACITY_BYTES - 1, 'x') + "y");
}

TEST(KeyboardQueue, TakesCtrlBreakAsAPendingBreakRatherThanAKey) {
    KeyboardQueue keyboard;
    keyboard.push(ConsoleKey::ctrlBreak());
    EXPECT_TRUE(keyboard.breakPending());
    EXPECT_FALSE(keyboard.hasKey());
}
