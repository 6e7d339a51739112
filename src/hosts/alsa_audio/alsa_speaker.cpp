// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/alsa_audio/alsa_speaker.h"

#include "hosts/common/monotonic_clock.h"
#include "hosts/common/thread_signals.h"

#include <alsa/asoundlib.h>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <pthread.h>

namespace {

// Blocks rendered after the stop before the device is drained and closed: the block with
// the step to silence, and one of silence behind it for the step's ring.
constexpr int BLOCKS_AFTER_STOP = 2;
constexpr auto LONGEST_STOP = std::chrono::milliseconds(300);
// A silence due this long ago has been played, latency and device buffer included.
constexpr std::int64_t SILENCE_PLAYED_NS =
    (LivePlayback::LATENCY_SAMPLES +
     std::int64_t{AlsaSpeaker::BUFFER_BLOCKS + BLOCKS_AFTER_STOP} * AlsaSpeaker::BLOCK_SAMPLES) *
    NS_PER_S / SAMPLE_RATE_HZ;

// ALSA and its plugins report what fails on standard error, which would land in the
// middle of a front end's screen; the speaker says why in its own words instead.
void quietAlsaError(const char* /*file*/, int /*line*/, const char* /*function*/, int /*error*/,
                    const char* /*format*/, ...) {}

snd_pcm_t* openPcm(const std::string& name) {
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, name.c_str(), SND_PCM_STREAM_PLAYBACK, 0) < 0) {
        return nullptr;
    }
    snd_pcm_hw_params_t* hardware = nullptr;
    snd_pcm_hw_params_alloca(&hardware);
    snd_pcm_uframes_t period = AlsaSpeaker::BLOCK_SAMPLES;
    snd_pcm_uframes_t buffer =
        snd_pcm_uframes_t{AlsaSpeaker::BLOCK_SAMPLES} * AlsaSpeaker::BUFFER_BLOCKS;
    // The library converts to whatever the device takes, so the stream is always this.
    const bool set =
        snd_pcm_hw_params_any(pcm, hardware) >= 0 &&
        snd_pcm_hw_params_set_access(pcm, hardware, SND_PCM_ACCESS_RW_INTERLEAVED) >= 0 &&
        snd_pcm_hw_params_set_format(pcm, hardware, SND_PCM_FORMAT_S16) >= 0 &&
        snd_pcm_hw_params_set_channels(pcm, hardware, 1) >= 0 &&
        snd_pcm_hw_params_set_rate(pcm, hardware, SAMPLE_RATE_HZ, 0) >= 0 &&
        snd_pcm_hw_params_set_period_size_near(pcm, hardware, &period, nullptr) >= 0 &&
        snd_pcm_hw_params_set_buffer_size_near(pcm, hardware, &buffer) >= 0 &&
        snd_pcm_hw_params(pcm, hardware) >= 0;
    if (!set) {
        snd_pcm_close(pcm);
        return nullptr;
    }
    return pcm;
}

// The whole block, through underruns (the thread woke too late) and a suspended device;
// false when the device is gone.
bool writeBlock(snd_pcm_t* pcm, const std::vector<std::int16_t>& block) {
    std::size_t written = 0;
    while (written < block.size()) {
        const snd_pcm_sframes_t count =
            snd_pcm_writei(pcm, block.data() + written, block.size() - written);
        if (count >= 0) {
            written += static_cast<std::size_t>(count);
        } else if (snd_pcm_recover(pcm, static_cast<int>(count), 1) < 0) {
            return false;
        }
    }
    return true;
}

} // namespace

struct AlsaSpeaker::Stream {
    enum class State { Opening, Playing, NoDevice, Lost };

    explicit Stream(std::string name) : pcmName(std::move(name)) {
        arrived.reserve(256);
        taking.reserve(256);
    }
    void setState(State newState) {
        const std::lock_guard lock(mutex);
        state = newState;
        if (state != State::Playing) {
            arrived.clear();
        }
        changed.notify_all();
    }

    const std::string pcmName;
    std::mutex mutex; // guards the fields below
    std::condition_variable changed;
    State state = State::Opening;
    bool closing = false;
    std::vector<SpeakerEvent> arrived;
    LiveTiming timing;
    std::optional<std::int64_t> scheduleZeroSample;
    int blocksSinceStop = -1; // counts blocks once the stop has been sent

    // The thread's own.
    std::vector<SpeakerEvent> taking;
    LivePlayback playback;
};

AlsaSpeaker::AlsaSpeaker(std::string pcmName)
    : stream_(std::make_shared<Stream>(std::move(pcmName))) {
    const SignalsBlockedForNewThreads blocked;
    thread_ = std::thread(&AlsaSpeaker::run, stream_);
}

