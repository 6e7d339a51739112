// SPDX-License-Identifier: GPL-2.0-or-later
// The show server under load: opens the viewers' telnet and SSH connections as they are due,
// reads what each is sent, replays a sample of them on libvterm against the headless
// screens, and prints what it cost the server.
#include "common/process_stats.h"
#include "measure/first_pass_schedule.h"
#include "serve/cpu_series.h"
#include "serve/load_figures.h"
#include "serve/load_options.h"
#include "serve/load_run.h"
#include "serve/screen_check.h"
#include "serve/server_cost.h"
#include "serve/server_process.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <optional>
#include <sys/resource.h>

namespace {

// Every viewer is a socket: as many as the hard limit lets this process have.
void raiseFileLimit() {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    // A process may raise its soft limit up to the hard one without special rights.
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
}

// The three averages over 1, 5 and 15 minutes as the kernel writes them, kept as text because they
// are only printed.
std::string loadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// Of the sampled viewers, by transport (telnet, SSH): how many were replayed, and exact.
struct SampleFigures {
    // Index 0 is telnet and 1 is SSH, as transportIndex gives them.
    std::array<int, 2> exact{};
    std::array<int, 2> checked{};
};

std::size_t transportIndex(const ViewerRecord& viewer) {
    return viewer.transport == ViewerTransport::Ssh ? 1 : 0;
}

// The sampled viewers replayed a few at a time beside each other.
SampleFigures checkSample(const std::vector<ViewerRecord>& viewers, const LoadPlan& plan) {
    // A second more than the watching time, so that a viewer closed a little late still finds its
    // last screens among those expected.
    const ExpectedShows expected = expectedShows(plan.watchMs + 1000);
    // The mode follows from the same terminal type the clients were given for the run, so the
    // replay expects the colours of that terminal.
    const ColorMode mode = colorModeFor(nullptr, plan.terminalType.c_str());
    std::vector<std::pair<std::size_t, std::future<bool>>> checks;
    for (const ViewerRecord& viewer : viewers) {
        // A refused viewer was sent nothing to compare. Busy and cut ones are checked, and a busy
        // one without any frame counts as not exact.
        if (viewer.kind == ViewerKind::Sampled && viewer.outcome != ViewerOutcome::Refused) {
            checks.emplace_back(transportIndex(viewer),
                                std::async(std::launch::async, [&viewer, &expected, mode, &plan] {
                                    return checkShown(viewer, expected, mode, plan.size).exact;
                                }));
        }
        // After each eighth check all started so far are waited for, so at most eight replays,
        // each with a terminal of its own, run at once.
        if (checks.size() % 8 == 0) {
            for (auto& check : checks) {
                check.second.wait();
            }
        }
    }
    SampleFigures figures;
    for (auto& [transport, check] : checks) {
        // An exact replay adds 1, any other 0. Taking each result also ends the last tasks before
        // the expected screens they refer to go out of scope.
        figures.exact.at(transport) += check.get();
        ++figures.checked.at(transport);
    }
    return figures;
}

struct ServerCost {
    // False when the server's process is not known; the table then leaves out its CPU and memory.
    bool known = false;
    double cores = 0;
    long long peakKiB = 0;
    // Its figures may be empty one by one, and are then printed as a dash.
    ViewerCosts perViewer;
};

// Copies the chosen records, with the sampled viewers' bytes, so that figuresOf can be given one
// transport as if it were a whole run.
std::vector<ViewerRecord> overTransport(const std::vector<ViewerRecord>& viewers,
                                        ViewerTransport transport) {
    std::vector<ViewerRecord> chosen;
    std::copy_if(viewers.begin(), viewers.end(), std::back_inserter(chosen),
                 [transport](const ViewerRecord& viewer) { return viewer.transport == transport; });
    return chosen;
}

// One figure as printf writes it, or "-" where the run had none.
std::string shown(const char* format, std::optional<double> value) {
    if (!value) {
        return "-";
    }
    // Longer text would be cut at 63 characters, not written past the end.
    std::array<char, 64> text{};
    std::snprintf(text.data(), text.size(), format, *value);
    return text.data();
}

// The telnet and SSH viewers' figures beside each other, and what the costs are made of.
void printByTransport(const std::vector<ViewerRecord>& viewers, std::int64_t scrollerFromMs,
                      const SampleFigures& sample, const ServerCost& cost) {
    // The order must stay telnet, then SSH, because the columns below and the sample's arrays use
    // the same indices.
    const std::array<LoadFigures, 2> figures = {
        figuresOf(overTransport(viewers, ViewerTransport::Telnet), scrollerFromMs),
        figuresOf(overTransport(viewers, ViewerTransport::Ssh), scrollerFromMs)};
    const auto row = [](const char* figure, const std::string& telnet, const std::string& ssh) {
        std::printf("  %-22s %-20s %s\n", figure, telnet.c_str(), ssh.c_str());
    };
    // Takes a pointer to a member, so that one helper prints any figure of LoadFigures for both
    // transports.
    const auto each = [&figures](const char* format, double LoadFigures::*figure) {
        return std::array{shown(format, figures[0].*figure), shown(format, figures[1].*figure)};
    };
    const ViewerCosts& costs = cost.perViewer;
    // A missing figure stays missing instead of becoming 0%. 0.0002 cores is printed as 0.0200%.
    const auto percent = [](std::optional<double> cores) {
        return shown("%.4f%%", cores ? std::optional(*cores * 100) : std::nullopt);
    };
    std::printf("by transport             telnet               ssh\n");
    row("viewers", std::to_string(figures[0].viewers), std::to_string(figures[1].viewers));
    row("server CPU a viewer", percent(costs.telnetCores),
        percent(costs.sshCores) + " of a core, watching (a)");
    // A login cost is measured for SSH only, so the telnet column is left blank.
    row("server CPU a login", "", shown("%.3f ms", costs.sshLoginMs) + " (b)");
    const auto p50 = each("%.2f", &LoadFigures::latenessP50Ms);
    const auto p99 = each("%.2f ms", &LoadFigures::latenessP99Ms);
    row("lateness p50, p99", p50[0] + ", " + p99[0], p50[1] + ", " + p99[1]);
    const auto firstScreen = each("%.1f ms", &LoadFigures::firstScreenP99Ms);
    row("connect to screen p99", firstScreen[0], firstScreen[1]);
    const auto exact = [&sample](std::size_t transport) {
        return std::to_string(sample.exact.at(transport)) + " of " +
               std::to_string(sample.checked.at(transport)) + " exact";
    };
    row("sample", exact(0), exact(1));
    std::printf("(a) telnet: the server's CPU while all watch, less the SSH viewers' share by"
                " their figure, over the telnet viewer-seconds; ssh: its CPU while only the SSH"
                " viewers watch, over their viewer-seconds\n"
                "(b) its CPU from the first SSH connect to the last SSH viewer's first screen, less"
                " the watching viewers' share by (a), over the logins\n");
}

void printTable(const LoadPlan& plan, const LoadFigures& figures, const SampleFigures& sample,
                const ServerCost& cost, const std::string& loadBefore,
                const std::string& loadAfter) {
    // The numbers of slow, stalled and SSH viewers are those asked for in the plan, while the
    // total and the most at once come from the records.
    std::printf("viewers              %d (%d slow at %d B/s, %d stalled, %d over SSH), most at "
                "once %d\n",
                figures.viewers, plan.slow, plan.slowBytesPerSecond, plan.stalled, plan.ssh,
                figures.mostAtOnce);
    std::printf("outcome              %d watched, %d refused, %d busy, %d cut by the server\n",
                figures.watched, figures.refused, figures.busy, figures.cut);
    if (cost.known) {
        std::printf("server CPU           %.3f cores on average\n", cost.cores);
        // The peak is divided by the viewers open at the same time, not by all of them: 50000 KiB
        // with at most 1000 at once is 50 KiB a viewer. The lower bound of 1 avoids a division by
        // zero when none got through.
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
    std::printf("sample               %d of %d exact\n", sample.exact[0] + sample.exact[1],
                sample.checked[0] + sample.checked[1]);
    std::printf("load average         %s before, %s after\n", loadBefore.c_str(),
                loadAfter.c_str());
}

// Where the viewers connect, and the server's state folder where the generator made one.
struct ServerPlaces {
    ServerAddress telnet;
    ServerAddress ssh;
    // Empty when no folder was made, as for an attached server or a run without SSH viewers.
    std::filesystem::path stateFolder;
};

// A folder of the generator's own under the temporary one, for the server's host key.
std::filesystem::path madeStateFolder() {
    // Needs a string that can be written to, because mkdtemp puts the name it chose in place of
    // the X's. An empty path tells the caller that it failed.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "iron-vanguards-serve-load.XXXXXX").string();
    return mkdtemp(pattern.data()) != nullptr ? std::filesystem::path(pattern)
                                              : std::filesystem::path();
}

std::optional<ServerAddress> attachedAt(const std::string& hostAndPort) {
    const std::vector<ServerAddress> found = resolveServer(hostAndPort);
    if (found.empty()) {
        std::fprintf(stderr, "serve-load: cannot resolve %s\n", hostAndPort.c_str());
        return std::nullopt;
    }
    // A name may resolve to several addresses; the first is used for all viewers.
    return found.front();
}

// A free loopback port for the server to listen on, given to it after the option.
std::optional<ServerAddress> freePortFor(const char* option, std::vector<std::string>& arguments) {
    const int freePort = freeLoopbackPort();
    // Port 0 stands for none found.
    if (freePort == 0) {
        std::fprintf(stderr, "serve-load: no loopback port is free for the server\n");
        return std::nullopt;
    }
    const std::string port = "127.0.0.1:" + std::to_string(freePort);
    // Appends the option and its value as two arguments, so the caller's list grows in the order
    // of the calls.
    arguments.insert(arguments.end(), {option, port});
    return resolveServer(port).front();
}

// The server started here, with its telnet port and, for SSH viewers, its SSH port and a
// state folder of its own.
pid_t startedServer(LoadOptions& options, ServerPlaces& places) {
    std::vector<std::string> arguments;
    const std::optional<ServerAddress> telnet = freePortFor("--telnet", arguments);
    // Without SSH viewers the SSH address is simply the telnet one, so that both places are filled
    // and no port is opened for nothing.
    std::optional<ServerAddress> ssh = telnet;
    if (telnet && options.plan.ssh > 0) {
        ssh = freePortFor("--ssh", arguments);
        // Stored in `places` at once, so that main can remove the folder even if the server does
        // not start.
        places.stateFolder = madeStateFolder();
        if (places.stateFolder.empty()) {
            std::fprintf(stderr, "serve-load: cannot make a state folder for the server\n");
            return -1;
        }
        arguments.insert(arguments.end(), {"--state-dir", places.stateFolder.string()});
    }
    if (!telnet || !ssh) {
        return -1;
    }
    places.telnet = *telnet;
    places.ssh = *ssh;
    // The user's arguments come after the generator's own.
    arguments.insert(arguments.end(), options.serverArguments.begin(),
                     options.serverArguments.end());
    std::string message;
    // Gets both addresses to start with; a negative result comes with the reason in the message.
    const pid_t server =
        startServer(options.serverProgram, arguments, {places.telnet, places.ssh}, message);
    if (server < 0) {
        std::fprintf(stderr, "serve-load: %s\n", message.c_str());
    }
    // Lets measuredRun sample the process just started. After a failed start it is negative, but
    // main returns before it is used.
    options.serverPid = server;
    return server;
}

// The server to drive: started here (its process), or the one attached to (0). -1: none.
pid_t prepareServer(LoadOptions& options, ServerPlaces& places) {
    if (options.attach.empty()) {
        return startedServer(options, places);
    }
    // Attached to, the server is neither started nor stopped here, and its cost is measured only
    // if its process was given as an option.
    const std::optional<ServerAddress> telnet = attachedAt(options.attach);
    // Without an SSH address the telnet one fills the place.
    const std::optional<ServerAddress> ssh =
        options.attachSsh.empty() ? telnet : attachedAt(options.attachSsh);
    if (!telnet || !ssh) {
        return -1;
    }
    places.telnet = *telnet;
    places.ssh = *ssh;
    return 0;
}

} // namespace

namespace {

// Runs the load, with the server's CPU sampled throughout where its process is known.
std::vector<ViewerRecord> measuredRun(const LoadOptions& options, const ServerPlaces& places,
                                      ServerCost& cost) {
    // The server started here or the process named by the user. 0 means unknown: the load runs all
    // the same and `cost` keeps its defaults.
    const pid_t measured = options.serverPid;
    const ProcessSample costBefore = measured > 0 ? sampleProcess(measured) : ProcessSample{};
    std::optional<CpuSeries> series;
    // The sampling begins before the first viewer connects and is stopped only after the last is
    // closed, so the per-viewer costs can be taken from any part of the run.
    if (measured > 0) {
        series.emplace(measured);
    }
    const auto runStart = std::chrono::steady_clock::now();
    std::vector<ViewerRecord> viewers = runLoad(options.plan, places.telnet, places.ssh);
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - runStart;
    if (measured > 0) {
        // Sampled right after the run, while the server still lives, so that its CPU time and the
        // wall time cover the same span.
        const ProcessSample costAfter = sampleProcess(measured);
        // CPU seconds over wall seconds is the average number of cores: 30 s of CPU in a run of 60
        // s is 0.5 cores.
        cost = {true, (costAfter.cpuSeconds - costBefore.cpuSeconds) / wall.count(),
                costAfter.peakResidentKiB, viewerCosts(series->stop(), viewers)};
    }
    return viewers;
}

} // namespace

int main(int argc, char** argv) {
    std::string message;
    std::optional<LoadOptions> options = parseLoadOptions(argc, argv, message);
    if (!options) {
        std::fprintf(stderr, "serve-load: %s\n", message.c_str());
        return EXIT_USAGE;
    }
    // Before the server is started and any viewer is opened, as both need descriptors.
    raiseFileLimit();
    // Writing to a connection the server has closed would otherwise end the whole process;
    // ignored, the write fails with an error for that one viewer.
    std::signal(SIGPIPE, SIG_IGN);
    ServerPlaces places;
    const pid_t started = prepareServer(*options, places);
    if (started < 0) {
        // The folder may have been made before the start failed. With an empty path nothing is
        // removed.
        std::filesystem::remove_all(places.stateFolder);
        return EXIT_NO_SERVER;
    }
    const std::string loadBefore = loadAverage();
    ServerCost cost;
    const std::vector<ViewerRecord> viewers = measuredRun(*options, places, cost);
    // Read before the sample is replayed, so that the replay's own work does not show in it.
    const std::string loadAfter = loadAverage();
    // Only a server started here has a positive process number; one attached to gives 0 and is
    // left running.
    if (started > 0) {
        stopServer(started);
    }
    // After the server has been stopped, as it keeps its state there while it runs.
    std::filesystem::remove_all(places.stateFolder);
    const std::int64_t scrollerFromMs = scrollerStartMs(firstScrollerFrameMs());
    const LoadFigures figures = figuresOf(viewers, scrollerFromMs);
    // The replay is heavy work and waits until the load is over, so that it cannot delay the
    // viewers' reads and spoil their frame times.
    const SampleFigures sample = checkSample(viewers, options->plan);
    printTable(options->plan, figures, sample, cost, loadBefore, loadAfter);
    printByTransport(viewers, scrollerFromMs, sample, cost);
    // The exit status asks for both: no viewer left unserved and each replayed sample exact. A run
    // without a sample meets the second with 0 of 0.
    const bool served = figures.notServed == 0 &&
                        sample.exact[0] + sample.exact[1] == sample.checked[0] + sample.checked[1];
    return served ? 0 : EXIT_NOT_SERVED;
}
