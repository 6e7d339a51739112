// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "capture_output.h"

#include <functional>
#include <string>
#include <vector>

// The screen at one time of the run, handed to `take` as soon as it is known: the screen
// after every write scheduled at or before that time.
class ScreenAtTime final : public CaptureOutput {
public:
    using Taker = std::function<void(const ScreenState& screen)>;

    // path names the file it goes to, for the error when the run ends before atMs.
    ScreenAtTime(std::int64_t atMs, std::string path, Taker take);

    void onScreen(const ScreenState& screen, std::int64_t fromMs, std::int64_t untilMs) override;
    // Throws OutputError when the run ended before atMs.
    void finish(std::int64_t endMs) override;

private:
    std::int64_t atMs_;
    std::string path_;
    Taker take_;
    bool taken_ = false;
};

// The 4,004-byte dump: screen memory, cursor column and row, TextAttr, cursor hidden.
std::vector<std::uint8_t> dumpBytes(const ScreenState& screen);
