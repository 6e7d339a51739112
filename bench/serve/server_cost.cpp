// SPDX-License-Identifier: GPL-2.0-or-later
#include "serve/server_cost.h"

#include <algorithm>
#include <limits>

namespace {

// Works out what one viewer costs the server, from samples of its running CPU total and the
// generator's records of who watched when. Each cost comes from a window of time: the CPU spent in
// it, less the share already explained, is divided among the viewers. The SSH cost is found first,
// where SSH viewers are alone; the telnet cost needs it, and the login cost needs both. A figure
// that the samples or windows cannot support is left empty, and so are those that depend on it.
constexpr std::int64_t NS_PER_MS = 1'000'000;
// A viewer's first screen, or the last telnet viewer's close, settles this long before a
// window may begin.
constexpr std::int64_t SETTLE_NS = 500 * NS_PER_MS;
// Shorter windows than this hold too few of the kernel's clock ticks to be read.
constexpr std::int64_t SHORTEST_WINDOW_NS = 500 * NS_PER_MS;

// Starts without bounds and is narrowed by max on the start and min on the end.
struct Window {
    std::int64_t fromNs = std::numeric_limits<std::int64_t>::min();
    std::int64_t toNs = std::numeric_limits<std::int64_t>::max();
    // Where nothing bounded it, a window is not one.
    bool usable() const {
        // The bounds are tested before the subtraction, which could overflow on the limit values.
        return fromNs != std::numeric_limits<std::int64_t>::min() &&
               toNs != std::numeric_limits<std::int64_t>::max() && fromNs < toNs &&
               toNs - fromNs >= SHORTEST_WINDOW_NS;
    }
};

// Only these viewers shape a window or add viewer seconds.
bool present(const ViewerRecord& viewer) {
    return viewer.outcome == ViewerOutcome::Watched || viewer.outcome == ViewerOutcome::Cut;
}
// The first screen is timed from the connect; a viewer without one counts from the connect itself.
std::int64_t watchFromNs(const ViewerRecord& viewer) {
    return viewer.connectNs + viewer.firstScreenNs.value_or(0);
}
std::int64_t closeNs(const ViewerRecord& viewer) {
    return viewer.connectNs + viewer.connectedForNs;
}

// The server's CPU seconds over the window, between samples as if spent evenly.
std::optional<double> cpuIn(const std::vector<CpuSample>& cpu, Window window) {
    if (!window.usable()) {
        return std::nullopt;
    }
    // Needs samples sorted by time, as lower_bound does. A moment before the first sample or after
    // the last gives nothing, since there is no pair to read between.
    const auto at = [&cpu](std::int64_t ns) -> std::optional<double> {
        const auto after = std::lower_bound(
            cpu.begin(), cpu.end(), ns,
            [](const CpuSample& sample, std::int64_t value) { return sample.atNs < value; });
        if (after == cpu.end() || (after == cpu.begin() && after->atNs != ns)) {
            return std::nullopt;
        }
        if (after->atNs == ns) {
            return after->cpuSeconds;
        }
        const CpuSample& before = *(after - 1);
        const double part =
            static_cast<double>(ns - before.atNs) / static_cast<double>(after->atNs - before.atNs);
        // With 2.0 s at 1,000 ms and 2.4 s at 2,000 ms, the moment 1,500 ms gives 2.2 s.
        return before.cpuSeconds + part * (after->cpuSeconds - before.cpuSeconds);
    };
    const std::optional<double> from = at(window.fromNs);
    const std::optional<double> to = at(window.toNs);
    if (!from || !to) {
        return std::nullopt;
    }
    return *to - *from;
}

// The seconds that viewers of the transport watched within the window, summed.
double viewerSeconds(const std::vector<ViewerRecord>& viewers, ViewerTransport transport,
                     Window window) {
    double seconds = 0;
    for (const ViewerRecord& viewer : viewers) {
        if (viewer.transport != transport || !present(viewer)) {
            continue;
        }
        const std::int64_t fromNs = std::max(watchFromNs(viewer), window.fromNs);
        const std::int64_t toNs = std::min(closeNs(viewer), window.toNs);
        // A viewer watching from 1 s to 4 s adds 2 s to a window from 2 s to 5 s; one that left
        // before it would come out negative, so it adds 0.
        seconds += static_cast<double>(std::max<std::int64_t>(toNs - fromNs, 0)) / 1e9;
    }
    return seconds;
}

// From SETTLE_NS past the last first screen of the chosen viewers to the first close of
// those the generator closed.
template <typename Chosen>
Window allWatching(const std::vector<ViewerRecord>& viewers, Chosen&& chosen) {
    Window window;
    for (const ViewerRecord& viewer : viewers) {
        if (present(viewer) && chosen(viewer)) {
            window.fromNs = std::max(window.fromNs, watchFromNs(viewer) + SETTLE_NS);
            // A viewer that was cut does not end the window; viewerSeconds counts it only up to
            // its close. If none was Watched, the end stays unbounded and the window unusable.
            if (viewer.outcome == ViewerOutcome::Watched) {
                window.toNs = std::min(window.toNs, closeNs(viewer));
            }
        }
    }
    return window;
}

bool overSsh(const ViewerRecord& viewer) {
    return viewer.transport == ViewerTransport::Ssh;
}

// CPU seconds per viewer second are cores per viewer: 0.6 s over 30 gives 0.02.
std::optional<double> perViewer(std::optional<double> cpuSeconds, double viewerSeconds) {
    if (!cpuSeconds || viewerSeconds <= 0) {
        return std::nullopt;
    }
    return *cpuSeconds / viewerSeconds;
}

// The SSH viewers alone: the window in which all of them watch, from SETTLE_NS after the
// last telnet viewer left.
Window onlySshWatching(const std::vector<ViewerRecord>& viewers) {
    Window window = allWatching(viewers, overSsh);
    for (const ViewerRecord& viewer : viewers) {
        // Wider than present: any telnet viewer not refused pushes the start back. If one outlasts
        // the SSH viewers, the start passes the end and no SSH cost is found.
        if (!overSsh(viewer) && viewer.outcome != ViewerOutcome::Refused) {
            window.fromNs = std::max(window.fromNs, closeNs(viewer) + SETTLE_NS);
        }
    }
    return window;
}

std::optional<double> loginMs(const std::vector<CpuSample>& cpu,
                              const std::vector<ViewerRecord>& viewers, const ViewerCosts& costs) {
    // Starts inside out, so the first login sets both ends.
    Window window{std::numeric_limits<std::int64_t>::max(), 0};
    int logins = 0;
    for (const ViewerRecord& viewer : viewers) {
        if (overSsh(viewer) && viewer.firstScreenNs) {
            window.fromNs = std::min(window.fromNs, viewer.connectNs);
            window.toNs = std::max(window.toNs, watchFromNs(viewer));
            ++logins;
        }
    }
    if (logins == 0) {
        return std::nullopt;
    }
    const double telnetSeconds = viewerSeconds(viewers, ViewerTransport::Telnet, window);
    const std::optional<double> spent = cpuIn(cpu, window);
    // A missing telnet cost matters only if telnet viewers watched during the logins; otherwise
    // the 0 put in for it below multiplies 0.
    if (!spent || !costs.sshCores || (telnetSeconds > 0 && !costs.telnetCores)) {
        return std::nullopt;
    }
    const double watching = costs.telnetCores.value_or(0) * telnetSeconds +
                            *costs.sshCores * viewerSeconds(viewers, ViewerTransport::Ssh, window);
    // Watching counts only from the first screen, so login work stays in the rest: 1.2 s spent
    // less 0.2 s of watching over 20 logins is 50 ms each.
    return (*spent - watching) * 1000 / logins;
}

} // namespace

ViewerCosts viewerCosts(const std::vector<CpuSample>& cpu,
                        const std::vector<ViewerRecord>& viewers) {
    ViewerCosts costs;
    const Window sshAlone = onlySshWatching(viewers);
    costs.sshCores =
        perViewer(cpuIn(cpu, sshAlone), viewerSeconds(viewers, ViewerTransport::Ssh, sshAlone));
    const Window all = allWatching(viewers, [](const ViewerRecord&) { return true; });
    const double sshSeconds = viewerSeconds(viewers, ViewerTransport::Ssh, all);
    std::optional<double> telnetCpu = cpuIn(cpu, all);
    if (telnetCpu && sshSeconds > 0) {
        // Without an SSH cost the telnet figure is dropped, as it would otherwise carry the SSH
        // viewers' share.
        telnetCpu = costs.sshCores ? std::optional(*telnetCpu - *costs.sshCores * sshSeconds)
                                   : std::nullopt;
    }
    costs.telnetCores = perViewer(telnetCpu, viewerSeconds(viewers, ViewerTransport::Telnet, all));
    // Reads the two costs set above, so it must come last.
    costs.sshLoginMs = loginMs(cpu, viewers, costs);
    return costs;
}
