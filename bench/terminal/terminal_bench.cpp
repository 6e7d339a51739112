// SPDX-License-Identifier: GPL-2.0-or-later
// Runs the terminal front end in a pseudo-terminal to the end of the first scroller pass
// and prints what it cost: wall time against the nominal total of its delays, CPU time,
// wake-ups, bytes written to the terminal, peak memory, and how well the frames kept to
// their schedule. NAME=VALUE arguments are set in the intro's environment; with
// --sound-server the intro plays its sound to a PulseAudio server of the benchmark's own
// (a null sink), whose CPU is shown apart.
#include "common/cpu_time.h"
#include "common/process_stats.h"
#include "console/screen_memory.h"
#include "measure/first_pass_schedule.h"
#include "measure/sound_server.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view SYNC_BEGIN = "\x1b[?2026h";
constexpr std::string_view SYNC_END = "\x1b[?2026l";

struct Update {
    std::int64_t atUs; // from the first output, when its first byte arrived
    std::size_t bytes;
};

// Cuts the output into updates by their synchronized-output marks.
class UpdateSplitter {
public:
    void take(std::string_view chunk, std::int64_t atUs) {
        pending_ += chunk;
        for (;;) {
            if (!open_) {
                const std::size_t begin = pending_.find(SYNC_BEGIN);
                if (begin == std::string::npos) {
                    keepTail();
                    return;
                }
                open_ = Update{atUs, 0};
                pending_.erase(0, begin);
            }
            const std::size_t end = pending_.find(SYNC_END);
            if (end == std::string::npos) {
                open_->bytes += pending_.size();
                pending_.clear();
                return;
            }
            open_->bytes += end + SYNC_END.size();
            updates_.push_back(*open_);
            open_.reset();
            pending_.erase(0, end + SYNC_END.size());
        }
    }
    const std::vector<Update>& updates() const { return updates_; }

private:
    // A mark may be split across reads.
    void keepTail() {
        if (pending_.size() > SYNC_BEGIN.size()) {
            pending_.erase(0, pending_.size() - SYNC_BEGIN.size());
        }
    }

    std::string pending_;
    std::optional<Update> open_;
    std::vector<Update> updates_;
};

std::int64_t msSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

std::int64_t usSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
}

