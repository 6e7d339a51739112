// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "sound/live_playback.h"
#include "sound/speaker_output.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// The speaker heard through ALSA's library: its default output (which a desktop's sound
// server takes over), 48 kHz mono, fed by LivePlayback from a thread of its own in blocks
// of BLOCK_SAMPLES, one wake-up of that thread a block.
//
// The device is opened on that thread, beside the program: nothing waits for it. Calls
// that come meanwhile are kept, and once the stream runs the speaker joins the schedule
// where it stands: changes whose time has gone by take effect at once, every later one
// on its sample. When no device can be opened the speaker stays silent and says why.
//
// The thread starts with the signals blocked, so that it never takes one of the front
// end's. The destructor ends the sound with a clean step to silence and closes the device;
// a process that dies closes it too.
class AlsaSpeaker final : public SpeakerOutput {
public:
    // A change can come as late as its own time, and must reach the stream before the
    // sample LivePlayback::LATENCY_MS later is rendered: a block leaves a fourth of that
    // for the program to be woken late. Through a sound server each block costs some three
    // more wake-ups of the library's own thread (see the README's benchmarks).
    static constexpr int BLOCK_SAMPLES = 1440; // 30 ms
    // What the device holds: the block playing and the one written after it.
    static constexpr int BUFFER_BLOCKS = 2;

    // pcmName as ALSA names its devices; "default" is the user's output.
    explicit AlsaSpeaker(std::string pcmName = "default");
    ~AlsaSpeaker() override;
    AlsaSpeaker(const AlsaSpeaker&) = delete;
    AlsaSpeaker& operator=(const AlsaSpeaker&) = delete;

    void setScheduleOrigin(std::int64_t scheduleZeroNs) override;
    void setTone(std::int64_t scheduleMs, std::uint16_t pitchHz) override;

    // Returns once the device is open and playing, or known not to be.
    void awaitStream() const;
    // Why there is no sound, in a few words; nothing while there is, or while the device
    // is still being opened.
    std::optional<std::string> silentReason() const;
    // The line a front end prints once it has put its screen back when there was no
    // sound, "ran without sound (<reason>)", or when the device was lost on the way;
    // nothing while there is sound.
    std::optional<std::string> silentNote() const;
    LiveTiming timing() const;
    // The stream sample of schedule time 0 ms, counted from the first sample the speaker
    // rendered, once an origin has reached the stream.
    std::optional<std::int64_t> scheduleZeroSample() const;

private:
    enum class State { Opening, Playing, NoDevice, Lost, Closed };

    void run();
    void feed(void* pcm);
    void send(const SpeakerEvent& event);
    void setState(State state);

    std::string pcmName_;
    // The steady time from which the last change, a silence, was due; nothing while a tone
    // sounds.
    std::optional<std::int64_t> silentSinceNs_;
    std::int64_t originNs_ = 0; // schedule time 0 on the steady clock

    mutable std::mutex mutex_; // guards what both threads touch: the fields below
    mutable std::condition_variable changed_;
    State state_ = State::Opening;
    bool closing_ = false;
    std::vector<SpeakerEvent> arrived_;
    LiveTiming timing_;
    std::optional<std::int64_t> scheduleZeroSample_;
    int blocksSinceStop_ = -1; // counts blocks once the stop has been sent

    // The feeding thread's own.
    std::vector<SpeakerEvent> taking_;
    LivePlayback playback_;
    std::thread thread_; // last: it starts once everything above is in place
};
