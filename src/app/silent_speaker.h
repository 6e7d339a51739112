#pragma once

#include "sound/speaker_output.h"

// A speaker that makes no sound.
class SilentSpeaker final : public SpeakerOutput {
public:
    void setScheduleOrigin(std::chrono::steady_clock::time_point /*scheduleZero*/) override {}
    void setTone(std::int64_t /*scheduleMs*/, std::uint16_t /*pitchHz*/) override {}
};
