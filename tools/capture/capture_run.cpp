// SPDX-License-Identifier: GPL-2.0-or-later
#include "capture_run.h"

#include "console/program_exit.h"
#include "driver/run_intro.h"

#include <algorithm>
#include <numeric>
#include <string>

namespace {

// Hands each requested time the screen as it stands then: after every write scheduled at
// or before it. Writes scheduled at a time all come before the wait that leaves it, so
// the screen shown at atMs holds until the next show at a later time.
class SnapshotTaker {
public:
    SnapshotTaker(const std::vector<std::int64_t>& atMs, const ScreenState& startup)
        : atMs_(atMs), snapshots_(atMs.size()), order_(atMs.size()), latest_(startup) {
        std::iota(order_.begin(), order_.end(), std::size_t{0});
        std::stable_sort(order_.begin(), order_.end(),
                         [&](std::size_t a, std::size_t b) { return atMs_[a] < atMs_[b]; });
    }

    void onShow(std::int64_t nowMs, const ScreenState& screen) {
        takeBefore(nowMs);
        latest_ = screen;
    }

    // The run is over at endMs: every time still waiting gets the last screen.
    std::vector<ScreenState> finish() {
        for (; next_ < order_.size(); ++next_) {
            snapshots_[order_[next_]] = latest_;
        }
        return std::move(snapshots_);
    }

private:
    void takeBefore(std::int64_t nowMs) {
        for (; next_ < order_.size() && atMs_[order_[next_]] < nowMs; ++next_) {
            snapshots_[order_[next_]] = latest_;
        }
    }

    const std::vector<std::int64_t>& atMs_;
    std::vector<ScreenState> snapshots_;
    std::vector<std::size_t> order_;
    std::size_t next_ = 0;
    ScreenState latest_;
};

} // namespace

CaptureResult runCapture(const CaptureRequest& request) {
    HeadlessHost host;
    for (const std::int64_t atMs : request.keyAtMs) {
        host.pressKeyAt(atMs, request.keyCode);
    }
    for (const std::int64_t atMs : request.breakAtMs) {
        host.breakAt(atMs);
    }
    host.setTimeOfDay(request.timeOfDay);
    if (request.untilMs) {
        host.stopAt(*request.untilMs);
    }
    SnapshotTaker taker(request.snapshotAtMs, host.startupScreen());
    host.observeShows(
        [&taker](std::int64_t nowMs, const ScreenState& screen) { taker.onShow(nowMs, screen); });

    CaptureResult result;
    try {
        runIntro(host, request.picture);
    } catch (const ProgramExit& exit) {
        result.programEnded = true;
        result.exitCode = exit.code;
    } catch (const RunStopped&) {
        result.programEnded = false;
    }
    result.endMs = host.nowMs();
    result.snapshots = taker.finish();
    result.tones = host.tones();
    return result;
}

std::vector<std::uint8_t> dumpBytes(const ScreenState& screen) {
    std::vector<std::uint8_t> bytes(screen.cells.begin(), screen.cells.end());
    bytes.push_back(static_cast<std::uint8_t>(screen.cursorColumn));
    bytes.push_back(static_cast<std::uint8_t>(screen.cursorRow));
    bytes.push_back(screen.textAttr);
    bytes.push_back(screen.cursorHidden ? 1 : 0);
    return bytes;
}

std::string tonesText(const std::vector<ToneChange>& tones) {
    std::string text;
    for (const ToneChange& tone : tones) {
        text += std::to_string(tone.atMs);
        text += tone.pitchHz == 0 ? std::string(" off") : " " + std::to_string(tone.pitchHz);
        text += '\n';
    }
    return text;
}
