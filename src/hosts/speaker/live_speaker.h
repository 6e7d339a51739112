// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "hosts/speaker/sound_stream.h"
#include "sound/live_playback.h"
#include "sound/speaker_output.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// The speaker heard through a sound device, fed by LivePlayback from a thread of its own
// in blocks of SoundStream::BLOCK_SAMPLES, one block each time the device has room for it.
//
// The device is opened on that thread, beside the program, once start() is called:
// nothing waits for it. Calls that come before or meanwhile are kept, and once the stream
// runs the speaker joins the schedule where it stands: changes whose time has gone by take
// effect at once, every later one on its sample.
//
// A show is long, so the speaker keeps trying: while it has no device (none to be found,
// or one that went away or stopped taking the sound) it tries every second, and a stream
// that opens (the same sound server continuing, a new one answering) joins the schedule
// in the same way. The note at the end says how long the sound was silent for it.
//
// The thread starts with the signals blocked, so that it never takes one of the front
// end's. The destructor ends the sound with a clean step to silence, closes the device and
// joins the thread: a device that does not answer is abandoned at once (see
// SoundStreamOpener). Only an opening that cannot be abandoned (ALSA's, to a sound server
// that does not answer) holds up the program's end, by a quarter of a second (a second on
// the first try, which loads the modules), and is then left to the process's end.
class LiveSpeaker final : public SpeakerOutput {
public:
    // A change can come as late as its own time, and must reach the stream before the
    // sample LivePlayback::LATENCY_MS later is rendered: a 30 ms block leaves a fourth of
    // that for the speaker's thread to be woken late.
    static constexpr int BLOCK_SAMPLES = SoundStream::BLOCK_SAMPLES;
    static_assert(std::int64_t{BLOCK_SAMPLES} * 4 == LivePlayback::LATENCY_SAMPLES * 3);

    explicit LiveSpeaker(SoundStreamOpener openStream);
    ~LiveSpeaker() override;
    LiveSpeaker(const LiveSpeaker&) = delete;
    LiveSpeaker& operator=(const LiveSpeaker&) = delete;

    // Starts the thread, which opens the device. Until then nothing is loaded or opened,
    // and a speaker never started goes without a word.
    void start();

    void setScheduleOrigin(std::int64_t scheduleZeroNs) override;
    void setTone(std::int64_t scheduleMs, std::uint16_t pitchHz) override;

    // Returns once the first try at a device has found one playing, or none.
    void awaitStream() const;
    // Why there is no sound, in a few words; nothing while there is, or while the first
    // try at a device goes on.
    std::optional<std::string> silentReason() const;
    // The line a front end prints once it has put its screen back: when there was no
    // sound, "ran without sound (<reason>)"; when the device went away on the way, how
    // long the sound was silent, whether or not a device took it up again; nothing when
    // the sound played all along.
    std::optional<std::string> silentNote() const;
    // The stream's, since the device that plays now was opened.
    LiveTiming timing() const;
    // The stream sample of schedule time 0 ms, counted from the first sample rendered for
    // the device that plays now, once an origin has reached its stream.
    std::optional<std::int64_t> scheduleZeroSample() const;

private:
    // What the speaker and its thread share; the thread holds it too, so that it can be
    // left to finish an opening that cannot be abandoned after the speaker has gone.
    struct Shared;
    static void run(const std::shared_ptr<Shared>& shared);
    // Whether to try at a device now (after a wait when the last try found none), or end.
    static bool awaitTry(Shared& shared, bool lastFound);
    // Plays to the device until the speaker ends (true) or the device goes (false).
    static bool play(Shared& shared, SoundStream& stream);
    // Feeds the stream until the speaker ends or the device goes; when it last took a block.
    static std::int64_t feed(Shared& shared, SoundStream& stream);
    // Sends the stop and waits until the stream has it played, with the lock held; whether
    // what the device holds is to be drained.
    bool playOutStop(std::unique_lock<std::mutex>& lock);
    void send(const SpeakerEvent& event);

    // The steady time from which the last change, a silence, was due; nothing while a tone
    // sounds.
    std::optional<std::int64_t> silentSinceNs_;
    std::int64_t originNs_ = 0; // schedule time 0 on the steady clock
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};
