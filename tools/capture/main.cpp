#include "capture_options.h"
#include "capture_run.h"
#include "capture_sound.h"
#include "pending_file.h"

#include <ctime>
#include <exception>
#include <iostream>
#include <optional>
#include <sys/time.h>

namespace {

constexpr int EXIT_RUN_FAILED = 1;
constexpr int EXIT_USAGE = 2;

TimeOfDay localTimeOfDay() {
    timeval now{};
    gettimeofday(&now, nullptr);
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    return TimeOfDay{local.tm_hour, local.tm_min, local.tm_sec,
                     static_cast<int>(now.tv_usec / 10'000)};
}

} // namespace

int main(int argc, char** argv) {
    CaptureOptions options;
    try {
        options = parseCaptureOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& error) {
        std::cerr << error.message << '\n';
        return EXIT_USAGE;
    }
    if (options.help) {
        std::cout << CAPTURE_USAGE;
        return 0;
    }

    // Every output is opened before the run, so a bad path costs nothing and leaves nothing.
    std::vector<PendingFile> dumpFiles;
    std::optional<PendingFile> tonesFile;
    std::optional<PendingFile> wavOutput;
    try {
        for (const TimedFile& dump : options.dumps) {
            dumpFiles.emplace_back(dump.path);
        }
        if (options.tonesPath) {
            tonesFile.emplace(*options.tonesPath);
        }
        if (options.wavPath) {
            wavOutput.emplace(*options.wavPath);
        }
    } catch (const std::exception& error) {
        std::cerr << "intro-capture: " << error.what() << '\n';
        return EXIT_USAGE;
    }

    CaptureRequest request;
    request.untilMs = options.untilMs;
    request.keyAtMs = options.keyAtMs;
    request.keyCode = options.keyCode;
    request.breakAtMs = options.breakAtMs;
    request.timeOfDay = options.timeOfDay.value_or(localTimeOfDay());
    for (const TimedFile& dump : options.dumps) {
        request.snapshotAtMs.push_back(dump.atMs);
    }

    CaptureResult result;
    try {
        result = runCapture(request);
        // Rendered before anything is written, so a run too long for a WAV file writes none.
        const std::vector<std::uint8_t> wav =
            wavOutput ? runSoundWav(result.tones, result.endMs) : std::vector<std::uint8_t>{};
        for (std::size_t index = 0; index < dumpFiles.size(); ++index) {
            dumpFiles[index].commit(dumpBytes(result.snapshots[index]));
        }
        if (tonesFile) {
            tonesFile->commit(tonesText(result.tones));
        }
        if (wavOutput) {
            wavOutput->commit(wav);
        }
    } catch (const std::exception& error) {
        std::cerr << "intro-capture: " << error.what() << '\n';
        return EXIT_RUN_FAILED;
    }

    if (result.programEnded) {
        std::cout << "exit " << result.exitCode << " at " << result.endMs << '\n';
    } else {
        std::cout << "stopped at " << result.endMs << '\n';
    }
    return 0;
}
