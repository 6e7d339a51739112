// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/keyboard_queue.h"

#include <gtest/gtest.h>
#include <string>

TEST(KeyboardQueue, HandsOutKeysInOrderWithExtendedKeysAsTwoBytes) {
    KeyboardQueue keyboard;
    keyboard.pushKey('a');
    keyboard.pushExtendedKey(0x48);
    keyboard.pushKey(13);
    std::vector<int> taken;
    while (keyboard.hasKey()) {
        taken.push_back(keyboard.takeKey());
    }
    EXPECT_EQ(taken, (std::vector<int>{'a', 0, 0x48, 13}));
}

TEST(KeyboardQueue, DropsKeysWhenFullButNeverHalfAnExtendedKey) {
    KeyboardQueue keyboard;
    for (std::size_t count = 0; count + 1 < KeyboardQueue::CAPACITY_BYTES; ++count) {
        keyboard.pushKey('x');
    }
    keyboard.pushExtendedKey(0x50);
    keyboard.pushKey('y');
    std::string held;
    while (keyboard.hasKey()) {
        held += static_cast<char>(keyboard.takeKey());
    }
    EXPECT_EQ(held, std::string(KeyboardQueue::CAPACITY_BYTES - 1, 'x') + "y");
}
