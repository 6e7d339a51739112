// SPDX-License-Identifier: GPL-2.0-or-later
#include "serve/load_figures.h"

#include "measure/first_pass_schedule.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Boils the viewers' records down to one set of load figures. A single walk over the records
// counts outcomes for all viewers, but gathers bytes, lateness and first-screen times only from
// those that read everything. Those values are pooled across viewers and reduced to percentiles at
// the end, while the pace figure keeps the worst single viewer. The percentile step reorders the
// vector it is given.
double percentile(std::vector<double>& values, double fraction) {
    if (values.empty()) {
        return 0;
    }
    // The position is rounded down, with no interpolation: for 100 values and 0.99, 0.99 * 99 =
    // 98.01 picks index 98.
    const auto at = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at),
                     values.end());
    return values[at];
}

bool readsEverything(const ViewerRecord& viewer) {
    return viewer.kind == ViewerKind::Reading || viewer.kind == ViewerKind::Sampled;
}

// One viewer's scroller frames against the pace: their lateness, and how far the pace ran.
double addLateness(const ViewerRecord& viewer, std::int64_t scrollerFromMs,
                   std::vector<double>& lateness, std::vector<double>& frameBytes) {
    std::vector<std::pair<double, std::int64_t>> onGrid; // arrival, grid step
    for (const FrameArrival& frame : viewer.frames) {
        const double atMs = frame.sinceConnectUs / 1000.0;
        if (atMs < static_cast<double>(scrollerFromMs)) {
            continue;
        }
        const double firstMs = onGrid.empty() ? atMs : onGrid.front().first;
        // Rounding to the nearest step lets a missing frame leave a gap in the grid without making
        // later frames look late: 165 ms after the first frame is step 2.
        onGrid.emplace_back(atMs, std::llround((atMs - firstMs) / FRAME_MS));
        frameBytes.push_back(frame.bytes);
    }
    if (onGrid.size() < 2) {
        return 0;
    }
    double earliest = onGrid.front().first;
    for (const auto& [atMs, step] : onGrid) {
        // The first frame may itself have been late, so the grid is shifted to the frame that was
        // earliest for its step. Arrivals at 1000, 1075 and 1165 ms have steps 0, 1 and 2 and
        // stand at 1000, 995 and 1005, which makes them 5, 0 and 10 ms late.
        earliest = std::min(earliest, atMs - static_cast<double>(step * FRAME_MS));
    }
    for (const auto& [atMs, step] : onGrid) {
        lateness.push_back(atMs - static_cast<double>(step * FRAME_MS) - earliest);
    }
    const auto& [lastMs, lastStep] = onGrid.back();
    // All frames fell on the first step, so there is no span to divide by.
    if (lastStep == 0) {
        return 0;
    }
    // The distance from the nominal pace in percent, fast or slow alike: 165 ms over two steps is
    // 165 / 160, or about 3.1.
    return std::abs((lastMs - onGrid.front().first) / static_cast<double>(lastStep * FRAME_MS) -
                    1) *
           100;
}

int mostAtOnce(const std::vector<ViewerRecord>& viewers) {
    std::vector<std::pair<std::int64_t, int>> changes;
    for (const ViewerRecord& viewer : viewers) {
        if (viewer.outcome != ViewerOutcome::Refused) {
            changes.emplace_back(viewer.connectNs, 1);
            changes.emplace_back(viewer.connectNs + viewer.connectedForNs, -1);
        }
    }
    // At equal times the -1 sorts before the +1, so a viewer that leaves just as another connects
    // does not overlap it.
    std::sort(changes.begin(), changes.end());
    int open = 0;
    int most = 0;
    for (const auto& change : changes) {
        open += change.second;
        most = std::max(most, open);
    }
    return most;
}

void countOutcome(LoadFigures& figures, const ViewerRecord& viewer) {
    figures.refused += viewer.outcome == ViewerOutcome::Refused;
    figures.busy += viewer.outcome == ViewerOutcome::Busy;
    figures.cut += viewer.outcome == ViewerOutcome::Cut;
    const bool watched = viewer.outcome == ViewerOutcome::Watched;
    figures.watched += watched && viewer.firstScreenNs.has_value();
    // A slow viewer may not have read its first whole screen yet.
    const bool served = watched && (viewer.firstScreenNs || viewer.kind == ViewerKind::Slow);
    // Overlaps the counts above: a refused, busy or cut viewer is also not served, unless it is a
    // stalled one.
    figures.notServed += viewer.kind != ViewerKind::Stalled && !served;
}

} // namespace

std::int64_t scrollerStartMs(std::int64_t firstScrollerFrameMs) {
    return firstScrollerFrameMs + 1000;
}

LoadFigures figuresOf(const std::vector<ViewerRecord>& viewers, std::int64_t scrollerFromMs) {
    LoadFigures figures;
    figures.viewers = static_cast<int>(viewers.size());
    figures.mostAtOnce = mostAtOnce(viewers);
    std::vector<double> lateness;
    std::vector<double> frameBytes;
    std::vector<double> firstScreens;
    double bytes = 0;
    double seconds = 0;
    for (const ViewerRecord& viewer : viewers) {
        countOutcome(figures, viewer);
        if (!readsEverything(viewer)) {
            continue;
        }
        bytes += static_cast<double>(viewer.bytesRead);
        seconds += static_cast<double>(viewer.connectedForNs) / 1e9;
        if (viewer.firstScreenNs) {
            firstScreens.push_back(static_cast<double>(*viewer.firstScreenNs) / 1e6);
        }
        figures.worstPacePercent = std::max(
            figures.worstPacePercent, addLateness(viewer, scrollerFromMs, lateness, frameBytes));
    }
    // Total bytes over total viewer-seconds, so longer connections weigh more: 1000 bytes in 10 s
    // and 3000 in 30 s give 100.
    figures.bytesPerSecondPerViewer = seconds > 0 ? bytes / seconds : 0;
    figures.medianScrollerFrameBytes = percentile(frameBytes, 0.5);
    figures.latenessP50Ms = percentile(lateness, 0.5);
    figures.latenessP99Ms = percentile(lateness, 0.99);
    figures.firstScreenP99Ms = percentile(firstScreens, 0.99);
    return figures;
}
