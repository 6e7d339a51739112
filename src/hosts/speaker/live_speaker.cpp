// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/speaker/live_speaker.h"

#include "hosts/common/monotonic_clock.h"
#include "hosts/common/thread_signals.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <pthread.h>

namespace {

// Blocks rendered after the stop before the device is drained and closed: the block with
// the step to silence, and one of silence behind it for the step's ring.
constexpr int BLOCKS_AFTER_STOP = 2;
constexpr auto LONGEST_STOP = std::chrono::milliseconds(300);
// A silence due this long ago has been played, latency and what the device holds included.
std::int64_t silencePlayedNs(int heldBlocks) {
    return (LivePlayback::LATENCY_SAMPLES +
            std::int64_t{heldBlocks + BLOCKS_AFTER_STOP} * SoundStream::BLOCK_SAMPLES) *
           NS_PER_S / SAMPLE_RATE_HZ;
}

} // namespace

struct LiveSpeaker::Shared {
    enum class State { Opening, Playing, NoDevice, Lost };

    explicit Shared(SoundStreamOpener opener) : openStream(std::move(opener)) {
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

    const SoundStreamOpener openStream;
    std::mutex mutex; // guards the fields below
    std::condition_variable changed;
    State state = State::Opening;
    std::string whyNoDevice;
    bool closing = false;
    std::vector<SpeakerEvent> arrived;
    int heldBlocks = SoundStream::BUFFER_BLOCKS; // the device's, once it plays
    LiveTiming timing;
    std::optional<std::int64_t> scheduleZeroSample;
    int blocksSinceStop = -1; // counts blocks once the stop has been sent

    // The thread's own.
    std::vector<SpeakerEvent> taking;
    LivePlayback playback;
};

LiveSpeaker::LiveSpeaker(SoundStreamOpener openStream)
    : shared_(std::make_shared<Shared>(std::move(openStream))) {}

void LiveSpeaker::start() {
    const SignalsBlockedForNewThreads blocked;
    thread_ = std::thread(&LiveSpeaker::run, shared_);
}

LiveSpeaker::~LiveSpeaker() {
    if (!thread_.joinable()) {
        return;
    }
    Shared& shared = *shared_;
    std::unique_lock lock(shared.mutex);
    shared.changed.wait_for(lock, std::chrono::milliseconds(LONGEST_OPEN_MS),
                            [&shared] { return shared.state != Shared::State::Opening; });
    if (shared.state == Shared::State::Playing) {
        // The usual end: the speaker fell silent well before, so there is no step to
        // play out.
        const std::int64_t nowNs = monotonicNs();
        const bool silentAlready =
            silentSinceNs_ && nowNs - *silentSinceNs_ >= silencePlayedNs(shared.heldBlocks);
        if (!silentAlready) {
            shared.arrived.emplace_back(SoundStop{nowNs});
            shared.blocksSinceStop = 0;
            shared.changed.wait_for(lock, LONGEST_STOP, [&shared] {
                return shared.blocksSinceStop >= BLOCKS_AFTER_STOP ||
                       shared.state != Shared::State::Playing;
            });
        }
    }
    shared.closing = true;
    const bool stillOpening = shared.state == Shared::State::Opening;
    lock.unlock();
    // The thread closes what it opens once it sees the speaker gone; a process that ends
    // meanwhile takes it down.
    if (stillOpening) {
        thread_.detach();
    } else {
        thread_.join();
    }
}

void LiveSpeaker::setScheduleOrigin(std::int64_t scheduleZeroNs) {
    originNs_ = scheduleZeroNs;
    send(ScheduleOrigin{scheduleZeroNs});
}

void LiveSpeaker::setTone(std::int64_t scheduleMs, std::uint16_t pitchHz) {
    // A change may come ahead of its time: when it is due is what counts.
    if (pitchHz == 0) {
        silentSinceNs_ = originNs_ + scheduleMs * NS_PER_MS;
    } else {
        silentSinceNs_.reset();
    }
    send(ToneChange{scheduleMs, pitchHz});
}

void LiveSpeaker::awaitStream() const {
    std::unique_lock lock(shared_->mutex);
    shared_->changed.wait(lock, [this] { return shared_->state != Shared::State::Opening; });
}

std::optional<std::string> LiveSpeaker::silentReason() const {
    const std::lock_guard lock(shared_->mutex);
    if (shared_->state == Shared::State::NoDevice) {
        return shared_->whyNoDevice;
    }
    return std::nullopt;
}

std::optional<std::string> LiveSpeaker::silentNote() const {
    if (const std::optional<std::string> reason = silentReason()) {
        return "ran without sound (" + *reason + ")";
    }
    const std::lock_guard lock(shared_->mutex);
    if (shared_->state == Shared::State::Lost) {
        return std::string("the sound stopped (the audio device went away)");
    }
    return std::nullopt;
}

LiveTiming LiveSpeaker::timing() const {
    const std::lock_guard lock(shared_->mutex);
    return shared_->timing;
}

std::optional<std::int64_t> LiveSpeaker::scheduleZeroSample() const {
    const std::lock_guard lock(shared_->mutex);
    return shared_->scheduleZeroSample;
}

void LiveSpeaker::send(const SpeakerEvent& event) {
    const std::lock_guard lock(shared_->mutex);
    if (shared_->state == Shared::State::Opening || shared_->state == Shared::State::Playing) {
        shared_->arrived.push_back(event);
    }
}

void LiveSpeaker::run(const std::shared_ptr<Shared>& shared) {
    // Ignored: the name only tells the thread apart in a process listing.
    static_cast<void>(pthread_setname_np(pthread_self(), "speaker"));
    OpenedStream opened = shared->openStream();
    const std::unique_ptr<SoundStream> stream = std::move(opened.stream);
    if (!stream) {
        {
            const std::lock_guard lock(shared->mutex);
            shared->whyNoDevice = std::move(opened.whyNot);
        }
        shared->setState(Shared::State::NoDevice);
        return;
    }
    {
        const std::lock_guard lock(shared->mutex);
        shared->heldBlocks = stream->heldBlocks();
    }
    shared->setState(Shared::State::Playing);
    feed(*shared, *stream);
    bool stopSent = false;
    {
        const std::lock_guard lock(shared->mutex);
        stopSent = shared->blocksSinceStop >= 0 && shared->state == Shared::State::Playing;
    }
    // After a stop, what the device (and a sound server behind it) still holds is played
    // out, the step to silence with it; otherwise it is silence and can go with the device.
    if (stopSent) {
        stream->drain();
    }
}

void LiveSpeaker::feed(Shared& shared, SoundStream& stream) {
    // The device starts with all but a block of what it holds silent: from then on each
    // block is rendered as the one before starts to play, a block's time apart.
    const std::vector<std::int16_t> silence(
        static_cast<std::size_t>(BLOCK_SAMPLES * (stream.heldBlocks() - 1)), 0);
    std::vector<std::int16_t> block(BLOCK_SAMPLES);
    bool playing = stream.write(silence);
    while (playing) {
        bool stopTaken = false;
        {
            const std::lock_guard lock(shared.mutex);
            if (shared.closing) {
                return;
            }
            shared.taking.swap(shared.arrived);
            stopTaken = shared.blocksSinceStop >= 0;
        }
        shared.playback.render(block, monotonicNs(), shared.taking);
        shared.taking.clear();
        playing = stream.write(block);
        const std::lock_guard lock(shared.mutex);
        shared.timing = shared.playback.timing();
        shared.scheduleZeroSample = shared.playback.scheduleZeroSample();
        if (stopTaken) {
            ++shared.blocksSinceStop;
            shared.changed.notify_all();
        }
    }
    shared.setState(Shared::State::Lost);
}
