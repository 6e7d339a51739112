// SPDX-License-Identifier: GPL-2.0-or-later
#include "opening_record.h"

#include "console/text_console.h"
#include "opening/run_opening.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

// Gives the opening's tests their shared run and expected data. A run attaches the recorder to the
// host first, plays the opening to its end, and only then copies the tones, the schedule and the
// keyboard state, so these describe the finished opening. The other functions look up a shown
// screen by its time and build the start-up screen and chirps that tests compare with.
OpeningRecord recordOpening(HeadlessHost& host) {
    OpeningRecord record;
    recordShows(host, record.shows);
    TextConsole console(host);
    runOpening(console);
    record.tones = host.tones();
    record.endMs = console.scheduleMs();
    record.keyWaiting = console.keyPressed();
    return record;
}

// The reference points into record.shows, so the record must outlive it.
const ShownScreen& shownAt(const OpeningRecord& record, std::int64_t atMs) {
    const auto found =
        std::find_if(record.shows.begin(), record.shows.end(),
                     [atMs](const ShownScreen& shown) { return shown.atMs == atMs; });
    if (found == record.shows.end()) {
        ADD_FAILURE() << "no screen shown at " << atMs << " ms";
        // ADD_FAILURE does not leave the function, and there is no screen to return, so the throw
        // ends the test.
        throw std::runtime_error("no screen shown at " + std::to_string(atMs) + " ms");
    }
    return *found;
}

ScreenState markedStartup(std::uint8_t attributeUnderCursor) {
    ScreenState startup;
    for (int row = 1; row <= SCREEN_ROWS; ++row) {
        for (int column = 1; column <= SCREEN_COLUMNS; ++column) {
            const std::size_t offset = cellOffset(column, row);
            startup.cells[offset] = static_cast<std::uint8_t>('A' + (column + row) % 26);
            // The cast keeps the low byte: column 80 of row 25 gives 365, stored as 109.
            startup.cells[offset + 1] = static_cast<std::uint8_t>(column * 3 + row * 5);
        }
    }
    startup.cursorColumn = 10;
    startup.cursorRow = 5;
    // Must follow the loop, which writes this cell too.
    startup.cells[cellOffset(10, 5) + 1] = attributeUnderCursor;
    return startup;
}

std::vector<ToneChange> chirpTones(std::int64_t startMs, int base) {
    struct ChirpTone {
        int durationMs;
        int baseTimes;
        int addedHz;
    };
    // Each pitch is baseTimes * base + addedHz: on base 957 the fourth tone is 2 * 957 + 700 =
    // 2614 Hz.
    constexpr ChirpTone CHIRP[] = {{6, 1, 500}, {4, 1, 550}, {4, 1, 500}, {6, 2, 700}, {4, 3, 500}};
    std::vector<ToneChange> tones;
    std::int64_t atMs = startMs;
    for (const ChirpTone& tone : CHIRP) {
        tones.push_back({atMs, static_cast<std::uint16_t>(tone.baseTimes * base + tone.addedHz)});
        atMs += tone.durationMs;
    }
    return tones;
}
