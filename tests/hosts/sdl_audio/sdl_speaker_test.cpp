// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/sdl_audio/sdl_speaker.h"
#include "measure/pcm_stream.h"
#include "sound/sound_test_support.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// SDL's disk audio driver writes the stream it is given to a file, at the pace of a
// device: the live path without a sound card.
class DiskAudio : public testing::Test {
protected:
    void SetUp() override {
        path_ = fs::temp_directory_path() / ("sdl-speaker-" + std::to_string(getpid()) + ".raw");
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", path_.c_str(), 1);
    }
    void TearDown() override {
        fs::remove(path_);
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
    }

    // Returns once the device has written its first block.
    void awaitStream() const {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (!(fs::exists(path_) && fs::file_size(path_) > 0) &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(1ms);
        }
    }

    std::vector<std::int16_t> stream() const { return readPcm16File(path_); }

    fs::path path_;
};

TEST_F(DiskAudio, StreamHoldsTheSynthesisersRenderingAtTheFixedLatencyAndEndsInSilence) {
    // A chirp, a held and a rest trill step's first tones and the sweep's first steps,
    // from 100 ms of the schedule on; the last tone still sounds when the speaker goes.
    const std::vector<TimedTone> tones = {{500, 6},  {550, 4},  {500, 4},  {700, 6},  {500, 4},
                                          {81, 5},   {109, 5},  {82, 5},   {110, 5},  {81, 5},
                                          {99, 5},   {0, 20},   {2395, 1}, {2485, 1}, {4790, 1},
                                          {2383, 1}, {2473, 1}, {4766, 1}, {0, 10},   {147, 60}};
    std::vector<SampleToneChange> changes = changesOf(tones, 100);
    changes.pop_back();
    std::optional<std::int64_t> zero;
    {
        SdlSpeaker speaker;
        ASSERT_FALSE(speaker.silentReason()) << *speaker.silentReason();
        awaitStream();
        const auto origin = std::chrono::steady_clock::now();
        speaker.setScheduleOrigin(origin.time_since_epoch() / 1ns);
        for (const SampleToneChange& change : changes) {
            speaker.setTone(change.sample / SAMPLES_PER_MS, change.pitchHz);
        }
        // The block that takes the origin places all the tones; a later realignment (a
        // block coming late on a busy machine) moves only tones still to come.
        while (!(zero = speaker.scheduleZeroSample())) {
            std::this_thread::sleep_for(1ms);
        }
        std::this_thread::sleep_until(origin + 300ms);
        EXPECT_EQ(speaker.timing().lateChanges, 0);
    }
    ASSERT_TRUE(zero);

    const std::vector<std::int16_t> written = stream();
    const std::int64_t lastChange = changes.back().sample;
    ASSERT_GT(static_cast<std::int64_t>(written.size()), *zero + lastChange);
    const std::vector<float> rendered = renderSpeaker(changes, lastChange);
    EXPECT_TRUE(std::all_of(written.begin(), written.begin() + *zero,
                            [](std::int16_t sample) { return sample == 0; }));
    for (std::int64_t n = 0; n < lastChange - SquareWaveSynth::DELAY_SAMPLES; ++n) {
        ASSERT_EQ(written[static_cast<std::size_t>(*zero + n)],
                  pcm16(rendered[static_cast<std::size_t>(n)]))
            << "at sample " << n << " of the schedule";
    }
    // The tone held at the end stops on a step to silence, and the stream ends silent.
    const auto lastBlocks = written.end() - 2 * SdlSpeaker::BLOCK_SAMPLES;
    EXPECT_TRUE(std::all_of(lastBlocks, written.end(), [](std::int16_t s) { return s == 0; }));
    EXPECT_TRUE(std::any_of(written.begin() + *zero + lastChange, lastBlocks,
                            [](std::int16_t s) { return s != 0; }));
}

TEST_F(DiskAudio, SpeakerLeavesTheProcesssSignalHandlersAlone) {
    const SdlSpeaker speaker;
    ASSERT_FALSE(speaker.silentReason());
    for (const int signalNumber : {SIGINT, SIGTERM}) {
        struct sigaction action {};
        sigaction(signalNumber, nullptr, &action);
        EXPECT_EQ(action.sa_handler, SIG_DFL) << signalNumber;
    }
}

// The signal mask of each of the process's threads but the calling one, from /proc.
std::vector<std::uint64_t> otherThreadsBlockedSignals() {
    std::vector<std::uint64_t> masks;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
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

// SDL's audio thread never takes a signal meant for the thread that waits for it (the
// terminal's Ctrl-C, Ctrl-Z, resize): it starts with them blocked, though the thread
// that opened the speaker blocks none.
TEST_F(DiskAudio, ItsThreadsStartWithTheSignalsBlocked) {
    const SdlSpeaker speaker;
    ASSERT_FALSE(speaker.silentNote());
    const std::vector<std::uint64_t> masks = otherThreadsBlockedSignals();
    ASSERT_FALSE(masks.empty()) << "SDL started no audio thread";
    for (const std::uint64_t mask : masks) {
        for (const int signal : {SIGINT, SIGTSTP, SIGCONT, SIGWINCH, SIGTERM, SIGHUP, SIGUSR1}) {
            EXPECT_NE(mask & (std::uint64_t{1} << (signal - 1)), 0u) << sigabbrev_np(signal);
        }
    }
    sigset_t mine;
    pthread_sigmask(SIG_SETMASK, nullptr, &mine);
    EXPECT_EQ(sigismember(&mine, SIGINT), 0);
}

TEST(SdlSpeaker, WithoutAnAudioDeviceIsSilentAndSaysWhy) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    SdlSpeaker speaker;
    unsetenv("SDL_AUDIODRIVER");
    ASSERT_TRUE(speaker.silentNote());
    EXPECT_EQ(*speaker.silentNote(), "ran without sound (no audio driver)");
    speaker.setScheduleOrigin(std::chrono::steady_clock::now().time_since_epoch() / 1ns);
    speaker.setTone(0, 440);
    EXPECT_FALSE(speaker.scheduleZeroSample());
}

// A driver that loads but has no device to give: the disk driver with nowhere to write.
TEST(SdlSpeaker, WithADriverButNoDeviceSaysSoInAFewWords) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/nonexistent/sdl-speaker.raw", 1);
    const SdlSpeaker speaker;
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    ASSERT_TRUE(speaker.silentNote());
    EXPECT_EQ(*speaker.silentNote(), "ran without sound (no audio device)");
}

} // namespace
