// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "console/console_host.h"
#include "console/screen_memory.h"
#include "hosts/headless/headless_host.h"
#include "measure/shown_screens.h"

#include <cstdint>
#include <vector>

struct OpeningRecord {
    std::vector<ShownScreen> shows;
    std::vector<ToneChange> tones;
    std::int64_t endMs = 0;  // the console's schedule when runOpening returned
    bool keyWaiting = false; // a key still queued afterwards
};

// Runs runOpening alone on a console over the host.
OpeningRecord recordOpening(HeadlessHost& host);

// The screen shown at atMs; fails the test when there was none.
const ShownScreen& shownAt(const OpeningRecord& record, std::int64_t atMs);

// A start-up screen in which no cell is a blank: letters in assorted colours, with the
// given attribute under the cursor on column 10 of row 5.
ScreenState markedStartup(std::uint8_t attributeUnderCursor);

// The five tones of a chirp on base, starting at startMs (6, 4, 4, 6 and 4 ms long).
std::vector<ToneChange> chirpTones(std::int64_t startMs, int base);

// When the presents box starts and when the title wave's frames start, with no key.
inline constexpr std::int64_t BOX_START_MS = 700 + 500;
inline constexpr std::int64_t WAVE_START_MS = BOX_START_MS + 144 * 24;
// The box's 144 chirps of five tones and the silence after each letter and the word.
inline constexpr std::size_t BOX_TONES = 144 * 5 + 4;
