// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/common/pending_keys.h"

void PendingKeys::deliverTo(KeyboardQueue& keyboard) {
    for (const ConsoleKey& key : keys_) {
        switch (key.kind) {
        case ConsoleKey::Kind::Character:
            keyboard.pushKey(key.code);
            break;
        case ConsoleKey::Kind::Extended:
            keyboard.pushExtendedKey(key.code);
            break;
        case ConsoleKey::Kind::Break:
            keyboard.pushBreak();
            break;
        }
    }
    keys_.clear();
}
