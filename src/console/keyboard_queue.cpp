// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/keyboard_queue.h"

// Sorts arriving input into a bounded first-in, first-out byte buffer or, for Ctrl-Break, into a
// flag that takes no room there.
void KeyboardQueue::push(const ConsoleKey& key) {
    switch (key.kind) {
    case ConsoleKey::Kind::Character:
        pushCharacter(key.code);
        break;
    case ConsoleKey::Kind::Extended:
        pushExtended(key.code);
        break;
    case ConsoleKey::Kind::Break:
        breakPending_ = true;
        break;
    }
}

void KeyboardQueue::pushCharacter(std::uint8_t character) {
    if (bytes_.size() < CAPACITY_BYTES) {
        bytes_.push_back(character);
    }
}

// Both bytes go in or neither: with 31 stored, a character still fits but an extended key is
// dropped.
void KeyboardQueue::pushExtended(std::uint8_t scanCode) {
    if (bytes_.size() + 2 <= CAPACITY_BYTES) {
        bytes_.push_back(0);
        bytes_.push_back(scanCode);
    }
}

// Needs hasKey() to be true, since front() on an empty deque is undefined.
std::uint8_t KeyboardQueue::takeKey() {
    const std::uint8_t byte = bytes_.front();
    bytes_.pop_front();
    return byte;
}
