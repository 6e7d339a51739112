// SPDX-License-Identifier: GPL-2.0-or-later
// The intro's run in virtual time, compiled to wasm for node: the screens at the times
// asked for and every tone, as JSON on standard output, for the web tests to set beside
// the native capture tool's files for the same run. Takes a few of the capture tool's
// options: --time-of-day HH:MM:SS.cc, --picture N, --key-at MS, --key CODE, --break-at MS,
// --until MS and --at MS for each screen.
#include "capture_run.h"
#include "screen_at_time.h"

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

class ToneList final : public CaptureOutput {
public:
    void onTone(const ToneChange& tone) override { tones.push_back(tone); }
    void finish(std::int64_t /*endMs*/) override {}

    std::vector<ToneChange> tones;
};

std::string hex(const std::vector<std::uint8_t>& bytes) {
    static constexpr std::string_view DIGITS = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t byte : bytes) {
        text += DIGITS[byte >> 4];
        text += DIGITS[byte & 15];
    }
    return text;
}

} // namespace

int main(int argc, char** argv) {
    CaptureRequest request;
    std::vector<std::int64_t> screensAtMs;
    for (int index = 1; index + 1 < argc; index += 2) {
        const std::string_view option = argv[index];
        const std::string value = argv[index + 1];
        if (option == "--time-of-day") {
            TimeOfDay& time = request.timeOfDay;
            std::sscanf(value.c_str(), "%d:%d:%d.%d", &time.hours, &time.minutes, &time.seconds,
                        &time.hundredths);
        } else if (option == "--picture") {
            request.picture = std::stoi(value);
        } else if (option == "--key-at") {
            request.keyAtMs.push_back(std::stoll(value));
        } else if (option == "--key") {
            request.keyCode = static_cast<std::uint8_t>(std::stoi(value));
        } else if (option == "--break-at") {
            request.breakAtMs.push_back(std::stoll(value));
        } else if (option == "--until") {
            request.untilMs = std::stoll(value);
        } else if (option == "--at") {
            screensAtMs.push_back(std::stoll(value));
        } else {
            std::fprintf(stderr, "core-run: unknown option %s\n", argv[index]);
            return 2;
        }
    }

    std::vector<std::string> screens(screensAtMs.size());
    std::vector<std::unique_ptr<CaptureOutput>> outputs;
    for (std::size_t index = 0; index < screensAtMs.size(); ++index) {
        outputs.push_back(std::make_unique<ScreenAtTime>(
            screensAtMs[index], "screen", [&screens, index](const ScreenState& screen) {
                screens[index] = hex(dumpBytes(screen));
            }));
    }
    auto tones = std::make_unique<ToneList>();
    ToneList& toneList = *tones;
    outputs.push_back(std::move(tones));
    std::vector<CaptureOutput*> listening;
    for (const auto& output : outputs) {
        listening.push_back(output.get());
    }

    const RunEnd end = runCapture(request, listening);
    for (CaptureOutput* output : listening) {
        output->finish(end.endMs);
    }
    std::printf("{\"end\":\"%s %lld\",\"tones\":[", end.programEnded ? "exit" : "stopped",
                static_cast<long long>(end.endMs));
    for (std::size_t index = 0; index < toneList.tones.size(); ++index) {
        std::printf("%s[%lld,%d]", index == 0 ? "" : ",",
                    static_cast<long long>(toneList.tones[index].atMs),
                    toneList.tones[index].pitchHz);
    }
    std::printf("],\"exitCode\":%d,\"screens\":[", end.exitCode);
    for (std::size_t index = 0; index < screens.size(); ++index) {
        std::printf("%s\"%s\"", index == 0 ? "" : ",", screens[index].c_str());
    }
    std::printf("]}\n");
    return 0;
}
