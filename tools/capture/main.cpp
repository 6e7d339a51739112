// SPDX-License-Identifier: GPL-2.0-or-later
#include "build_info.h"
#include "capture_options.h"
#include "capture_run.h"
#include "capture_sound.h"
#include "hosts/common/local_time.h"
#include "pending_file.h"
#include "screen_png.h"

#include <ctime>
#include <exception>
#include <iostream>
#include <optional>

namespace {

constexpr int EXIT_RUN_FAILED = 1;
constexpr int EXIT_USAGE = 2;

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
        std::cout << captureUsage();
        return 0;
    }
    if (options.version) {
        std::cout << CAPTURE_PROGRAM << ' ' << INTRO_VERSION << '\n' << LICENCE_NOTE;
        return 0;
    }

    // Every output is opened before the run, so a bad path costs nothing and leaves nothing.
    std::vector<PendingFile> dumpFiles;
    std::optional<PendingFile> tonesFile;
    std::vector<PendingFile> pngFiles;
    std::optional<PendingFile> wavFile;
    try {
        for (const TimedFile& dump : options.dumps) {
            dumpFiles.emplace_back(dump.path);
        }
        for (const TimedFile& png : options.pngs) {
            pngFiles.emplace_back(png.path);
        }
        if (options.tonesPath) {
            tonesFile.emplace(*options.tonesPath);
        }
        if (options.wavPath) {
            wavFile.emplace(*options.wavPath);
        }
    } catch (const std::exception& error) {
        std::cerr << CAPTURE_PROGRAM << ": " << error.what() << '\n';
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
    // The PNG images' snapshots follow the dumps'.
    for (const TimedFile& png : options.pngs) {
        request.snapshotAtMs.push_back(png.atMs);
    }
    request.picture = options.picture;

    CaptureResult result;
    try {
        result = runCapture(request);
        // The images are made before any file is written, so that a failure leaves none.
        std::vector<std::vector<std::uint8_t>> pngImages;
        for (std::size_t index = 0; index < pngFiles.size(); ++index) {
            pngImages.push_back(screenPng(result.snapshots[dumpFiles.size() + index]));
        }
        // Rendered before anything is written, so a run too long for a WAV file writes none.
        const std::vector<std::uint8_t> wav =
            wavFile ? runSoundWav(result.tones, result.endMs) : std::vector<std::uint8_t>{};
        for (std::size_t index = 0; index < dumpFiles.size(); ++index) {
            dumpFiles[index].commit(dumpBytes(result.snapshots[index]));
        }
        if (tonesFile) {
            tonesFile->commit(tonesText(result.tones));
        }
        for (std::size_t index = 0; index < pngFiles.size(); ++index) {
            pngFiles[index].commit(pngImages[index]);
        }
        if (wavFile) {
            wavFile->commit(wav);
        }
    } catch (const std::exception& error) {
        std::cerr << CAPTURE_PROGRAM << ": " << error.what() << '\n';
        return EXIT_RUN_FAILED;
    }

    if (result.programEnded) {
        std::cout << "exit " << result.exitCode << " at " << result.endMs << '\n';
    } else {
        std::cout << "stopped at " << result.endMs << '\n';
    }
    return 0;
}
