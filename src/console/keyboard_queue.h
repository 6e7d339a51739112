// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "console/console_key.h"

#include <cstddef>
#include <cstdint>
#include <deque>

// The keyboard buffer between a host, which fills it, and the console, which empties it.
// An extended key is two bytes, 0 and then its scan code, as readKey hands them out.
class KeyboardQueue {
public:
    // Like the PC's type-ahead buffer it holds a bounded number of keys; further keys are
    // dropped until the program reads some.
    static constexpr std::size_t CAPACITY_BYTES = 32;

    // The one way keys come in, from every host.
    void push(const ConsoleKey& key);

    bool hasKey() const { return !bytes_.empty(); }
    std::uint8_t takeKey();
    bool breakPending() const { return breakPending_; }
    void clearBreak() { breakPending_ = false; }

private:
    void pushCharacter(std::uint8_t character);
    void pushExtended(std::uint8_t scanCode);

    std::deque<std::uint8_t> bytes_;
    bool breakPending_ = false;
};
