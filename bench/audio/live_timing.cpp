// SPDX-License-Identifier: GPL-2.0-or-later
// Plays the intro's sound through the live speaker to a PulseAudio server of its own,
// calling it as a front end does (each change when the steady clock reaches its schedule
// time), then finds the tone changes in what the server's null sink played and prints
// where they landed against their schedule times, and the CPU the audio took.
//
// Usage: audio-timing [--alsa] [SECONDS]
//   the run: a key is pressed at SECONDS, default 30; the sound goes straight to the
//   server through libpulse, as the program plays it, or with --alsa through ALSA's
//   default output, which the server takes over.
#include "console/program_exit.h"
#include "hosts/alsa_audio/alsa_stream.h"
#include "hosts/headless/headless_host.h"
#include "hosts/pulse_audio/pulse_stream.h"
#include "hosts/speaker/live_speaker.h"
#include "measure/pcm_stream.h"
#include "measure/sound_server.h"
#include "show/run_intro.h"
#include "sound/sound_format.h"
#include "sound/speaker_renderer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct IntroRun {
    std::vector<ToneChange> tones;
    std::int64_t endMs;
};

IntroRun introRun(std::int64_t keyAtMs) {
    HeadlessHost host;
    host.pressKeyAt(keyAtMs);
    host.setTimeOfDay({12, 0, 0, 0});
    try {
        runIntro(host);
    } catch (const ProgramExit&) {
    }
    return {host.tones(), host.nowMs()};
}

// Schedule times of the changes from at least a millisecond of silence to a tone.
std::vector<std::int64_t> onsetTimesMs(const std::vector<ToneChange>& tones) {
    std::vector<std::int64_t> onsets;
    std::optional<std::int64_t> silentSinceMs = 0;
    std::uint16_t pitchHz = 0;
    for (std::size_t i = 0; i < tones.size(); ++i) {
        const ToneChange& tone = tones[i];
        const bool lastAtItsTime = i + 1 == tones.size() || tones[i + 1].atMs != tone.atMs;
        if (tone.pitchHz != 0 && pitchHz == 0 && silentSinceMs && tone.atMs - *silentSinceMs >= 1 &&
            lastAtItsTime) {
            onsets.push_back(tone.atMs);
        }
        if (tone.pitchHz == 0 && pitchHz != 0) {
            silentSinceMs = tone.atMs;
        }
        pitchHz = tone.pitchHz;
    }
    return onsets;
}

// Nanoseconds on a CPU of the threads but the main one: the speaker's and the sound
// library's.
std::optional<double> audioThreadCpuNs() {
    const std::string mainThread = std::to_string(getpid());
    std::optional<double> totalNs;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        if (task.path().filename() == mainThread) {
            continue;
        }
        std::ifstream schedstat(task.path() / "schedstat");
        double onCpuNs = 0;
        schedstat >> onCpuNs;
        totalNs = totalNs.value_or(0) + onCpuNs;
    }
    return totalNs;
}

double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double seconds(Clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

} // namespace

