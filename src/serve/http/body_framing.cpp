// SPDX-License-Identifier: GPL-2.0-or-later
#include "serve/http/body_framing.h"

#include <array>
#include <charconv>

namespace {

// The chunk's size in hexadecimal and its line's end.
std::string chunkLine(std::size_t size) {
    // A byte takes two hexadecimal digits, so the largest size_t fits and to_chars cannot run out
    // of room.
    std::array<char, 2 * sizeof(std::size_t)> digits{};
    const auto end = std::to_chars(digits.begin(), digits.end(), size, 16).ptr;
    return std::string(digits.begin(), end) + "\r\n";
}

} // namespace

bool BodyFraming::take(std::string_view bytes) {
    if (!held().empty()) {
        return false;
    }
    held_.clear();
    sentBytes_ = 0;
    if (bytes.empty()) {
        return true; // an empty chunk would end the body
    }
    if (chunked_) {
        // The size counts the bytes alone, not the line end that follows them: 16 bytes go out as
        // "10", a line end, the bytes and a line end.
        held_ = chunkLine(bytes.size());
    }
    held_ += bytes;
    if (chunked_) {
        held_ += "\r\n";
    }
    return true;
}

void BodyFraming::takeEnd() {
    // Copies the unsent part, as held() is only a view into held_, which is replaced next. What
    // was sent drops out, so the count restarts at 0.
    const std::string rest(held());
    held_ = rest + (chunked_ ? "0\r\n\r\n" : "");
    sentBytes_ = 0;
}

void BodyFraming::sent(std::size_t bytes) {
    sentBytes_ += bytes;
    // Emptying the buffer is what lets take() accept the next chunk.
    if (sentBytes_ >= held_.size()) {
        held_.clear();
        sentBytes_ = 0;
    }
}
