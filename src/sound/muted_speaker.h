// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "sound/speaker_output.h"

// A speaker nobody hears: takes the changes and opens no sound device.
class MutedSpeaker final : public SpeakerOutput {
public:
    void setScheduleOrigin(std::int64_t /*scheduleZeroNs*/) override {}
    void setTone(std::int64_t /*scheduleMs*/, std::uint16_t /*pitchHz*/) override {}
};
