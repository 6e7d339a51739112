// SPDX-License-Identifier: GPL-2.0-or-later
// The show server under load: opens the viewers' telnet connections as they are due,
// reads what each is sent, replays a sample of them on libvterm against the headless
// screens, and prints what it cost the server.
#include "common/process_stats.h"
#include "measure/first_pass_schedule.h"
#include "serve/load_figures.h"
#include "serve/load_options.h"
#include "serve/load_run.h"
#include "serve/screen_check.h"
#include "serve/server_process.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <future>
#include <sys/resource.h>

namespace {

// Every viewer is a socket: as many as the hard limit lets this process have.
void raiseFileLimit() {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
}

std::string loadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

struct SampleFigures {
    int exact = 0;
    int checked = 0;
};

// The sampled viewers replayed a few at a time beside each other.
SampleFigures checkSample(const std::vector<ViewerRecord>& viewers, const LoadPlan& plan) {
    const ExpectedShows expected = expectedShows(plan.watchMs + 1000);
    const ColorMode mode = colorModeFor(nullptr, plan.terminalType.c_str());
    std::vector<std::future<bool>> checks;
    for (const ViewerRecord& viewer : viewers) {
        if (viewer.kind == ViewerKind::Sampled && viewer.outcome != ViewerOutcome::Refused) {
            checks.push_back(std::async(std::launch::async, [&viewer, &expected, mode, &plan] {
                return checkShown(viewer, expected, mode, plan.size).exact;
            }));
        }
        if (checks.size() % 8 == 0) {
            for (auto& check : checks) {
                check.wait();
            }
        }
    }
    SampleFigures figures;
    for (auto& check : checks) {
        figures.exact += check.get();
        ++figures.checked;
    }
    return figures;
}

struct ServerCost {
    bool known = false;
    double cores = 0;
    long long peakKiB = 0;
};

void printTable(const LoadPlan& plan, const LoadFigures& figures, const SampleFigures& sample,
                const ServerCost& cost, const std::string& loadBefore,
                const std::string& loadAfter) {
    std::printf("viewers              %d (%d slow at %d B/s, %d stalled), most at once %d\n",
                figures.viewers, plan.slow, plan.slowBytesPerSecond, plan.stalled,
                figures.mostAtOnce);
    std::printf("outcome              %d watched, %d refused, %d busy, %d cut by the server\n",
                figures.watched, figures.refused, figures.busy, figures.cut);
    if (cost.known) {
        std::printf("server CPU           %.3f cores on average\n", cost.cores);
        std::printf("server peak memory   %lld KiB, %.1f KiB a viewer\n", cost.peakKiB,
                    static_cast<double>(cost.peakKiB) / std::max(figures.mostAtOnce, 1));
    }
    std::printf("bytes a second       %.0f a viewer\n", figures.bytesPerSecondPerViewer);
    std::printf("scroller frame       median %.0f bytes\n", figures.medianScrollerFrameBytes);
    std::printf("frame lateness       p50 %.2f ms, p99 %.2f ms\n", figures.latenessP50Ms,
                figures.latenessP99Ms);
    std::printf("scroller pace        at most %.3f%% off 80 ms a frame\n",
                figures.worstPacePercent);
    std::printf("connect to screen    p99 %.1f ms\n", figures.firstScreenP99Ms);
    std::printf("sample               %d of %d exact\n", sample.exact, sample.checked);
    std::printf("load average         %s before, %s after\n", loadBefore.c_str(),
                loadAfter.c_str());
}

// The server to drive: started here, or the one attached to. -1: none.
pid_t prepareServer(LoadOptions& options, ServerAddress& at) {
    if (!options.attach.empty()) {
        const std::vector<ServerAddress> found = resolveServer(options.attach);
        if (found.empty()) {
            std::fprintf(stderr, "serve-load: cannot resolve %s\n", options.attach.c_str());
            return -1;
        }
        at = found.front();
        return 0;
    }
    const int freePort = freeLoopbackPort();
    if (freePort == 0) {
        std::fprintf(stderr, "serve-load: no loopback port is free for the server\n");
        return -1;
    }
    const std::string port = "127.0.0.1:" + std::to_string(freePort);
    at = resolveServer(port).front();
    std::vector<std::string> arguments = {"--telnet", port};
    arguments.insert(arguments.end(), options.serverArguments.begin(),
                     options.serverArguments.end());
    std::string message;
    const pid_t server = startServer(options.serverProgram, arguments, at, message);
    if (server < 0) {
        std::fprintf(stderr, "serve-load: %s\n", message.c_str());
    }
    options.serverPid = server;
    return server;
}

} // namespace

int main(int argc, char** argv) {
    std::string message;
    std::optional<LoadOptions> options = parseLoadOptions(argc, argv, message);
    if (!options) {
        std::fprintf(stderr, "serve-load: %s\n", message.c_str());
        return EXIT_USAGE;
    }
    raiseFileLimit();
    std::signal(SIGPIPE, SIG_IGN);
    ServerAddress at;
    const pid_t started = prepareServer(*options, at);
    if (started < 0) {
        return EXIT_NO_SERVER;
    }
    const std::string loadBefore = loadAverage();
    const pid_t measured = options->serverPid;
    const ProcessSample costBefore = measured > 0 ? sampleProcess(measured) : ProcessSample{};
    const auto runStart = std::chrono::steady_clock::now();
    const std::vector<ViewerRecord> viewers = runLoad(options->plan, at.address, at.length);
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - runStart;
    ServerCost cost;
    if (measured > 0) {
        const ProcessSample costAfter = sampleProcess(measured);
        cost = {true, (costAfter.cpuSeconds - costBefore.cpuSeconds) / wall.count(),
                costAfter.peakResidentKiB};
    }
    const std::string loadAfter = loadAverage();
    if (started > 0) {
        stopServer(started);
    }
    const LoadFigures figures = figuresOf(viewers, scrollerStartMs(firstScrollerFrameMs()));
    const SampleFigures sample = checkSample(viewers, options->plan);
    printTable(options->plan, figures, sample, cost, loadBefore, loadAfter);
    const bool served = figures.notServed == 0 && sample.exact == sample.checked;
    return served ? 0 : EXIT_NOT_SERVED;
}
