// SPDX-License-Identifier: GPL-2.0-or-later
// What a video encoder keeps as the video goes on, counted in bytes of the heap at points of
// the video's own time.
#include "video/video_encoder.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::int64_t heapInUseBytes() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<std::int64_t>(info.uordblks + info.hblkhd);
}

// Whether mallinfo2 sees the program's allocations: a sanitizer's heap is its own.
bool heapIsCounted() {
    constexpr std::size_t BLOCK_BYTES = 1 << 20;
    const std::int64_t before = heapInUseBytes();
    void* volatile block = std::malloc(BLOCK_BYTES); // volatile: made, though never used
    const bool counted = heapInUseBytes() - before >= static_cast<std::int64_t>(BLOCK_BYTES);
    std::free(block);
    return counted;
}

constexpr std::int64_t STEP_MS = 80;

// A scroller's worth of change at the show's pace: a cell and the tone, every 80 ms.
void encodeSteadily(VideoEncoder& encoder, ScreenState& screen, std::int64_t fromMs,
                    std::int64_t toMs) {
    for (std::int64_t atMs = fromMs; atMs < toMs; atMs += STEP_MS) {
        const bool odd = (atMs / STEP_MS) % 2 != 0;
        screen.cells[0] = odd ? 'A' : 'B';
        encoder.tone({atMs, static_cast<std::uint16_t>(odd ? 440 : 880)});
        encoder.show(atMs, screen);
    }
}

} // namespace

TEST(VideoMemory, AnMp4GrowsByTheMuxersIndexAlone) {
    if (!heapIsCounted()) {
        GTEST_SKIP() << "mallinfo2 does not count this heap (a sanitizer's own?)";
    }
    // Every thread's allocations in the one arena that mallinfo2 counts.
    mallopt(M_ARENA_MAX, 1);
    const fs::path path =
        fs::temp_directory_path() / ("intro-video-memory-" + std::to_string(getpid()) + ".mp4");
    const int descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(descriptor, 0);
    ScreenState screen{};
    const std::unique_ptr<VideoEncoder> encoder =
        openVideoEncoder(*videoFormatFor(path.string()), {1, std::nullopt}, screen, descriptor);

    // The encoders' buffers are all there after the first seconds.
    constexpr std::int64_t SETTLED_MS = 20'000;
    constexpr std::int64_t MEASURED_MS = 120'000;
    encodeSteadily(*encoder, screen, 0, SETTLED_MS);
    const std::int64_t settledBytes = heapInUseBytes();
    encodeSteadily(*encoder, screen, SETTLED_MS, SETTLED_MS + MEASURED_MS);
    const std::int64_t grownBytes = heapInUseBytes() - settledBytes;
    encoder->finish(SETTLED_MS + MEASURED_MS);
    close(descriptor);
    fs::remove(path);

    // FFmpeg's MP4 muxer keeps an entry of 64 bytes for every packet of each stream, from
    // which it writes the file's index at the end: 60 pictures and 46.875 AAC frames a
    // second, 6,840 bytes. It takes them 1,024 entries at a time, a step of 64 KiB on
    // each stream that the span can take or miss.
    constexpr double INDEX_BYTES_PER_SECOND = 64 * (60 + 48'000 / 1024.0);
    constexpr double STEP_SLACK_BYTES = 2 * 64 * 1024;
    const double seconds = MEASURED_MS / 1000.0;
    EXPECT_LE(static_cast<double>(grownBytes), INDEX_BYTES_PER_SECOND * seconds + STEP_SLACK_BYTES)
        << static_cast<double>(grownBytes) / seconds << " bytes a second of video";
}
