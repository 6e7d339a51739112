// SPDX-License-Identifier: GPL-2.0-or-later
// Runs the terminal front end in a pseudo-terminal to the end of the first scroller pass
// and prints what it cost: wall time against the nominal total of its delays, CPU time,
// bytes written to the terminal, and peak memory.
#include "common/cpu_time.h"
#include "console/screen_memory.h"
#include "measure/first_pass_schedule.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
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
    std::int64_t atMs; // from the start, when its first byte arrived
    std::size_t bytes;
};

// Cuts the output into updates by their synchronized-output marks.
class UpdateSplitter {
public:
    void take(std::string_view chunk, std::int64_t atMs) {
        pending_ += chunk;
        for (;;) {
            if (!open_) {
                const std::size_t begin = pending_.find(SYNC_BEGIN);
                if (begin == std::string::npos) {
                    keepTail();
                    return;
                }
                open_ = Update{atMs, 0};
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

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: intro-terminal-bench PATH-TO-INTRO\n");
        return 2;
    }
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
    for (;;) {
        const std::int64_t nowMs = msSince(start);
        if (!keySent && scheduleStartMs && nowMs - *scheduleStartMs >= keyMs) {
            (void)!write(master, " ", 1);
            keySent = true;
            keySentMs = nowMs;
        }
        pollfd output{master, POLLIN, 0};
        const std::int64_t untilKeyMs = scheduleStartMs ? *scheduleStartMs + keyMs - nowMs : 1000;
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
            }
            totalBytes += static_cast<std::size_t>(count);
            splitter.take(std::string_view(buffer, static_cast<std::size_t>(count)),
                          msSince(start) - *scheduleStartMs);
        }
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const std::int64_t processMs = msSince(start);
    const std::int64_t wallMs = processMs - scheduleStartMs.value_or(0);

    // Each frame's update comes at the start of its 80 ms step; a frame that changes
    // nothing on the screen writes nothing.
    std::vector<std::size_t> frameBytes(FRAMES_PER_PASS, 0);
    for (const Update& update : splitter.updates()) {
        const std::int64_t slot = (update.atMs - firstFrameMs + FRAME_MS / 2) / FRAME_MS;
        if (update.atMs >= firstFrameMs - FRAME_MS / 2 && slot < FRAMES_PER_PASS) {
            frameBytes[static_cast<std::size_t>(slot)] += update.bytes;
        }
    }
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
    std::printf("start to output      %lld ms\n",
                static_cast<long long>(scheduleStartMs.value_or(0)));
    std::printf("key to exit          %lld ms\n", static_cast<long long>(processMs - keySentMs));
    std::printf("CPU time             %.3f s (%.2f%% of one core over the process's %lld ms)\n",
                cpuTotalSeconds, 100.0 * cpuTotalSeconds * 1000.0 / static_cast<double>(processMs),
                static_cast<long long>(processMs));
    std::printf("scroller frames      %d, of which %td changed nothing and wrote nothing\n",
                FRAMES_PER_PASS, emptyFrames);
    std::printf("bytes per frame      median %zu, max %zu (frames 2..%d); frame 1, with the "
                "picture and title line drawn just before it, %zu\n",
                steady[steady.size() / 2], steady.back(), FRAMES_PER_PASS, frameBytes.front());
    std::printf("bytes in all         %zu\n", totalBytes);
    std::printf("peak memory          %ld KiB\n", usage.ru_maxrss);
    return 0;
}
