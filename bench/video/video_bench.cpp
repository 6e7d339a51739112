// SPDX-License-Identifier: GPL-2.0-or-later
// The capture tool's video and terminal recording outputs, each format at its default
// settings, for the whole show to the end of the first scroller pass: the wall time, the
// multiple of real time and the file's size. Each is run three times and the middle time
// kept, as the machine's other work comes and goes.
#include "measure/first_pass_schedule.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Output {
    const char* option;
    const char* fileName;
};

constexpr Output OUTPUTS[] = {
    {"--video", "show.mp4"}, {"--video", "show.webm"}, {"--video", "show.mkv"},
    {"--video", "show.gif"}, {"--cast", "show.cast"},
};

constexpr int RUNS = 3;

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: intro-video-bench PATH-TO-THE-CAPTURE-TOOL\n");
        return 2;
    }
    const std::int64_t keyMs = keyInLastFrameOfFirstPassMs(firstScrollerFrameMs());
    const std::int64_t showMs = endWithKeyMs(keyMs);
    const fs::path directory =
        fs::temp_directory_path() / ("intro-video-bench-" + std::to_string(getpid()));
    fs::create_directories(directory);
    std::printf("The show to the end of the first scroller pass: %.3f s (key at %lld ms)\n",
                static_cast<double>(showMs) / 1000, static_cast<long long>(keyMs));
    std::printf("%-10s %10s %14s %12s\n", "output", "wall (s)", "x real time", "size (MB)");
    int status = 0;
    for (const Output& output : OUTPUTS) {
        const fs::path path = directory / output.fileName;
        const std::string command = std::string(argv[1]) + " --time-of-day 12:00:00.00 --key-at " +
                                    std::to_string(keyMs) + " " + output.option + " " +
                                    path.string() + " > /dev/null";
        std::vector<double> wallSeconds;
        int result = 0;
        for (int run = 0; run < RUNS && result == 0; ++run) {
            const auto start = std::chrono::steady_clock::now();
            result = std::system(command.c_str());
            wallSeconds.push_back(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        if (result != 0 || !fs::exists(path)) {
            std::fprintf(stderr, "intro-video-bench: %s failed\n", command.c_str());
            status = 1;
            continue;
        }
        std::sort(wallSeconds.begin(), wallSeconds.end());
        const double middle = wallSeconds[RUNS / 2];
        std::printf("%-10s %10.2f %14.1f %12.2f\n", output.fileName, middle,
                    static_cast<double>(showMs) / 1000 / middle,
                    static_cast<double>(fs::file_size(path)) / 1e6);
    }
    fs::remove_all(directory);
    return status;
}
