// SPDX-License-Identifier: GPL-2.0-or-later
#include "progress_bar.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr std::size_t BAR_CELLS = 30;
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

std::string progressLine(std::int64_t doneMs, const RunLength& length, double wallSeconds) {
    // A run to a bound goes on past it, for the tune step after a key and the wipe.
    const std::int64_t totalMs = std::max(length.ms, doneMs);
    const double share =
        totalMs > 0 ? static_cast<double>(doneMs) / static_cast<double>(totalMs) : 1.0;
    const auto filled = static_cast<std::size_t>(share * BAR_CELLS);
    std::array<char, 96> figures{};
    std::snprintf(figures.data(), figures.size(), "%.1f s of %s%.1f s, %.1fx real time",
                  static_cast<double>(doneMs) / 1000, length.exact ? "" : "at least ",
                  static_cast<double>(totalMs) / 1000,
                  static_cast<double>(doneMs) / 1000 / wallSeconds);
    return '[' + std::string(filled, '#') + std::string(BAR_CELLS - filled, '.') + "] " +
           figures.data();
}

ProgressBar::ProgressBar(RunLength length)
    : shown_(isatty(STDERR_FILENO) == 1), length_(length), start_(Clock::now()),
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
    std::string line =
        "\r" + progressLine(doneMs, length_, std::chrono::duration<double>(now - start_).count());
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