AlsaSpeaker::~AlsaSpeaker() {
    Stream& stream = *stream_;
    std::unique_lock lock(stream.mutex);
    stream.changed.wait_for(lock, std::chrono::milliseconds(LONGEST_OPEN_MS),
                            [&stream] { return stream.state != Stream::State::Opening; });
    if (stream.state == Stream::State::Playing) {
        // The usual end: the speaker fell silent well before, so there is no step to
        // play out.
        const std::int64_t nowNs = monotonicNs();
        const bool silentAlready = silentSinceNs_ && nowNs - *silentSinceNs_ >= SILENCE_PLAYED_NS;
        if (!silentAlready) {
            stream.arrived.emplace_back(SoundStop{nowNs});
            stream.blocksSinceStop = 0;
            stream.changed.wait_for(lock, LONGEST_STOP, [&stream] {
                return stream.blocksSinceStop >= BLOCKS_AFTER_STOP ||
                       stream.state != Stream::State::Playing;
            });
        }
    }
    stream.closing = true;
    const bool stillOpening = stream.state == Stream::State::Opening;
    lock.unlock();
    // The thread closes what it opens once it sees the speaker gone; a process that ends
    // meanwhile takes it down.
    if (stillOpening) {
        thread_.detach();
    } else {
        thread_.join();
    }
}

void AlsaSpeaker::setScheduleOrigin(std::int64_t scheduleZeroNs) {
    originNs_ = scheduleZeroNs;
    send(ScheduleOrigin{scheduleZeroNs});
}

void AlsaSpeaker::setTone(std::int64_t scheduleMs, std::uint16_t pitchHz) {
    // A change may come ahead of its time: when it is due is what counts.
    if (pitchHz == 0) {
        silentSinceNs_ = originNs_ + scheduleMs * NS_PER_MS;
    } else {
        silentSinceNs_.reset();
    }
    send(ScheduledTone{scheduleMs, pitchHz});
}

void AlsaSpeaker::awaitStream() const {
    std::unique_lock lock(stream_->mutex);
    stream_->changed.wait(lock, [this] { return stream_->state != Stream::State::Opening; });
}

std::optional<std::string> AlsaSpeaker::silentReason() const {
    const std::lock_guard lock(stream_->mutex);
    if (stream_->state == Stream::State::NoDevice) {
        return "no audio device";
    }
    return std::nullopt;
}

std::optional<std::string> AlsaSpeaker::silentNote() const {
    if (const std::optional<std::string> reason = silentReason()) {
        return "ran without sound (" + *reason + ")";
    }
    const std::lock_guard lock(stream_->mutex);
    if (stream_->state == Stream::State::Lost) {
        return std::string("the sound stopped (the audio device went away)");
    }
    return std::nullopt;
}

LiveTiming AlsaSpeaker::timing() const {
    const std::lock_guard lock(stream_->mutex);
    return stream_->timing;
}

std::optional<std::int64_t> AlsaSpeaker::scheduleZeroSample() const {
    const std::lock_guard lock(stream_->mutex);
    return stream_->scheduleZeroSample;
}

void AlsaSpeaker::send(const SpeakerEvent& event) {
    const std::lock_guard lock(stream_->mutex);
    if (stream_->state == Stream::State::Opening || stream_->state == Stream::State::Playing) {
        stream_->arrived.push_back(event);
    }
}

void AlsaSpeaker::run(const std::shared_ptr<Stream>& stream) {
    // Ignored: the name only tells the thread apart in a process listing.
    static_cast<void>(pthread_setname_np(pthread_self(), "speaker"));
    static_cast<void>(snd_lib_error_set_handler(quietAlsaError));
    snd_pcm_t* pcm = openPcm(stream->pcmName);
    if (pcm == nullptr) {
        stream->setState(Stream::State::NoDevice);
        return;
    }
    stream->setState(Stream::State::Playing);
    feed(*stream, pcm);
    bool stopSent = false;
    {
        const std::lock_guard lock(stream->mutex);
        stopSent = stream->blocksSinceStop >= 0 && stream->state == Stream::State::Playing;
    }
    // After a stop, what the device (and a sound server behind it) still holds is played
    // out, the step to silence with it; otherwise it is silence and can go. Ignored: the
    // device is closed either way.
    static_cast<void>(stopSent ? snd_pcm_drain(pcm) : snd_pcm_drop(pcm));
    static_cast<void>(snd_pcm_close(pcm));
}

void AlsaSpeaker::feed(Stream& stream, void* device) {
    auto* pcm = static_cast<snd_pcm_t*>(device);
    // The device starts with all but a block of its buffer silent: from then on each block
    // is rendered as the one before starts to play, a block's time apart.
    const std::vector<std::int16_t> silence(
        static_cast<std::size_t>(BLOCK_SAMPLES * (BUFFER_BLOCKS - 1)), 0);
    std::vector<std::int16_t> block(BLOCK_SAMPLES);
    bool playing = writeBlock(pcm, silence);
    while (playing) {
        bool stopTaken = false;
        {
            const std::lock_guard lock(stream.mutex);
            if (stream.closing) {
                return;
            }
            stream.taking.swap(stream.arrived);
            stopTaken = stream.blocksSinceStop >= 0;
        }
        stream.playback.render(block, monotonicNs(), stream.taking);
        stream.taking.clear();
        playing = writeBlock(pcm, block);
        const std::lock_guard lock(stream.mutex);
        stream.timing = stream.playback.timing();
        stream.scheduleZeroSample = stream.playback.scheduleZeroSample();
        if (stopTaken) {
            ++stream.blocksSinceStop;
            stream.changed.notify_all();
        }
    }
    stream.setState(Stream::State::Lost);
}
