// SPDX-License-Identifier: GPL-2.0-or-later
// The capture tool's start-up beside the intro's, then its peak memory and time against the
// length of its run: flat in the length when its outputs are written as the run goes.
//
//   intro-capture-memory PATH-TO-INTRO-CAPTURE PATH-TO-THE-INTRO
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Runs programs as child processes and tabulates the wall time and peak memory of each run.
// Start-up is measured first, from repeated short runs, and then the capture tool is run with
// growing lengths and different outputs. Both tables rest on the same fork, exec and wait
// sequence, whose result also says whether the child succeeded, so that a failed run is marked in
// its row. The capture outputs go to a temporary directory that lasts until the table is done.
struct Figures {
    bool ok;
    long peakKilobytes;
    double seconds;
};

// Blocks until the child has ended, so runs follow one another and do not compete for the
// processor. The time covers fork, exec and the wait as well as the program itself.
Figures measure(const std::string& tool, const std::vector<std::string>& arguments) {
    // The array borrows the strings' own buffers, so tool and arguments must stay unchanged until
    // execv; the list ends with the null pointer that execv requires.
    std::vector<char*> argv{const_cast<char*>(tool.c_str())};
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    // Text still buffered here would be copied into the child by fork and written a second time
    // when freopen closes the child's stdout.
    std::fflush(stdout);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        std::freopen("/dev/null", "w", stdout);
        execv(tool.c_str(), argv.data());
        // Reached only if execv fails. _exit leaves the parent's inherited exit handlers and
        // stream buffers alone, and the nonzero status makes ok false.
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    // A child killed by a signal fails the WIFEXITED test and so counts as failed, as does a
    // nonzero exit.
    return {WIFEXITED(status) && WEXITSTATUS(status) == 0, usage.ru_maxrss, took.count()};
}

// The middle of several runs of --version: the time to load the program and its libraries,
// start and exit, and the memory that takes.
constexpr int START_RUNS = 21;

void printStartUp(const std::vector<std::string>& programs) {
    std::printf("%-40s %14s %12s\n", "start-up (--version, middle of 21 runs)", "wall (ms)",
                "peak (KB)");
    for (const std::string& program : programs) {
        std::vector<Figures> runs;
        for (int run = 0; run < START_RUNS; ++run) {
            runs.push_back(measure(program, {"--version"}));
        }
        std::sort(runs.begin(), runs.end(),
                  [](const Figures& a, const Figures& b) { return a.seconds < b.seconds; });
        // Index 10 of 21 sorted runs, with ten on either side. The peak and the failure mark come
        // from that same run; they are not medians of their own.
        const Figures& middle = runs[START_RUNS / 2];
        std::printf("%-40s %14.2f %12ld%s\n", fs::path(program).filename().c_str(),
                    middle.seconds * 1000, middle.peakKilobytes, middle.ok ? "" : "  (failed)");
    }
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr,
                     "usage: intro-capture-memory PATH-TO-INTRO-CAPTURE PATH-TO-THE-INTRO\n");
        return 2;
    }
    const std::string tool = argv[1];
    printStartUp({argv[2], tool});
    const fs::path directory =
        fs::temp_directory_path() / ("capture-memory-" + std::to_string(getpid()));
    fs::create_directories(directory);
    const std::string tones = (directory / "t.txt").string();
    const std::string dump = (directory / "d.bin").string();
    const std::string wav = (directory / "w.wav").string();

    std::printf("%-14s %-28s %12s %9s\n", "run (ms)", "outputs", "peak (KB)", "time (s)");
    const struct {
        long long untilMs;
        bool withWav;
    } runs[] = {{100'000, false},
                {1'000'000, false},
                {10'000'000, false},
                {100'000, true},
                {1'000'000, true}};
    for (const auto& run : runs) {
        const std::string until = std::to_string(run.untilMs);
        // The dump is asked for at the very time the run ends, so a 100,000 ms run gets "--until
        // 100000" and "--dump-at 100000:" followed by the path. Each run reuses the same output
        // paths.
        std::vector<std::string> arguments = {
            "--until", until, "--time-of-day", "12:00:00.00",
            "--tones", tones, "--dump-at",     until + ":" + dump};
        if (run.withWav) {
            arguments.insert(arguments.end(), {"--wav", wav});
        }
        const Figures figures = measure(tool, arguments);
        std::printf("%-14lld %-28s %12ld %9.2f%s\n", run.untilMs,
                    run.withWav ? "tones, dump, WAV" : "tones, dump", figures.peakKilobytes,
                    figures.seconds, figures.ok ? "" : "  (failed)");
    }
    fs::remove_all(directory);
    return 0;
}