double percentOfCore(double cpuSeconds, std::int64_t overMs) {
    return 100.0 * cpuSeconds * 1000.0 / static_cast<double>(overMs);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(
            stderr, "usage: intro-terminal-bench PATH-TO-INTRO [--sound-server] [NAME=VALUE]...\n");
        return 2;
    }
    std::vector<std::string> environment(argv + 2, argv + argc);
    std::optional<SoundServer> soundServer;
    if (!environment.empty() && environment.front() == "--sound-server") {
        environment.erase(environment.begin());
        if (!soundServer.emplace().started()) {
            std::fprintf(stderr, "intro-terminal-bench: PulseAudio did not start\n");
            return 1;
        }
        environment.insert(environment.end(), soundServer->clientEnvironment().begin(),
                           soundServer->clientEnvironment().end());
    }
    const pid_t serverPid = soundServer ? soundServer->serverPid() : -1;
    const double serverCpuBefore = serverPid > 0 ? sampleProcess(serverPid).cpuSeconds : 0;
    const std::int64_t firstFrameMs = firstScrollerFrameMs();
    const std::int64_t keyMs = keyInLastFrameOfFirstPassMs(firstFrameMs);
    const std::int64_t nominalMs = endWithKeyMs(keyMs);

    winsize window{};
    window.ws_col = SCREEN_COLUMNS;
    window.ws_row = SCREEN_ROWS;
    int master = -1;
    const Clock::time_point start = Clock::now();
    const pid_t child = forkpty(&master, nullptr, nullptr, &window);
    if (child < 0) {
        std::perror("intro-terminal-bench: forkpty");
        return 1;
    }
    if (child == 0) {
        setenv("TERM", "xterm-256color", 1);
        setenv("COLORTERM", "truecolor", 1);
        for (std::string& entry : environment) {
            putenv(entry.data());
        }
        execl(argv[1], argv[1], nullptr);
        _exit(127);
    }

    UpdateSplitter splitter;
    std::size_t totalBytes = 0;
    bool keySent = false;
    std::int64_t keySentMs = 0;
    // The schedule starts when the host has taken the terminal, which it shows at once by
    // switching to the alternate screen; opening the sound device comes before that.
    std::optional<std::int64_t> scheduleStartMs;
    std::int64_t firstOutputUs = 0;
    // The process at the first scroller frame and at the key: what the scroller costs.
    std::optional<ProcessSample> atFirstFrame;
    std::optional<ProcessSample> atKey;
    for (;;) {
        const std::int64_t nowMs = msSince(start);
        if (!atFirstFrame && scheduleStartMs && nowMs - *scheduleStartMs >= firstFrameMs) {
            atFirstFrame = sampleProcess(child);
        }
        if (!keySent && scheduleStartMs && nowMs - *scheduleStartMs >= keyMs) {
            atKey = sampleProcess(child);
            (void)!write(master, " ", 1);
            keySent = true;
            keySentMs = nowMs;
        }
        pollfd output{master, POLLIN, 0};
        const std::int64_t nextMs = atFirstFrame ? keyMs : firstFrameMs;
        const std::int64_t untilKeyMs = scheduleStartMs ? *scheduleStartMs + nextMs - nowMs : 1000;
        poll(&output, 1, keySent ? 1000 : static_cast<int>(std::max<std::int64_t>(0, untilKeyMs)));
        if ((output.revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
            continue;
        }
        char buffer[65536];
        const ssize_t count = read(master, buffer, sizeof buffer);
        if (count <= 0 && errno != EINTR) {
            break; // the intro has closed the terminal: it has ended
        }
        if (count > 0) {
            if (!scheduleStartMs) {
                scheduleStartMs = msSince(start);
                firstOutputUs = usSince(start);
            }
            totalBytes += static_cast<std::size_t>(count);
            splitter.take(std::string_view(buffer, static_cast<std::size_t>(count)),
                          usSince(start) - firstOutputUs);
        }
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const double serverCpu =
        serverPid > 0 ? sampleProcess(serverPid).cpuSeconds - serverCpuBefore : 0;
    const std::int64_t processMs = msSince(start);
    const std::int64_t wallMs = processMs - scheduleStartMs.value_or(0);

    // Each frame's update comes at the start of its 80 ms step; a frame that changes
    // nothing on the screen writes nothing.
    // How far each frame's update came from the pace the first one set, in microseconds.
    std::vector<std::size_t> frameBytes(FRAMES_PER_PASS, 0);
    std::vector<std::optional<std::int64_t>> frameAtUs(FRAMES_PER_PASS);
    constexpr std::int64_t US_PER_MS = 1000;
    for (const Update& update : splitter.updates()) {
        const std::int64_t sinceFirstUs = update.atUs - firstFrameMs * US_PER_MS;
        const std::int64_t slot =
            (sinceFirstUs + FRAME_MS * US_PER_MS / 2) / (FRAME_MS * US_PER_MS);
        if (sinceFirstUs >= -FRAME_MS * US_PER_MS / 2 && slot < FRAMES_PER_PASS) {
            const auto index = static_cast<std::size_t>(slot);
            frameBytes[index] += update.bytes;
            // The first frame's slot also holds the picture drawn just before it.
            frameAtUs[index] = update.atUs;
        }
    }
    // Each frame's time less its place in the pass's pace; the median of those is where the
    // pass lies, and how far each frame is from it is how well the schedule kept time.
    std::vector<std::int64_t> sincePaceUs;
    for (std::size_t frame = 0; frame < frameAtUs.size(); ++frame) {
        if (frameAtUs[frame]) {
            const auto paceUs = static_cast<std::int64_t>(frame) * FRAME_MS * US_PER_MS;
            sincePaceUs.push_back(*frameAtUs[frame] - paceUs);
        }
    }
    std::vector<std::int64_t> offPaceUs;
    if (!sincePaceUs.empty()) {
        std::vector<std::int64_t> sorted = sincePaceUs;
        std::nth_element(sorted.begin(),
                         sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2),
                         sorted.end());
        const std::int64_t passUs = sorted[sorted.size() / 2];
        for (const std::int64_t us : sincePaceUs) {
            offPaceUs.push_back(std::abs(us - passUs));
        }
    }
    std::sort(offPaceUs.begin(), offPaceUs.end());
    const auto emptyFrames = std::count(frameBytes.begin(), frameBytes.end(), std::size_t{0});
    std::vector<std::size_t> steady(frameBytes.begin() + 1, frameBytes.end());
    std::sort(steady.begin(), steady.end());
    const double cpuTotalSeconds = cpuSeconds(usage);

    std::printf("exit status          %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    std::printf("nominal delays       %lld ms (to the end of the first pass of %d frames and the "
                "curtain wipe)\n",
                static_cast<long long>(nominalMs), FRAMES_PER_PASS);
    std::printf("wall time            %lld ms from the first output to the exit (%+.3f%% of "
                "nominal)\n",
                static_cast<long long>(wallMs),
                100.0 * static_cast<double>(wallMs - nominalMs) / static_cast<double>(nominalMs));
    std::printf("exec to first output %.1f ms\n", static_cast<double>(firstOutputUs) / 1000.0);
    std::printf("key to exit          %lld ms\n", static_cast<long long>(processMs - keySentMs));
    std::printf("CPU time             %.3f s (%.2f%% of one core over the process's %lld ms)\n",
                cpuTotalSeconds, percentOfCore(cpuTotalSeconds, processMs),
                static_cast<long long>(processMs));
    const std::int64_t scrollerMs = keyMs - firstFrameMs;
    if (atFirstFrame && atKey) {
        const WakeUpRates scroller = wakeUpRates(*atFirstFrame, *atKey, scrollerMs);
        std::printf("  in the scroller    %.2f%% of one core over its %lld ms\n",
                    percentOfCore(atKey->cpuSeconds - atFirstFrame->cpuSeconds, scrollerMs),
                    static_cast<long long>(scrollerMs));
        std::printf("wake-ups, scroller   main thread %.1f/s, all threads %.1f/s\n",
                    scroller.mainThread, scroller.allThreads);
    }
    if (serverPid > 0) {
        std::printf("  the sound server   %.2f%% of one core over the run (apart from the above)\n",
                    percentOfCore(serverCpu, processMs));
    }
    std::printf("wake-ups, whole run  %.1f/s (voluntary context switches of all threads)\n",
                static_cast<double>(usage.ru_nvcsw) * 1000.0 / static_cast<double>(processMs));
    std::printf("scroller frames      %d, of which %td changed nothing and wrote nothing\n",
                FRAMES_PER_PASS, emptyFrames);
    std::printf("bytes per frame      median %zu, max %zu (frames 2..%d); frame 1, with the "
                "picture and title line drawn just before it, %zu\n",
                steady[steady.size() / 2], steady.back(), FRAMES_PER_PASS, frameBytes.front());
    std::printf("  of which the marks %zu a frame (the synchronized update's begin and end)\n",
                SYNC_BEGIN.size() + SYNC_END.size());
    std::printf("bytes in all         %zu\n", totalBytes);
    if (!offPaceUs.empty()) {
        std::printf(
            "schedule             frames off the pass's pace by median %.2f ms, max %.2f ms "
            "(%zu of %d frames)\n",
            static_cast<double>(offPaceUs[offPaceUs.size() / 2]) / 1000.0,
            static_cast<double>(offPaceUs.back()) / 1000.0, offPaceUs.size(), FRAMES_PER_PASS);
    }
    if (atKey) {
        std::printf("peak memory          %lld KiB (by the key)\n", atKey->peakResidentKiB);
    }
    return 0;
}
