// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "sound/live_playback.h"
#include "sound/speaker_output.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// The speaker heard through SDL2's audio: the default output device, 48 kHz mono, fed by
// LivePlayback from SDL's audio thread in blocks of BLOCK_SAMPLES. When no device can be
// opened the speaker is silent, takes its calls all the same, and says why.
//
// SDL's audio comes up without its signal handlers, so a front end's own stay in place,
// and its threads start with the signals blocked, so that they never take one of them.
// The destructor ends the sound with a clean step to silence and closes the device; a
// process that dies closes it too.
class SdlSpeaker final : public SpeakerOutput {
public:
    static constexpr int BLOCK_SAMPLES = 480; // 10 ms

    SdlSpeaker();
    ~SdlSpeaker() override;
    SdlSpeaker(const SdlSpeaker&) = delete;
    SdlSpeaker& operator=(const SdlSpeaker&) = delete;

    void setScheduleOrigin(std::int64_t scheduleZeroNs) override;
    void setTone(std::int64_t scheduleMs, std::uint16_t pitchHz) override;

    // Why there is no sound, in a few words, or nothing while there is.
    const std::optional<std::string>& silentReason() const { return silentReason_; }
    // The line a front end prints once it has put its screen back when there was no
    // sound, "ran without sound (<reason>)", or when the device was lost on the way;
    // nothing while there is sound.
    std::optional<std::string> silentNote() const;
    LiveTiming timing() const;
    // The stream sample of schedule time 0 ms (counted from the stream's first sample),
    // once an origin has reached the audio thread.
    std::optional<std::int64_t> scheduleZeroSample() const;

private:
    static void fillBlock(void* speaker, std::uint8_t* stream, int bytes);
    void fill(std::span<std::int16_t> block);
    void send(const SpeakerEvent& event);

    std::optional<std::string> silentReason_;
    // The steady time from which the last change, a silence, was due; nothing while a tone
    // sounds.
    std::optional<std::int64_t> silentSinceNs_;
    std::int64_t originNs_ = 0; // schedule time 0 on the steady clock
    std::uint32_t device_ = 0;

    mutable std::mutex mutex_; // guards what both threads touch: the fields below
    std::vector<SpeakerEvent> arrived_;
    LiveTiming timing_;
    std::optional<std::int64_t> scheduleZeroSample_;
    int blocksSinceStop_ = -1; // counts blocks once the stop has been sent
    std::condition_variable blockDone_;

    // The audio thread's own.
    std::vector<SpeakerEvent> taking_;
    LivePlayback playback_;
};
