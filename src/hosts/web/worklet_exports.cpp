// SPDX-License-Identifier: GPL-2.0-or-later
// What the audio worklet's script calls in the speaker's module.
#include "hosts/web/worklet_speaker.h"

#include <cmath>
#include <emscripten/emscripten.h>
#include <vector>

namespace {

constexpr double NS_PER_MS = 1e6;
// The worklet renders the Web Audio API's quantum of 128 frames at a time.
constexpr std::size_t MOST_FRAMES = 128;

struct Speaker {
    Speaker(int sampleRateHz, bool keepsPlaced) : speaker(sampleRateHz, keepsPlaced) {}
    WorkletSpeaker speaker;
    std::vector<float> block = std::vector<float>(MOST_FRAMES);
    // Four numbers a placed tone: schedule time, pitch, stream sample and the page's time
    // the schedule put it at.
    std::vector<double> placed;
};

std::int64_t nanoseconds(double ms) {
    return std::llround(ms * NS_PER_MS);
}

} // namespace

extern "C" {

// keepsPlaced (0 or 1): whether speaker_take_placed is to report where each tone went.
EMSCRIPTEN_KEEPALIVE Speaker* speaker_create(int sampleRateHz, int keepsPlaced) {
    return new Speaker(sampleRateHz, keepsPlaced != 0);
}

EMSCRIPTEN_KEEPALIVE void speaker_destroy(Speaker* speaker) {
    delete speaker;
}

EMSCRIPTEN_KEEPALIVE void speaker_origin(Speaker* speaker, double originMs) {
    speaker->speaker.post(ScheduleOrigin{nanoseconds(originMs)});
}

EMSCRIPTEN_KEEPALIVE void speaker_tone(Speaker* speaker, double scheduleMs, int pitchHz) {
    speaker->speaker.post(
        ToneChange{std::llround(scheduleMs), static_cast<std::uint16_t>(pitchHz)});
}

EMSCRIPTEN_KEEPALIVE void speaker_stop(Speaker* speaker) {
    speaker->speaker.post(SoundStop{});
}

// Renders frames (at most 128) at page time nowMs; returns where they are.
EMSCRIPTEN_KEEPALIVE const float* speaker_render(Speaker* speaker, int frames, double nowMs) {
    const std::size_t count = std::min(static_cast<std::size_t>(frames), MOST_FRAMES);
    speaker->speaker.render(std::span(speaker->block).first(count), nanoseconds(nowMs));
    return speaker->block.data();
}

// The tones placed since the last call: their count, and their numbers at *numbers.
EMSCRIPTEN_KEEPALIVE int speaker_take_placed(Speaker* speaker, const double** numbers) {
    speaker->placed.clear();
    for (const PlacedTone& placed : speaker->speaker.takePlaced()) {
        speaker->placed.insert(
            speaker->placed.end(),
            {static_cast<double>(placed.tone.atMs), static_cast<double>(placed.tone.pitchHz),
             static_cast<double>(placed.sample), static_cast<double>(placed.dueNs) / NS_PER_MS});
    }
    *numbers = speaker->placed.data();
    return static_cast<int>(speaker->placed.size() / 4);
}

EMSCRIPTEN_KEEPALIVE int speaker_late_changes(Speaker* speaker) {
    return static_cast<int>(speaker->speaker.timing().lateChanges);
}

EMSCRIPTEN_KEEPALIVE int speaker_realignments(Speaker* speaker) {
    return static_cast<int>(speaker->speaker.timing().realignments);
}
}
