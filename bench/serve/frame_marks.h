// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "hosts/terminal/frame_writer.h"

#include <cstddef>
#include <string_view>

// Finds the frame writer's end-of-update marks in a stream that comes in pieces: each
// mark closes one frame the viewer's terminal shows at once.
class FrameMarkScanner {
public:
    // Calls found(offset) with the offset in bytes just past each mark that ends in them.
    template <typename Found>
    void scan(std::string_view bytes, Found&& found) {
        for (std::size_t at = 0; at < bytes.size(); ++at) {
            if (bytes[at] == SYNC_END[matched_]) {
                ++matched_;
            } else {
                // The mark's first byte appears in it only there.
                matched_ = bytes[at] == SYNC_END[0] ? 1 : 0;
            }
            if (matched_ == SYNC_END.size()) {
                matched_ = 0;
                found(at + 1);
            }
        }
    }

private:
    std::size_t matched_ = 0;
};
