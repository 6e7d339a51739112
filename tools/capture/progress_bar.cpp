// SPDX-License-Identifier: GPL-2.0-or-later
#include "progress_bar.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr int BAR_CELLS = 30;
constexpr auto REDRAW_EVERY = std::chrono::milliseconds(100);

void writeError(const std::string& text) {
    // Progress is a courtesy: a terminal that takes none of it changes nothing.
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, text.data(), text.size());
}

// The columns of the terminal standard error shows on, looked up at every redraw, so that
// a resized window is followed; none when it does not say.
std::optional<std::size_t> terminalColumns() {
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) {
        return std::nullopt;
    }
    return size.ws_col;
}

} // namespace

ProgressBar::ProgressBar(std::optional<std::int64_t> totalMs)
    : shown_(isatty(STDERR_FILENO) == 1), totalMs_(totalMs), start_(Clock::now()),
      lastDrawn_(start_) {}

ProgressBar::~ProgressBar() {
    clear();
}

void ProgressBar::update(std::int64_t doneMs) {
    const Clock::time_point now = Clock::now();
    if (!shown_ || now - lastDrawn_ < REDRAW_EVERY) {
        return;
    }
    lastDrawn_ = now;
    const double wallSeconds = std::chrono::duration<double>(now - start_).count();
    const double doneSeconds = static_cast<double>(doneMs) / 1000;
    std::string line = "\r";
    std::array<char, 96> figures{};
    if (totalMs_ && *totalMs_ > 0) {
        // A key's run goes on past the key for the tune step and the wipe.
        const std::int64_t totalMs = std::max(*totalMs_, doneMs);
        const double share = static_cast<double>(doneMs) / static_cast<double>(totalMs);
        const int filled = static_cast<int>(share * BAR_CELLS);
        line += '[' + std::string(static_cast<std::size_t>(filled), '#') +
                std::string(static_cast<std::size_t>(BAR_CELLS - filled), '.') + "] ";
        std::snprintf(figures.data(), figures.size(), "%.1f s of %.1f s, %.1fx real time",
                      doneSeconds, static_cast<double>(totalMs) / 1000, doneSeconds / wallSeconds);
    } else {
        std::snprintf(figures.data(), figures.size(), "%.1f s encoded, %.1fx real time",
                      doneSeconds, doneSeconds / wallSeconds);
    }
    line += figures.data();
    // Kept short of the last column: a line that wraps is not gone back over by the
    // carriage return, and each redraw would leave one behind.
    if (const std::optional<std::size_t> columns = terminalColumns()) {
        line.resize(std::min(line.size(), *columns)); // the "\r" and columns - 1 characters
    }
    line += "\x1b[K";
    writeError(line);
    drawn_ = true;
}

void ProgressBar::clear() {
    if (drawn_) {
        writeError("\r\x1b[K");
        drawn_ = false;
    }
}
