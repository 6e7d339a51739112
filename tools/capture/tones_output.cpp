// SPDX-License-Identifier: GPL-2.0-or-later
#include "tones_output.h"

namespace {

// Turns speaker changes into text lines and gathers them in pending_, written once it reaches
// 65,536 bytes; finish writes what is left, so the last lines depend on it.
constexpr std::size_t BLOCK_BYTES = 65536;

} // namespace

std::string toneLine(const ToneChange& tone) {
    // At 1500 ms, 440 Hz gives "1500 440" and pitch 0 gives "1500 off".
    return std::to_string(tone.atMs) +
           (tone.pitchHz == 0 ? std::string(" off") : " " + std::to_string(tone.pitchHz)) + "\n";
}

void TonesOutput::onTone(const ToneChange& tone) {
    pending_ += toneLine(tone);
    if (pending_.size() >= BLOCK_BYTES) {
        file_.write(pending_);
        pending_.clear();
    }
}

void TonesOutput::finish(std::int64_t) {
    file_.write(pending_);
    pending_.clear();
}
