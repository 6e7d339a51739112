// SPDX-License-Identifier: GPL-2.0-or-later
// The live speaker on both of its ways to a sound server, a PulseAudio server of the
// test's own whose null sink's monitor is recorded: straight through libpulse, and through
// ALSA's default output, which the server takes over.
#include "hosts/alsa_audio/alsa_stream.h"
#include "hosts/pulse_audio/pulse_stream.h"
#include "hosts/speaker/abandon_flag.h"
#include "hosts/speaker/live_speaker.h"
#include "measure/pcm_stream.h"
#include "measure/sound_server.h"
#include "sound/sound_test_support.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

struct Route {
    const char* name;
    SoundStreamOpener open;
};

void PrintTo(const Route& route, std::ostream* out) {
    *out << route.name;
}

const std::vector<Route>& routes() {
    static const std::vector<Route> all = {
        {"Libpulse",
         [](int abandonFd) {
             return OpenedStream{openPulseStream({"speaker test", "speaker-test"}, abandonFd), ""};
         }},
        {"AlsaPulsePlugin",
         [](int abandonFd) {
             return OpenedStream{openAlsaStream("default", abandonFd), ""};
         }},
    };
    return all;
}

struct SpeakerOnPulseAudio : testing::TestWithParam<Route> {
    void SetUp() override {
        ASSERT_TRUE(server.started()) << "PulseAudio did not start";
        server.pointThisProcessAtIt();
    }

    SoundServer server;
};

// The speaker is handed its origin and every tone at once, before its stream runs, as a
// front end that starts its schedule beside the opening device does: what it plays is the
// synthesiser's rendering of them, sample for sample once the first onsets are lined up.
// The last tone still sounds when the speaker goes: it stops on a step to silence.
TEST_P(SpeakerOnPulseAudio, PlaysTheSynthesisersRenderingOfTonesHandedOverBeforeItsStreamRan) {
    const std::vector<TimedTone> tones = {{500, 6},  {550, 4},  {500, 4},  {700, 6},  {500, 4},
                                          {81, 5},   {109, 5},  {82, 5},   {110, 5},  {81, 5},
                                          {99, 5},   {0, 20},   {2395, 1}, {2485, 1}, {4790, 1},
                                          {2383, 1}, {2473, 1}, {4766, 1}, {0, 10},   {147, 60}};
    // From 300 ms of the schedule on: a device takes a while to open.
    std::vector<SampleToneChange> changes = changesOf(tones, 300);
    changes.pop_back();
    MonitorRecording recording(server);
    {
        LiveSpeaker speaker(GetParam().open);
        speaker.start();
        const auto origin = std::chrono::steady_clock::now();
        speaker.setScheduleOrigin(origin.time_since_epoch() / 1ns);
        for (const SampleToneChange& change : changes) {
            speaker.setTone(change.sample / SAMPLES_PER_MS, change.pitchHz);
        }
        speaker.awaitStream();
        ASSERT_FALSE(speaker.silentReason()) << *speaker.silentReason();
        std::this_thread::sleep_until(origin + 700ms);
        EXPECT_EQ(speaker.timing().lateChanges, 0);
        EXPECT_FALSE(speaker.silentNote());
    }
    std::this_thread::sleep_for(100ms);
    const std::vector<std::int16_t> played = recording.stop();

    const std::int64_t lastChange = changes.back().sample;
    const std::vector<float> rendered = renderSpeaker(changes, lastChange);
    std::vector<std::int16_t> expected(rendered.size());
    std::transform(rendered.begin(), rendered.end(), expected.begin(), pcm16);
    const std::vector<std::int64_t> playedOnsets = soundOnsets(played);
    const std::vector<std::int64_t> expectedOnsets = soundOnsets(expected);
    ASSERT_FALSE(playedOnsets.empty()) << "nothing was played";
    const std::int64_t shift = playedOnsets.front() - expectedOnsets.front();
    ASSERT_GE(shift, 0);
    ASSERT_GT(static_cast<std::int64_t>(played.size()), shift + lastChange);
    for (std::int64_t n = 0; n < lastChange - SquareWaveSynth::DELAY_SAMPLES; ++n) {
        ASSERT_EQ(played[static_cast<std::size_t>(shift + n)],
                  expected[static_cast<std::size_t>(n)])
            << "at sample " << n << " of the schedule";
    }
    // Silent before it, and silent again after the held tone's step to silence.
    EXPECT_TRUE(std::all_of(played.begin(), played.begin() + shift,
                            [](std::int16_t sample) { return sample == 0; }));
    const auto tail = played.end() - LiveSpeaker::BLOCK_SAMPLES;
    EXPECT_TRUE(std::any_of(played.begin() + shift + lastChange, tail,
                            [](std::int16_t sample) { return sample != 0; }));
    EXPECT_TRUE(std::all_of(tail, played.end(), [](std::int16_t s) { return s == 0; }));
}

