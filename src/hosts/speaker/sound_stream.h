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
    // A device that takes nothing this long (a sound server stopped, or stuck) has stopped
    // taking the sound.
    static constexpr int WRITE_PATIENCE_MS = 2000;
    // What the device holds is a few blocks, and a sound server's own latency.
    static constexpr int DRAIN_PATIENCE_MS = 500;

    SoundStream() = default;
    // Closes the device; what it still holds is dropped.
    virtual ~SoundStream() = default;
    SoundStream(const SoundStream&) = delete;
    SoundStream& operator=(const SoundStream&) = delete;

    // Writes the block, waiting for room in the device first; false once the device has
    // gone, has stopped taking what is written (for WRITE_PATIENCE_MS), or has been
    // abandoned.
    virtual bool write(std::span<const std::int16_t> block) = 0;
    // Returns once what the device holds has been played, or has been given up on (for
    // DRAIN_PATIENCE_MS, or abandoned).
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
// or wait as long as a sound server does not answer. abandonFd (see abandon_flag.h) becomes
// readable once the speaker gives up on the device: the opening returns then, and so do
// the stream's writes and drain from then on.
using SoundStreamOpener = std::function<OpenedStream(int abandonFd)>;
