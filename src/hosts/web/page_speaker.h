// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "sound/speaker_output.h"

// The speaker changes handed to the page, which posts them to its audio worklet; the
// steady clock here is the page's own, performance.now().
class PageSpeaker final : public SpeakerOutput {
public:
    void setScheduleOrigin(std::int64_t scheduleZeroNs) override;
    void setTone(std::int64_t scheduleMs, std::uint16_t pitchHz) override;
};