// The signal mask of each of the process's threads but the calling one, from /proc.
std::vector<std::uint64_t> otherThreadsBlockedSignals() {
    std::vector<std::uint64_t> masks;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        if (task.path().filename() == std::to_string(gettid())) {
            continue;
        }
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with("SigBlk:")) {
                masks.push_back(std::stoull(line.substr(7), nullptr, 16));
            }
        }
    }
    return masks;
}

// The speaker's thread, and the sound library's threads it starts, never take a signal
// meant for the thread that waits for it (the terminal's Ctrl-C, Ctrl-Z, resize): they
// start with them blocked, though the thread that made the speaker blocks none.
TEST_P(SpeakerOnPulseAudio, ItsThreadsStartWithTheSignalsBlocked) {
    LiveSpeaker speaker(GetParam().open);
    speaker.start();
    speaker.awaitStream();
    ASSERT_FALSE(speaker.silentReason()) << *speaker.silentReason();
    const std::vector<std::uint64_t> masks = otherThreadsBlockedSignals();
    ASSERT_FALSE(masks.empty()) << "the speaker started no thread";
    for (const std::uint64_t mask : masks) {
        for (const int signal : {SIGINT, SIGTSTP, SIGCONT, SIGWINCH, SIGTERM, SIGHUP, SIGUSR1}) {
            EXPECT_NE(mask & (std::uint64_t{1} << (signal - 1)), 0u) << sigabbrev_np(signal);
        }
    }
    sigset_t mine;
    pthread_sigmask(SIG_SETMASK, nullptr, &mine);
    EXPECT_EQ(sigismember(&mine, SIGINT), 0);
}

INSTANTIATE_TEST_SUITE_P(Routes, SpeakerOnPulseAudio, testing::ValuesIn(routes()),
                         [](const testing::TestParamInfo<Route>& route) {
                             return std::string(route.param.name);
                         });

// Neither way finds a device where there is none: no server at the address given, no ALSA
// output of that name. The speaker is then silent and says why.
TEST(LiveSpeaker, WithoutAnAudioDeviceIsSilentAndSaysWhy) {
    const std::filesystem::path nowhere =
        std::filesystem::temp_directory_path() / ("no-server-" + std::to_string(getpid()));
    setenv("PULSE_SERVER", ("unix:" + nowhere.string()).c_str(), 1);
    const AbandonFlag neverRaised;
    EXPECT_FALSE(openPulseStream({"speaker test", "speaker-test"}, neverRaised.descriptor()));
    unsetenv("PULSE_SERVER");
    EXPECT_FALSE(openAlsaStream("no-such-device", neverRaised.descriptor()));

    LiveSpeaker speaker([](int) { return OpenedStream{nullptr, "no audio device"}; });
    speaker.start();
    speaker.setScheduleOrigin(std::chrono::steady_clock::now().time_since_epoch() / 1ns);
    speaker.setTone(0, 440);
    speaker.awaitStream();
    EXPECT_EQ(speaker.silentReason(), "no audio device");
    EXPECT_EQ(speaker.silentNote(), "ran without sound (no audio device)");
    speaker.setTone(10, 0);
    EXPECT_FALSE(speaker.scheduleZeroSample());
}

} // namespace
