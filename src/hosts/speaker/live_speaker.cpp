// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/speaker/live_speaker.h"

#include "hosts/common/monotonic_clock.h"
#include "hosts/common/thread_signals.h"
#include "hosts/speaker/abandon_flag.h"
#include "hosts/speaker/standing_schedule.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <pthread.h>
#include <string>

namespace {

// Blocks rendered after the stop before the device is drained and closed: the block with
// the step to silence, and one of silence behind it for the step's ring.
constexpr int BLOCKS_AFTER_STOP = 2;
constexpr auto LONGEST_STOP = std::chrono::milliseconds(300);
// At the end, the device is given as long as a drain takes to play out what it holds,
// and is then abandoned. The thread, abandoned, returns at once but from an opening that
// cannot be abandoned (ALSA's, of a server that does not answer): it is left to the
// process's end after a while, longer on the first try, which may be loading a module
// (some tens of milliseconds, more from a cold disk), and must not be doing so as the
// process ends and unloads the libraries.
constexpr auto LONGEST_DRAIN = std::chrono::milliseconds(SoundStream::DRAIN_PATIENCE_MS);
constexpr auto LONGEST_FIRST_TRY = std::chrono::seconds(1);
constexpr auto LONGEST_LATER_TRY = std::chrono::milliseconds(250);
// Between tries at a device while there is none, as a media player does.
constexpr auto RETRY_INTERVAL = std::chrono::seconds(1);
// A device that has taken no block for this long has stopped taking the sound, though
// the stream may not give it up yet.
constexpr std::int64_t STALLED_NS = NS_PER_S / 2;

// A silence due this long ago has been played, latency and what the device holds included.
std::int64_t silencePlayedNs(int heldBlocks) {
    return (LivePlayback::LATENCY_SAMPLES +
            std::int64_t{heldBlocks + BLOCKS_AFTER_STOP} * SoundStream::BLOCK_SAMPLES) *
           NS_PER_S / SAMPLE_RATE_HZ;
}

// "2.6": seconds to a tenth.
std::string tenthsOfSeconds(std::int64_t ns) {
    std::array<char, 32> text{};
    const int length = std::snprintf(text.data(), text.size(), "%.1f",
                                     static_cast<double>(ns) / static_cast<double>(NS_PER_S));
    return {text.data(), static_cast<std::size_t>(length)};
}

} // namespace

struct LiveSpeaker::Shared {
    // Opening: the first try at a device. Waiting: there is none, and the thread tries
    // again from time to time.
    enum class State { Opening, Playing, Waiting };

    explicit Shared(SoundStreamOpener opener) : openStream(std::move(opener)) {
        arrived.reserve(256);
        taking.reserve(256);
        standing.reserve(256);
    }
    // Under the lock: no device, from sinceNs on unless there was none already.
    void lostDevice(std::int64_t sinceNs) {
        state = State::Waiting;
        if (!silentSinceNs) {
            silentSinceNs = sinceNs;
        }
        keepStandingSchedule(arrived, monotonicNs());
        changed.notify_all();
    }

    const SoundStreamOpener openStream;
    const AbandonFlag abandon;
    std::mutex mutex; // guards the fields below
    std::condition_variable changed;
    State state = State::Opening;
    bool closing = false;
    bool finished = false; // the thread has returned
    // Kept while no stream plays, cut down to what a stream needs to join the schedule.
    std::vector<SpeakerEvent> arrived;
    int heldBlocks = SoundStream::BUFFER_BLOCKS; // the device's, once it plays
    LiveTiming timing;
    std::optional<std::int64_t> scheduleZeroSample;
    int blocksSinceStop = -1; // counts blocks once the stop has been sent
    std::string whyNoDevice;
    bool everPlayed = false;
    // The sound went silent for want of a device then, and has stayed so; earlier such
    // silences add up to silentNs.
    std::optional<std::int64_t> silentSinceNs;
    std::int64_t silentNs = 0;
    std::int64_t lastTakenNs = 0; // when the device playing took its last block

    // The thread's own: what the stream is given with each block, and the schedule as it
    // stands after it, which a stream that takes over after a lost one starts from.
    std::vector<SpeakerEvent> taking;
    std::vector<SpeakerEvent> standing;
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
    const bool draining = shared.state == Shared::State::Playing && playOutStop(lock);
    shared.closing = true;
    shared.changed.notify_all();
    const auto finished = [&shared] { return shared.finished; };
    if (!draining || !shared.changed.wait_for(lock, LONGEST_DRAIN, finished)) {
        shared.abandon.raise();
        shared.changed.wait_for(
            lock, shared.state == Shared::State::Opening ? LONGEST_FIRST_TRY : LONGEST_LATER_TRY,
            finished);
    }
    const bool joinable = shared.finished;
    lock.unlock();
    if (joinable) {
        thread_.join();
    } else {
        thread_.detach();
    }
}

bool LiveSpeaker::playOutStop(std::unique_lock<std::mutex>& lock) {
    Shared& shared = *shared_;
    // The usual end: the speaker fell silent well before, so there is no step to play out.
    // Nor is there for a device that has stopped taking the sound.
    const std::int64_t nowNs = monotonicNs();
    if ((silentSinceNs_ && nowNs - *silentSinceNs_ >= silencePlayedNs(shared.heldBlocks)) ||
        nowNs - shared.lastTakenNs >= STALLED_NS) {
        return false;
    }
    shared.arrived.emplace_back(SoundStop{nowNs});
    shared.blocksSinceStop = 0;
    shared.changed.wait_for(lock, LONGEST_STOP, [&shared] {
        return shared.blocksSinceStop >= BLOCKS_AFTER_STOP ||
               shared.state != Shared::State::Playing;
    });
    return shared.blocksSinceStop >= BLOCKS_AFTER_STOP && shared.state == Shared::State::Playing;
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
    if (shared_->state != Shared::State::Waiting) {
        return std::nullopt;
    }
    return shared_->everPlayed ? "the audio device went away" : shared_->whyNoDevice;
}

