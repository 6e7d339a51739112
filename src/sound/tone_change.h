// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

// One speaker change: a tone of pitchHz from schedule time atMs on, or silence for 0.
struct ToneChange {
    std::int64_t atMs;
    std::uint16_t pitchHz;

    friend bool operator==(const ToneChange&, const ToneChange&) = default;
};
