// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "hosts/speaker/sound_stream.h"
#include "sound/live_playback.h"
#include "sound/speaker_output.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// The speaker heard through a sound device, fed by LivePlayback from a thread of its own
// in blocks of SoundStream::BLOCK_SAMPLES, one block each time the device has room for it.
//
// The device is opened on that thread, beside the program, once start() is called:
// nothing waits for it. Calls that come before or meanwhile are kept, and once the stream runs the
// speaker joins the schedule where it stands: changes whose time has gone by take effect at once,
// every later one on its sample. When no device can be opened the speaker stays silent and says
// why.
//
// The thread starts with the signals blocked, so that it never takes one of the front
// end's. The destructor ends the sound with a clean step to silence and closes the device;
// a process that dies closes it too. A device still being opened when the speaker goes (a
// sound server that does not answer) holds up the program's end by LONGEST_OPEN_MS at most.
class LiveSpeaker final : public SpeakerOutput {
public:
    // A change can come as late as its own time, and must reach the stream before the
    // sample LivePlayback::LATENCY_MS later is rendered: a 30 ms block leaves a fourth of
    // that for the speaker's thread to be woken late.
    static constexpr int BLOCK_SAMPLES = SoundStream::BLOCK_SAMPLES;
    static_assert(std::int64_t{BLOCK_SAMPLES} * 4 == LivePlayback::LATENCY_SAMPLES * 3);
    static constexpr int LONGEST_OPEN_MS = 100;

    explicit LiveSpeaker(SoundStreamOpener openStream);
    ~LiveSpeaker() override;
    LiveSpeaker(const LiveSpeaker&) = delete;
    LiveSpeaker& operator=(const LiveSpeaker&) = delete;

    // Starts the thread, which opens the device. Until then nothing is loaded or opened,
    // and a speaker never started goes without a word.
    void start();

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
    // What the speaker and its thread share; the thread holds it too, so that it can be
    // left to finish opening a device that does not answer after the speaker has gone.
    struct Shared;
    static void run(const std::shared_ptr<Shared>& shared);
    static void feed(Shared& shared, SoundStream& stream);
    void send(const SpeakerEvent& event);

    // The steady time from which the last change, a silence, was due; nothing while a tone
    // sounds.
    std::optional<std::int64_t> silentSinceNs_;
    std::int64_t originNs_ = 0; // schedule time 0 on the steady clock
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};
