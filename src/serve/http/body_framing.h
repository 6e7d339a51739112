// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A response body on its way out, in chunks (HTTP/1.1) or as it is (HTTP/1.0, where the
// close ends it). It holds at most one chunk that the socket has not yet taken all of, so
// that the framing and the bytes always go out whole and in order, and never more: what
// the show sends while a chunk is held is refused, and the show keeps its own newest
// screen instead.
class BodyFraming {
public:
    explicit BodyFraming(bool chunked) : chunked_(chunked) {}

    // Takes bytes as the next chunk when nothing is held; false when something is.
    bool take(std::string_view bytes);
    // Takes the body's end (the last, empty chunk).
    void takeEnd();
    // What is still to be written, and how much of it was.
    std::string_view held() const { return std::string_view(held_).substr(sentBytes_); }
    void sent(std::size_t bytes);

private:
    bool chunked_;
    std::string held_;
    std::size_t sentBytes_ = 0;
};
