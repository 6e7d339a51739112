// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/common/pending_keys.h"

// Hands the keys over oldest first, then forgets them.
void PendingKeys::deliverTo(KeyboardQueue& keyboard) {
    for (const ConsoleKey& key : keys_) {
        keyboard.push(key);
    }
    keys_.clear();
}
