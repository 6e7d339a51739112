#pragma once

#include <cstdint>

// Where a front end sends the console's speaker: a square wave of pitchHz from the
// schedule time scheduleMs on, or silence for 0.
class ToneSink {
public:
    virtual ~ToneSink() = default;
    virtual void setTone(std::int64_t scheduleMs, std::uint16_t pitchHz) = 0;
};

// A speaker that makes no sound.
class SilentSpeaker final : public ToneSink {
public:
    void setTone(std::int64_t /*scheduleMs*/, std::uint16_t /*pitchHz*/) override {}
};
