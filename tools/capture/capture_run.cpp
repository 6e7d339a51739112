// SPDX-License-Identifier: GPL-2.0-or-later
#include "capture_run.h"

#include "console/program_exit.h"
#include "hosts/headless/headless_host.h"
#include "show/run_intro.h"

#include <algorithm>
#include <limits>

namespace {

// Hands the outputs each screen with the span of time it stood. Writes scheduled at a time
// all come before the wait that leaves it, so the screen shown at a time holds until the
// next show at a later time.
class StandingScreen {
public:
    StandingScreen(const ScreenState& startup, std::span<CaptureOutput* const> outputs)
        : screen_(startup), outputs_(outputs) {}

    void onShow(std::int64_t nowMs, const ScreenState& screen) {
        if (nowMs > fromMs_) {
            handOver(nowMs);
            fromMs_ = nowMs;
        }
        screen_ = screen;
    }

    void onEnd(std::int64_t endMs) { handOver(endMs + 1); }

private:
    void handOver(std::int64_t untilMs) {
        for (CaptureOutput* output : outputs_) {
            output->onScreen(screen_, fromMs_, untilMs);
        }
    }

    ScreenState screen_;
    std::int64_t fromMs_ = 0;
    std::span<CaptureOutput* const> outputs_;
};

} // namespace

std::int64_t earliestEndMs(const CaptureRequest& request) {
    std::int64_t earliest = request.untilMs.value_or(std::numeric_limits<std::int64_t>::max());
    for (const auto* times : {&request.keyAtMs, &request.breakAtMs}) {
        if (!times->empty()) {
            earliest = std::min(earliest, *std::min_element(times->begin(), times->end()));
        }
    }
    return earliest;
}

RunLength expectedLength(const CaptureRequest& request) {
    // The show runs alone at some 28,000 times real time: an hour of it in about 0.13 s,
    // which the video's encoding takes hundreds of times over.
    constexpr std::int64_t LONGEST_DRY_RUN_MS = 3'600'000;
    const std::int64_t earliestMs = earliestEndMs(request);
    if (request.untilMs && *request.untilMs == earliestMs) {
        // The program ends only after a key or Ctrl-Break: at the earliest at the
        // millisecond it comes, and the run stops there anyway.
        return {earliestMs, true};
    }
    if (earliestMs > LONGEST_DRY_RUN_MS) {
        return {earliestMs, false};
    }
    return {runCapture(request, {}).endMs, true};
}

RunEnd runCapture(const CaptureRequest& request, std::span<CaptureOutput* const> outputs) {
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
    StandingScreen standing(host.startupScreen(), outputs);
    host.observeShows([&standing](std::int64_t nowMs, const ScreenState& screen) {
        standing.onShow(nowMs, screen);
    });
    host.observeTones([outputs](const ToneChange& tone) {
        for (CaptureOutput* output : outputs) {
            output->onTone(tone);
        }
    });

    RunEnd end;
    try {
        runIntro(host, request.picture);
    } catch (const ProgramExit& exit) {
        end.programEnded = true;
        end.exitCode = exit.code;
    } catch (const RunStopped&) {
        end.programEnded = false;
    }
    end.endMs = host.nowMs();
    standing.onEnd(end.endMs);
    return end;
}
