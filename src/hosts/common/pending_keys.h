// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "console/console_key.h"
#include "console/keyboard_queue.h"

#include <cstdint>
#include <deque>

// The keys and breaks a host has taken in but not yet handed to the console.
class PendingKeys {
public:
    void push(const ConsoleKey& key) { keys_.push_back(key); }
    bool empty() const { return keys_.empty(); }
    void deliverTo(KeyboardQueue& keyboard);

private:
    std::deque<ConsoleKey> keys_;
};
