// SPDX-License-Identifier: GPL-2.0-or-later
#include "screen_at_time.h"

#include "output_file.h"

// Waits for the one screen whose span holds the wanted time and hands it to the taker once. Each
// onScreen call tests its span until one fits; finish, called at the run's end, throws if none
// did.
ScreenAtTime::ScreenAtTime(std::int64_t atMs, std::string path, Taker take)
    : atMs_(atMs), path_(std::move(path)), take_(std::move(take)) {}

void ScreenAtTime::onScreen(const ScreenState& screen, std::int64_t fromMs, std::int64_t untilMs) {
    // The span is half-open: with atMs_ 500, a screen shown from 400 until 500 is passed over and
    // the one from 500 on is taken.
    if (!taken_ && fromMs <= atMs_ && atMs_ < untilMs) {
        taken_ = true;
        take_(screen);
    }
}

void ScreenAtTime::finish(std::int64_t endMs) {
    if (!taken_) {
        throw OutputError(path_, "the run ended at " + std::to_string(endMs) + " ms, before " +
                                     std::to_string(atMs_) + " ms");
    }
}

// The cells come first, then four bytes of state, the cursor's position cut to a byte each.
std::vector<std::uint8_t> dumpBytes(const ScreenState& screen) {
    std::vector<std::uint8_t> bytes(screen.cells.begin(), screen.cells.end());
    bytes.push_back(static_cast<std::uint8_t>(screen.cursorColumn));
    bytes.push_back(static_cast<std::uint8_t>(screen.cursorRow));
    bytes.push_back(screen.textAttr);
    bytes.push_back(screen.cursorHidden ? 1 : 0);
    return bytes;
}
