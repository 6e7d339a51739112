// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/sdl_audio/sdl_speaker.h"

#include "hosts/common/quiet_stderr.h"
#include "hosts/common/thread_signals.h"

#include <SDL.h>
#include <cstdlib>

namespace {

// SDL asks PulseAudio (and PipeWire's pulse server) for a buffer of a single block, which
// runs dry whenever the audio thread wakes a little late; libpulse takes the buffer's
// length from this variable instead, unless the user has set it.
constexpr const char* PULSE_LATENCY_VARIABLE = "PULSE_LATENCY_MSEC";
constexpr int PULSE_LATENCY_MS = 30;
// Blocks rendered after the stop before the device closes: the block with the step to
// silence, and enough silence behind it to have left the device's own buffer and the
// sound server's, which drops what it still holds when the stream closes.
constexpr int BLOCKS_AFTER_STOP =
    3 + static_cast<int>(PULSE_LATENCY_MS * SAMPLES_PER_MS) / SdlSpeaker::BLOCK_SAMPLES;
constexpr auto LONGEST_STOP = std::chrono::milliseconds(250);
// A silence sent this long ago has been played, latency and device buffer included.
constexpr auto SILENCE_PLAYED =
    std::chrono::milliseconds((LivePlayback::LATENCY_SAMPLES +
                               std::int64_t{BLOCKS_AFTER_STOP + 1} * SdlSpeaker::BLOCK_SAMPLES) /
                              SAMPLES_PER_MS);

std::int64_t steadyNs(std::chrono::steady_clock::time_point time) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
}

} // namespace

SdlSpeaker::SdlSpeaker() {
    arrived_.reserve(256);
    taking_.reserve(256);
    const QuietStderr quiet;
    const SignalsBlockedForNewThreads blocked;
    // Ignored: a hint SDL does not take leaves its default, and a latency not set the sound
    // server's; the speaker sounds either way.
    static_cast<void>(SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1"));
    static_cast<void>(setenv(PULSE_LATENCY_VARIABLE, std::to_string(PULSE_LATENCY_MS).c_str(), 0));
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        silentReason_ = "no audio driver";
        return;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = SAMPLE_RATE_HZ;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = BLOCK_SAMPLES;
    wanted.callback = fillBlock;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    // With no changes allowed SDL converts to whatever the device takes, so the callback
    // always sees this format.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device_ == 0) {
        silentReason_ = "no audio device";
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    SDL_PauseAudioDevice(device_, 0);
}

SdlSpeaker::~SdlSpeaker() {
    if (device_ == 0) {
        return;
    }
    // The usual end: the speaker fell silent well before, so there is no step to play out.
    const std::int64_t nowNs = steadyNs(std::chrono::steady_clock::now());
    const bool silentAlready =
        silentSinceNs_ &&
        nowNs - *silentSinceNs_ >= std::chrono::nanoseconds(SILENCE_PLAYED).count();
    if (!silentAlready) {
        std::unique_lock lock(mutex_);
        arrived_.emplace_back(SoundStop{nowNs});
        blocksSinceStop_ = 0;
        blockDone_.wait_for(lock, LONGEST_STOP,
                            [this] { return blocksSinceStop_ >= BLOCKS_AFTER_STOP; });
    }
    const QuietStderr quiet;
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlSpeaker::setScheduleOrigin(std::int64_t scheduleZeroNs) {
    originNs_ = scheduleZeroNs;
    send(ScheduleOrigin{scheduleZeroNs});
}

void SdlSpeaker::setTone(std::int64_t scheduleMs, std::uint16_t pitchHz) {
    // A change may come ahead of its time: when it is due is what counts.
    if (pitchHz == 0) {
        silentSinceNs_ = originNs_ + scheduleMs * 1'000'000;
    } else {
        silentSinceNs_.reset();
    }
    send(ScheduledTone{scheduleMs, pitchHz});
}

std::optional<std::string> SdlSpeaker::silentNote() const {
    if (silentReason_) {
        return "ran without sound (" + *silentReason_ + ")";
    }
    // SDL marks a device it lost (a sound server gone, a card unplugged) as stopped and
    // goes on calling back as if it played.
    if (SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED) {
        return std::string("the sound stopped (the audio device went away)");
    }
    return std::nullopt;
}

LiveTiming SdlSpeaker::timing() const {
    const std::lock_guard lock(mutex_);
    return timing_;
}

std::optional<std::int64_t> SdlSpeaker::scheduleZeroSample() const {
    const std::lock_guard lock(mutex_);
    return scheduleZeroSample_;
}

void SdlSpeaker::send(const SpeakerEvent& event) {
    if (device_ == 0) {
        return;
    }
    const std::lock_guard lock(mutex_);
    arrived_.push_back(event);
}

void SdlSpeaker::fillBlock(void* speaker, std::uint8_t* stream, int bytes) {
    static_cast<SdlSpeaker*>(speaker)->fill(
        std::span(reinterpret_cast<std::int16_t*>(stream),
                  static_cast<std::size_t>(bytes) / sizeof(std::int16_t)));
}

void SdlSpeaker::fill(std::span<std::int16_t> block) {
    const std::int64_t nowNs = steadyNs(std::chrono::steady_clock::now());
    bool stopTaken = false;
    {
        const std::lock_guard lock(mutex_);
        taking_.swap(arrived_);
        stopTaken = blocksSinceStop_ >= 0;
    }
    playback_.render(block, nowNs, taking_);
    taking_.clear();
    const std::lock_guard lock(mutex_);
    timing_ = playback_.timing();
    scheduleZeroSample_ = playback_.scheduleZeroSample();
    if (stopTaken) {
        ++blocksSinceStop_;
        blockDone_.notify_all();
    }
}
