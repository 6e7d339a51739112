// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/keyboard_queue.h"

void KeyboardQueue::pushKey(std::uint8_t character) {
    if (bytes_.size() < CAPACITY_BYTES) {
        bytes_.push_back(character);
    }
}

void KeyboardQueue::pushExtendedKey(std::uint8_t scanCode) {
    if (bytes_.size() + 2 <= CAPACITY_BYTES) {
        bytes_.push_back(0);
        bytes_.push_back(scanCode);
    }
}

std::uint8_t KeyboardQueue::takeKey() {
    const std::uint8_t byte = bytes_.front();
    bytes_.pop_front();
    return byte;
}