std::optional<std::string> LiveSpeaker::silentNote() const {
    const std::lock_guard lock(shared_->mutex);
    const Shared& shared = *shared_;
    if (!shared.everPlayed) {
        return "ran without sound (" +
               (shared.state == Shared::State::Opening ? "the audio device did not answer"
                                                       : shared.whyNoDevice) +
               ")";
    }
    const std::int64_t nowNs = monotonicNs();
    const bool stalled =
        shared.state == Shared::State::Playing && nowNs - shared.lastTakenNs >= STALLED_NS;
    const std::int64_t silentNs = shared.silentNs +
                                  (shared.silentSinceNs ? nowNs - *shared.silentSinceNs : 0) +
                                  (stalled ? nowNs - shared.lastTakenNs : 0);
    if (shared.state == Shared::State::Waiting || stalled) {
        return "the sound stopped (the audio device went away): silent for " +
               tenthsOfSeconds(silentNs) + " s";
    }
    if (silentNs > 0) {
        return "the sound was silent for " + tenthsOfSeconds(silentNs) +
               " s, while no audio device took it";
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
    shared_->arrived.push_back(event);
    if (shared_->state != Shared::State::Playing) {
        keepStandingSchedule(shared_->arrived, monotonicNs());
    }
}

void LiveSpeaker::run(const std::shared_ptr<Shared>& shared) {
    // Ignored: the name only tells the thread apart in a process listing.
    static_cast<void>(pthread_setname_np(pthread_self(), "speaker"));
    bool found = true; // by the last try: wait before the next try only after none
    while (awaitTry(*shared, found)) {
        OpenedStream opened = shared->openStream(shared->abandon.descriptor());
        found = opened.stream != nullptr;
        if (!found) {
            const std::lock_guard lock(shared->mutex);
            shared->whyNoDevice = std::move(opened.whyNot);
            shared->lostDevice(monotonicNs());
        } else if (play(*shared, *opened.stream)) {
            break;
        }
    }
    const std::lock_guard lock(shared->mutex);
    shared->finished = true;
    shared->changed.notify_all();
}

bool LiveSpeaker::awaitTry(Shared& shared, bool lastFound) {
    std::unique_lock lock(shared.mutex);
    if (!lastFound) {
        shared.changed.wait_for(lock, RETRY_INTERVAL, [&shared] { return shared.closing; });
    }
    return !shared.closing;
}

bool LiveSpeaker::play(Shared& shared, SoundStream& stream) {
    {
        const std::lock_guard lock(shared.mutex);
        if (shared.closing) {
            return true;
        }
        shared.heldBlocks = stream.heldBlocks();
        if (shared.silentSinceNs) {
            shared.silentNs += monotonicNs() - *shared.silentSinceNs;
            shared.silentSinceNs.reset();
        }
        shared.everPlayed = true;
        shared.lastTakenNs = monotonicNs();
        shared.state = Shared::State::Playing;
        shared.changed.notify_all();
    }
    const std::int64_t lastTakenNs = feed(shared, stream);
    std::unique_lock lock(shared.mutex);
    if (!shared.closing) {
        // The device went away: what the stream was given stands for the next one.
        shared.arrived.insert(shared.arrived.begin(), shared.standing.begin(),
                              shared.standing.end());
        shared.standing.clear();
        shared.lostDevice(lastTakenNs);
        return false;
    }
    // After a stop, what the device (and a sound server behind it) still holds is played
    // out, the step to silence with it; otherwise it is silence and can go with the device.
    const bool stopSent = shared.blocksSinceStop >= 0 && shared.state == Shared::State::Playing;
    lock.unlock();
    if (stopSent) {
        stream.drain();
    }
    return true;
}

std::int64_t LiveSpeaker::feed(Shared& shared, SoundStream& stream) {
    // The device starts with all but a block of what it holds silent: from then on each
    // block is rendered as the one before starts to play, a block's time apart.
    const std::vector<std::int16_t> silence(
        static_cast<std::size_t>(BLOCK_SAMPLES * (stream.heldBlocks() - 1)), 0);
    std::vector<std::int16_t> block(BLOCK_SAMPLES);
    LivePlayback playback;
    std::int64_t takenNs = monotonicNs();
    bool playing = stream.write(silence);
    while (playing) {
        bool stopTaken = false;
        {
            const std::lock_guard lock(shared.mutex);
            if (shared.closing) {
                break;
            }
            shared.taking.swap(shared.arrived);
            stopTaken = shared.blocksSinceStop >= 0;
        }
        const std::int64_t nowNs = monotonicNs();
        playback.render(block, nowNs, shared.taking);
        shared.standing.insert(shared.standing.end(), shared.taking.begin(), shared.taking.end());
        keepStandingSchedule(shared.standing, nowNs);
        shared.taking.clear();
        playing = stream.write(block);
        if (playing) {
            takenNs = monotonicNs();
        }
        const std::lock_guard lock(shared.mutex);
        shared.lastTakenNs = takenNs;
        shared.timing = playback.timing();
        shared.scheduleZeroSample = playback.scheduleZeroSample();
        if (stopTaken) {
            ++shared.blocksSinceStop;
            shared.changed.notify_all();
        }
    }
    return takenNs;
}
