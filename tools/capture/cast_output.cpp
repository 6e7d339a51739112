// SPDX-License-Identifier: GPL-2.0-or-later
#include "cast_output.h"

namespace {

constexpr std::size_t BLOCK_BYTES = 1 << 16;

} // namespace

// The header waits in pending_, so it goes out in front of the first events.
CastOutput::CastOutput(OutputFile& file) : file_(file), pending_(CastRecording::header()) {}

void CastOutput::onScreen(const ScreenState& screen, std::int64_t fromMs, std::int64_t) {
    pending_ += recording_.screenFrom(fromMs, screen);
    if (pending_.size() >= BLOCK_BYTES) {
        file_.write(pending_);
        pending_.clear();
    }
}

void CastOutput::finish(std::int64_t endMs) {
    pending_ += CastRecording::end(endMs);
    // Writes whatever is left, however short; a run below BLOCK_BYTES reaches the file only here.
    file_.write(pending_);
    pending_.clear();
}