int main(int argc, char** argv) {
    const bool throughAlsa = argc > 1 && std::string(argv[1]) == "--alsa";
    const int secondsArgument = throughAlsa ? 2 : 1;
    const std::int64_t keyAtMs =
        (argc > secondsArgument ? std::atoll(argv[secondsArgument]) : 30) * 1000;
    const IntroRun run = introRun(keyAtMs);

    SoundServer server;
    if (!server.started()) {
        std::fprintf(stderr, "audio-timing: PulseAudio did not start\n");
        return 1;
    }
    server.pointThisProcessAtIt();
    std::vector<std::int16_t> stream;

    LiveTiming timing;
    std::optional<std::int64_t> zeroSample;
    std::optional<std::int64_t> lastZeroSample;
    std::optional<double> audioCpuNs;
    Clock::time_point opened;
    Clock::time_point measured;
    {
        MonitorRecording recording(server);
        opened = Clock::now();
        LiveSpeaker speaker([throughAlsa](int abandonFd) {
            return OpenedStream{throughAlsa
                                    ? openAlsaStream("default", abandonFd)
                                    : openPulseStream({"audio-timing", "audio-timing"}, abandonFd),
                                "no audio device"};
        });
        speaker.start();
        speaker.awaitStream();
        if (speaker.silentNote()) {
            std::fprintf(stderr, "audio-timing: %s\n", speaker.silentNote()->c_str());
            return 1;
        }
        const Clock::time_point origin = Clock::now();
        speaker.setScheduleOrigin(origin.time_since_epoch() / 1ns);
        while (!(zeroSample = speaker.scheduleZeroSample())) {
            std::this_thread::sleep_for(1ms);
        }
        for (const ToneChange& tone : run.tones) {
            std::this_thread::sleep_until(origin + std::chrono::milliseconds(tone.atMs));
            speaker.setTone(tone.atMs, tone.pitchHz);
        }
        std::this_thread::sleep_until(origin + std::chrono::milliseconds(run.endMs) + 200ms);
        timing = speaker.timing();
        lastZeroSample = speaker.scheduleZeroSample();
        audioCpuNs = audioThreadCpuNs();
        measured = Clock::now();
        stream = recording.stop();
    }

    // The synthesiser alone, rendering the whole run at once.
    std::vector<SampleToneChange> changes;
    for (const ToneChange& tone : run.tones) {
        changes.push_back({sampleAtMs(tone.atMs), tone.pitchHz});
    }
    const double renderStart = processCpuSeconds();
    const std::vector<float> rendered = renderSpeaker(changes, sampleAtMs(run.endMs));
    const double renderCpu = processCpuSeconds() - renderStart;

    const std::vector<std::int64_t> expected = onsetTimesMs(run.tones);
    const std::vector<std::int64_t> found = soundOnsets(stream);
    const double wallSeconds = seconds(measured - opened);
    std::printf("intro run of %.1f s, %zu speaker changes, played %s to a PulseAudio null sink "
                "as a front end plays it\n",
                static_cast<double>(run.endMs) / 1000, run.tones.size(),
                throughAlsa ? "through ALSA" : "straight through libpulse");
    std::printf("latency, schedule to stream: %.1f ms; changes came at least %.1f ms before "
                "their sample was rendered; %lld late\n",
                static_cast<double>(LivePlayback::LATENCY_SAMPLES) / SAMPLES_PER_MS,
                static_cast<double>(timing.leastLeadSamples) / SAMPLES_PER_MS,
                static_cast<long long>(timing.lateChanges));
    if (found.size() != expected.size()) {
        std::printf("tone changes from silence: %zu in the schedule, but %zu in the stream\n",
                    expected.size(), found.size());
        return 1;
    }

    // Each change's place in the recording against its schedule time and the first
    // alignment, in samples. A change more than a sample from the one before starts a new
    // alignment.
    std::int64_t spread = 0;
    std::int64_t alignmentOffset = 0;
    std::int64_t offset = 0;
    for (std::size_t i = 0; i < found.size(); ++i) {
        offset = found[i] - sampleAtMs(expected[i]);
        if (i == 0 || std::abs(offset - alignmentOffset) > 1) {
            alignmentOffset = offset;
        }
        spread = std::max(spread, std::abs(offset - alignmentOffset));
    }
    std::printf("tone changes from silence found in what was played: %zu of %zu\n", found.size(),
                expected.size());
    std::printf("spread once aligned: %lld samples\n", static_cast<long long>(spread));
    std::printf("realignments to the stream's clock: %lld, moving the changes by %+.1f ms in "
                "all\n",
                static_cast<long long>(timing.realignments),
                static_cast<double>(*lastZeroSample - *zeroSample) / SAMPLES_PER_MS);
    if (audioCpuNs) {
        std::printf("sound threads' CPU: %.3f%% of a core (%.1f ms in %.1f s)\n",
                    *audioCpuNs / (wallSeconds * 1e9) * 100, *audioCpuNs / 1e6, wallSeconds);
    }
    std::printf("synthesiser alone: %.3f%% of a core (%.1f ms for %.1f s of sound)\n",
                renderCpu / (static_cast<double>(run.endMs) / 1000) * 100, renderCpu * 1000,
                static_cast<double>(run.endMs) / 1000);
    return rendered.empty() ? 1 : 0;
}
