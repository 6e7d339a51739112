// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

// A sound device's output as the live speaker feeds it: 48 kHz mono, 16-bit, written a
// block at a time. The device is asked to hold BUFFER_BLOCKS blocks, the one playing and
// the one written after it, and takes the next block each time one has played.
class SoundStream {
public:
    static constexpr int BLOCK_SAMPLES = 1440; // 30 ms
    static constexpr int BUFFER_BLOCKS = 2;

    SoundStream() = default;
    // Closes the device; what it still holds is dropped.
    virtual ~SoundStream() = default;
    SoundStream(const SoundStream&) = delete;
    SoundStream& operator=(const SoundStream&) = delete;

    // Writes the block, waiting for room in the device first; false once the device has
    // gone, or has stopped taking what is written.
    virtual bool write(std::span<const std::int16_t> block) = 0;
    // Returns once what the device holds has been played, or has been given up on.
    virtual void drain() = 0;
    // The blocks the device holds when full, the one playing included: BUFFER_BLOCKS or
    // what it granted instead (a sound server may hold one more for its own output).
    virtual int heldBlocks() const = 0;
};

// What opening a device came to: its stream, or none and why, in a few words ("no audio
// device").
struct OpenedStream {
    std::unique_ptr<SoundStream> stream;
    std::string whyNot;
};

// Opens the device the speaker plays to, on the speaker's own thread. It may take a while,
// or never return when a sound server does not answer.
using SoundStreamOpener = std::function<OpenedStream()>;
