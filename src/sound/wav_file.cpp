// SPDX-License-Identifier: GPL-2.0-or-later
#include "sound/wav_file.h"

#include "sound/sound_format.h"

#include <string_view>

namespace {

// Makes the 44 bytes that open a WAV file and the sample bytes that follow them. wavHeader fills a
// fixed array through a LittleEndianWriter, whose pointer moves on with each field, so the order
// of its calls is the layout of the header. appendWavSamples keeps no state between calls, so
// samples can be added in pieces and the header made once their count is known.
constexpr std::uint16_t PCM_FORMAT = 1;
constexpr std::uint16_t CHANNELS = 1;
constexpr std::uint16_t BITS_PER_SAMPLE = 16;
constexpr std::uint16_t BYTES_PER_FRAME = CHANNELS * BITS_PER_SAMPLE / 8;
constexpr std::uint32_t FORMAT_CHUNK_BYTES = 16;
// "WAVE", the format chunk with its header, and the data chunk's header.
constexpr std::uint32_t HEADER_BYTES_AFTER_RIFF = 4 + 8 + FORMAT_CHUNK_BYTES + 8;

// Nothing here checks for the end of the bytes: the array behind the pointer must have room for
// every field written.
class LittleEndianWriter {
public:
    explicit LittleEndianWriter(std::uint8_t* bytes) : next_(bytes) {}
    void tag(std::string_view fourCharacters) {
        for (const char character : fourCharacters) {
            *next_++ = static_cast<std::uint8_t>(character);
        }
    }
    void u16(std::uint16_t value) {
        *next_++ = static_cast<std::uint8_t>(value);
        *next_++ = static_cast<std::uint8_t>(value >> 8);
    }
    void u32(std::uint32_t value) {
        u16(static_cast<std::uint16_t>(value));
        u16(static_cast<std::uint16_t>(value >> 16));
    }

private:
    std::uint8_t* next_;
};

} // namespace

std::array<std::uint8_t, WAV_HEADER_BYTES> wavHeader(std::int64_t sampleCount) {
    static_assert(8 + HEADER_BYTES_AFTER_RIFF == WAV_HEADER_BYTES);
    // Multiplied in 64 bits, then cut to 32, so a count above WAV_MAX_SAMPLES would wrap in a size
    // field. One second, 48,000 samples, gives 96,000.
    const auto dataBytes = static_cast<std::uint32_t>(sampleCount * BYTES_PER_FRAME);
    std::array<std::uint8_t, WAV_HEADER_BYTES> bytes{};
    LittleEndianWriter out(bytes.data());
    out.tag("RIFF");
    // The RIFF size leaves out its own eight-byte header: 36 bytes of header are still to come,
    // then the data.
    out.u32(HEADER_BYTES_AFTER_RIFF + dataBytes);
    out.tag("WAVE");
    out.tag("fmt ");
    out.u32(FORMAT_CHUNK_BYTES);
    out.u16(PCM_FORMAT);
    out.u16(CHANNELS);
    out.u32(SAMPLE_RATE_HZ);
    out.u32(SAMPLE_RATE_HZ * BYTES_PER_FRAME);
    out.u16(BYTES_PER_FRAME);
    out.u16(BITS_PER_SAMPLE);
    out.tag("data");
    out.u32(dataBytes);
    return bytes;
}

void appendWavSamples(std::span<const std::int16_t> samples, std::vector<std::uint8_t>& bytes) {
    for (const std::int16_t sample : samples) {
        // The unsigned copy keeps the two's complement bits: -2 becomes 0xFFFE and goes out as FE,
        // FF.
        const auto bits = static_cast<std::uint16_t>(sample);
        bytes.push_back(static_cast<std::uint8_t>(bits));
        bytes.push_back(static_cast<std::uint8_t>(bits >> 8));
    }
}
