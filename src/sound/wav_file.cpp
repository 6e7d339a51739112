// SPDX-License-Identifier: GPL-2.0-or-later
#include "sound/wav_file.h"

#include "sound/sound_format.h"

#include <string_view>

namespace {

constexpr std::uint16_t PCM_FORMAT = 1;
constexpr std::uint16_t CHANNELS = 1;
constexpr std::uint16_t BITS_PER_SAMPLE = 16;
constexpr std::uint16_t BYTES_PER_FRAME = CHANNELS * BITS_PER_SAMPLE / 8;
constexpr std::uint32_t FORMAT_CHUNK_BYTES = 16;
// "WAVE", the format chunk with its header, and the data chunk's header.
constexpr std::uint32_t HEADER_BYTES_AFTER_RIFF = 4 + 8 + FORMAT_CHUNK_BYTES + 8;

class LittleEndianWriter {
public:
    explicit LittleEndianWriter(std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
    void tag(std::string_view fourCharacters) {
        bytes_.insert(bytes_.end(), fourCharacters.begin(), fourCharacters.end());
    }
    void u16(std::uint16_t value) {
        bytes_.push_back(static_cast<std::uint8_t>(value));
        bytes_.push_back(static_cast<std::uint8_t>(value >> 8));
    }
    void u32(std::uint32_t value) {
        u16(static_cast<std::uint16_t>(value));
        u16(static_cast<std::uint16_t>(value >> 16));
    }

private:
    std::vector<std::uint8_t>& bytes_;
};

} // namespace

std::vector<std::uint8_t> wavFile(std::span<const std::int16_t> samples) {
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * BYTES_PER_FRAME);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(8 + HEADER_BYTES_AFTER_RIFF + dataBytes);
    LittleEndianWriter out(bytes);
    out.tag("RIFF");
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
    for (const std::int16_t sample : samples) {
        out.u16(static_cast<std::uint16_t>(sample));
    }
    return bytes;
}
