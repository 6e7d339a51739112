// SPDX-License-Identifier: GPL-2.0-or-later
#include "build_info.h"
#include "capture_files.h"
#include "capture_options.h"
#include "capture_run.h"
#include "cast_output.h"
#include "command_line/program_output.h"
#include "command_line/standard_output.h"
#include "console/startup_screen.h"
#include "hosts/common/local_time.h"
#include "partial_files.h"
#include "screen_at_time.h"
#include "screen_png.h"
#include "tones_output.h"
#include "video_output.h"
#include "wav_output.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace {

// Turns a command line into one capture run, its output files and an exit code. The parsed options
// become a request; each output asked for opens its file and joins a list that listens to the run;
// when the run ends the outputs are finished, the files are put in place and a result line is
// printed. The order matters: files are opened before the run so that a bad path fails early, and
// placed only after every output has finished.
constexpr int EXIT_RUN_FAILED = 1;
// Also returned when an output cannot be opened or written, since OutputError is a UserError.
constexpr int EXIT_USAGE = 2;

CaptureRequest requestOf(const CaptureOptions& options) {
    CaptureRequest request;
    request.untilMs = options.untilMs;
    request.keyAtMs = options.keyAtMs;
    request.keyCode = options.keyCode;
    request.breakAtMs = options.breakAtMs;
    request.timeOfDay = options.timeOfDay.value_or(localTimeOfDay());
    request.picture = options.picture;
    return request;
}

// Each output's file opened and its request checked before the run.
struct Outputs {
    // Declared before the outputs so that it is destroyed after them: the screen outputs write
    // through references to its files.
    CaptureFiles files;
    std::vector<std::unique_ptr<CaptureOutput>> outputs;
};

void openScreenOutputs(const std::vector<TimedFile>& timedFiles, const std::string& option,
                       const CaptureRequest& request,
                       std::vector<std::uint8_t> (*encode)(const ScreenState&), Outputs& into) {
    for (const TimedFile& timed : timedFiles) {
        OutputFile& file = into.files.open(option, timed.path);
        // A time equal to the stop is allowed: with a stop at 5000 ms, 5000 passes and 5001 is
        // refused. Without a stop time nothing is checked here.
        if (request.untilMs && timed.atMs > *request.untilMs) {
            throw OutputError(timed.path, "the run stops at " + std::to_string(*request.untilMs) +
                                              " ms, before " + std::to_string(timed.atMs) + " ms");
        }
        // The lambda keeps a reference to the file, so that file must stay where it is while later
        // ones are opened.
        into.outputs.push_back(std::make_unique<ScreenAtTime>(
            timed.atMs, timed.path,
            [&file, encode](const ScreenState& screen) { file.write(encode(screen)); }));
    }
}

// Fills the caller's object rather than returning one, so that when a later output throws, the
// caller still holds those already opened and can clear them.
void openOutputs(const CaptureOptions& options, const CaptureRequest& request, Outputs& into) {
    openScreenOutputs(options.dumps, "--dump-at", request, dumpBytes, into);
    openScreenOutputs(options.pngs, "--png-at", request, screenPng, into);
    if (options.tonesPath) {
        into.outputs.push_back(
            std::make_unique<TonesOutput>(into.files.open("--tones", *options.tonesPath)));
    }
    if (options.wavPath) {
        into.outputs.push_back(std::make_unique<WavOutput>(
            into.files.open("--wav", *options.wavPath), earliestEndMs(request)));
    }
    if (options.videoPath) {
        into.outputs.push_back(std::make_unique<VideoOutput>(
            into.files.open("--video", *options.videoPath), *options.videoFormat, options.video,
            blankGreyScreen(), expectedLength(request)));
    }
    if (options.castPath) {
        into.outputs.push_back(
            std::make_unique<CastOutput>(into.files.open("--cast", *options.castPath)));
    }
}

int runTool(std::span<char*> argv) {
    CaptureOptions options;
    try {
        // A program may be started with no name at all.
        const std::span<char*> after = argv.subspan(std::min<std::size_t>(argv.size(), 1));
        options =
            parseCaptureCommandLine(std::vector<std::string_view>(after.begin(), after.end()));
    } catch (const CommandLineError& error) {
        sayUsageError(CAPTURE_PROGRAM, error.what());
        return EXIT_USAGE;
    }
    if (options.help) {
        printOut(captureUsage());
        return 0;
    }
    if (options.version) {
        printOut(std::string(CAPTURE_PROGRAM) + " " + std::string(INTRO_VERSION) + "\n");
        printOut(LICENCE_NOTE);
        return 0;
    }

    // Set up before the first file is opened, so that a signal from then on removes the temporary
    // files.
    removePartialFilesOnSignals();
    const CaptureRequest request = requestOf(options);
    Outputs outputs;
    RunEnd end;
    try {
        openOutputs(options, request, outputs);
        std::vector<CaptureOutput*> listening;
        for (const auto& output : outputs.outputs) {
            listening.push_back(output.get());
        }
        end = runCapture(request, listening);
        // All outputs finish before any file is placed, so a failure here leaves existing files as
        // they were.
        for (CaptureOutput* output : listening) {
            output->finish(end.endMs);
        }
        outputs.files.place();
    } catch (const UserError& error) {
        // The outputs go first, so that a progress line is taken away before this one.
        outputs.outputs.clear();
        sayLine(CAPTURE_PROGRAM, error.what());
        return EXIT_USAGE;
    } catch (const std::exception& error) {
        // The run itself failed, by a fault of the tool or for want of memory.
        outputs.outputs.clear();
        sayLine(CAPTURE_PROGRAM, error.what());
        return EXIT_RUN_FAILED;
    }

    // The program's own exit code is only reported: one that ends with 3 at 1200 ms prints "exit 3
    // at 1200", and the tool's run still counts as a success.
    printOut(end.programEnded ? "exit " + std::to_string(end.exitCode) + " at " +
                                    std::to_string(end.endMs) + "\n"
                              : "stopped at " + std::to_string(end.endMs) + "\n");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // The result line is what a script reads: lost, the capture is no success.
    const int exitCode = runTool(std::span(argv, static_cast<std::size_t>(argc)));
    return exitClosingStandardOutput(CAPTURE_PROGRAM, exitCode, EXIT_USAGE);
}
