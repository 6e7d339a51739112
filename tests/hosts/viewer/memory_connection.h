// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "hosts/common/monotonic_clock.h"
#include "hosts/viewer/viewer_connection.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

// A viewer's connection in memory: what the show sends is kept piece by piece with the
// time it went, and what the viewer does is a script of inputs due at given times. The
// times are a clock the test chooses (the host's schedule, say), milliseconds of real
// time since the connection was made by default.
class MemoryConnection final : public ViewerConnection {
public:
    struct Piece {
        std::string bytes;
        std::int64_t atMs;
    };
    struct Scripted {
        std::int64_t atMs;
        ViewerInput input;
    };

    MemoryConnection() : startNs_(monotonicNs()) {}

    std::function<std::int64_t()> clockMs = [this] {
        return (monotonicNs() - startNs_) / NS_PER_MS;
    };
    // How many bytes the connection takes now; it takes none while this says 0.
    std::function<std::size_t()> takes = [] { return std::numeric_limits<std::size_t>::max(); };
    std::vector<Scripted> script; // in the order they are due
    std::size_t goneAfterBytes = std::numeric_limits<std::size_t>::max();
    std::vector<Piece> pieces;
    std::vector<std::size_t> offeredSizes;   // what each sendSome was offered
    std::vector<std::int64_t> deliveredAtMs; // when each scripted input went in

    std::string received() const {
        std::string all;
        for (const Piece& piece : pieces) {
            all += piece.bytes;
        }
        return all;
    }

    std::size_t sendSome(std::string_view bytes) override {
        offeredSizes.push_back(bytes.size());
        if (sent_ + bytes.size() > goneAfterBytes) {
            throw ViewerGone{};
        }
        const std::size_t taken = std::min(bytes.size(), takes());
        if (taken > 0) {
            pieces.push_back({std::string(bytes.substr(0, taken)), clockMs()});
            sent_ += taken;
        }
        return taken;
    }

    void await(std::optional<std::int64_t> untilNs, bool /*wantWritable*/,
               ViewerInput& input) override {
        if (next_ < script.size() && script[next_].atMs <= clockMs()) {
            const ViewerInput& due = script[next_++].input;
            deliveredAtMs.push_back(clockMs());
            input.keyBytes += due.keyBytes;
            input.size = due.size ? due.size : input.size;
            input.stopRequested = input.stopRequested || due.stopRequested;
            return;
        }
        // A show that waits for nothing would hang the test: the viewer leaves.
        if (!untilNs) {
            throw ViewerGone{};
        }
        // Short steps, so that a script entry due on the other clock is seen in time.
        constexpr std::int64_t STEP_NS = 5 * NS_PER_MS;
        const std::int64_t wakeNs = std::min(*untilNs, monotonicNs() + STEP_NS);
        const timespec wake = timespecOfNs(wakeNs);
        static_cast<void>(clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr));
    }

private:
    std::int64_t startNs_;
    std::size_t next_ = 0;
    std::size_t sent_ = 0;
};
