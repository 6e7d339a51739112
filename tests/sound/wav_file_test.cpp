// SPDX-License-Identifier: GPL-2.0-or-later
#include "sound/wav_file.h"

#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(WavFile, HeaderSaysFortyEightKilohertzMonoSixteenBitAndDataFollowsLittleEndian) {
    const std::array<std::int16_t, 3> samples = {1, -2, 0x1234};
    const std::vector<std::uint8_t> expected = {
        'R',  'I',  'F',  'F',  42,   0,    0, 0, // RIFF, 36 + 6 bytes follow
        'W',  'A',  'V',  'E',                    //
        'f',  'm',  't',  ' ',  16,   0,    0, 0, // format chunk of 16 bytes
        1,    0,    1,    0,                      // PCM, one channel
        0x80, 0xBB, 0,    0,                      // 48,000 samples a second
        0x00, 0x77, 0x01, 0,                      // 96,000 bytes a second
        2,    0,    16,   0,                      // 2 bytes a frame, 16 bits a sample
        'd',  'a',  't',  'a',  6,    0,    0, 0, // 6 bytes of samples
        0x01, 0x00, 0xFE, 0xFF, 0x34, 0x12,       //
    };
    const auto header = wavHeader(static_cast<std::int64_t>(samples.size()));
    std::vector<std::uint8_t> file(header.begin(), header.end());
    appendWavSamples(samples, file);
    EXPECT_EQ(file, expected);
}

TEST(WavFile, EmptySoundIsAHeaderSayingNoData) {
    const auto header = wavHeader(0);
    EXPECT_EQ(header[4], 36);
    EXPECT_EQ(header[40], 0);
}

} // namespace
