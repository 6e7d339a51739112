// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "sound/live_playback.h"
#include "sound/speaker_output.h"

#include <cstdint>
#include <memory>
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
// a process that dies closes it too. A device still being opened when the speaker goes (a
// sound server that does not answer) holds up the program's end by LONGEST_OPEN_MS at most.
class AlsaSpeaker final : public SpeakerOutput {
public:
    // A change can come as late as its own time, and must reach the stream before the
    // sample LivePlayback::LATENCY_MS later is rendered: a block leaves a fourth of that
    // for the program to be woken late. Through a sound server each block costs some three
    // more wake-ups of the library's own thread (see the README's benchmarks).
    static constexpr int BLOCK_SAMPLES = 1440; // 30 ms
    // What the device holds: the block playing and the one written after it.
    static constexpr int BUFFER_BLOCKS = 2;
    static constexpr int LONGEST_OPEN_MS = 100;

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
    // What the speaker and its thread share; the thread holds it too, so that it can be
    // left to finish opening a device that does not answer after the speaker has gone.
    struct Stream;
    static void run(const std::shared_ptr<Stream>& stream);
    static void feed(Stream& stream, void* pcm);
    void send(const SpeakerEvent& event);

    // The steady time from which the last change, a silence, was due; nothing while a tone
    // sounds.
    std::optional<std::int64_t> silentSinceNs_;
    std::int64_t originNs_ = 0; // schedule time 0 on the steady clock
    std::shared_ptr<Stream> stream_;
    std::thread thread_;
};
