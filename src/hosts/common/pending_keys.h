// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "console/keyboard_queue.h"

#include <cstdint>
#include <deque>

// What one key press means to the console.
struct ConsoleKey {
    enum class Kind { Character, Extended, Break };
    Kind kind;
    std::uint8_t code = 0; // the character, or the scan code of an extended key

    friend bool operator==(const ConsoleKey&, const ConsoleKey&) = default;
};

// The keys and breaks a host has taken in but not yet handed to the console.
class PendingKeys {
public:
    void push(const ConsoleKey& key) { keys_.push_back(key); }
    bool empty() const { return keys_.empty(); }
    void deliverTo(KeyboardQueue& keyboard);

private:
    std::deque<ConsoleKey> keys_;
};
