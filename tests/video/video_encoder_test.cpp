// SPDX-License-Identifier: GPL-2.0-or-later
#include "measure/audio_analysis.h"
#include "measure/shown_screens.h"
#include "show/run_intro.h"
#include "sound/sound_format.h"
#include "sound/speaker_renderer.h"
#include "video/decoded_video.h"
#include "video/video_encoder.h"

#include <cmath>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

extern "C" {
#include <libavutil/pixfmt.h>
}

namespace {

namespace fs = std::filesystem;

// A run of the intro from its start to untilMs, encoded as it goes, with what it showed
// and sounded kept beside for the comparison.
struct EncodedRun {
    std::vector<ShownScreen> shows;
    std::vector<ToneChange> tones;
    std::int64_t endMs = 0;
    ScreenState startup;
};

EncodedRun encodeRun(const fs::path& path, const VideoSettings& settings, std::int64_t untilMs) {
    const std::optional<VideoFormat> format = videoFormatFor(path.string());
    EXPECT_TRUE(format.has_value());
    const int descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    EXPECT_GE(descriptor, 0);
    EncodedRun run;
    HeadlessHost host;
    host.setTimeOfDay({12, 0, 0, 0});
    host.stopAt(untilMs);
    run.startup = host.startupScreen();
    const std::unique_ptr<VideoEncoder> encoder =
        openVideoEncoder(*format, settings, run.startup, descriptor);
    host.observeShows([&](std::int64_t atMs, const ScreenState& screen) {
        run.shows.push_back({screen, atMs});
        encoder->show(atMs, screen);
    });
    host.observeTones([&](const ToneChange& change) {
        run.tones.push_back(change);
        encoder->tone(change);
    });
    try {
        runIntro(host, 1);
    } catch (const RunStopped&) {
    }
    run.endMs = host.nowMs();
    encoder->finish(run.endMs);
    close(descriptor);
    return run;
}

// The image of the screen as it stood at atMs (after every show at or before it), scaled.
RgbImage expectedImage(const EncodedRun& run, double atMs, int scale) {
    ScreenState screen = run.startup;
    for (const ShownScreen& show : run.shows) {
        if (static_cast<double>(show.atMs) > atMs) {
            break;
        }
        screen = show;
    }
    const RgbImage image = renderScreen(screen);
    RgbImage scaled{image.widthPx * scale, image.heightPx * scale,
                    std::vector<std::uint8_t>(image.rgb.size() * static_cast<std::size_t>(scale) *
                                              static_cast<std::size_t>(scale))};
    for (int y = 0; y < scaled.heightPx; ++y) {
        for (int x = 0; x < scaled.widthPx; ++x) {
            const RgbColor color = image.at(x / scale, y / scale);
            std::uint8_t* out =
                scaled.rgb.data() + static_cast<std::size_t>((y * scaled.widthPx + x) * 3);
            out[0] = color.red;
            out[1] = color.green;
            out[2] = color.blue;
        }
    }
    return scaled;
}

// How far a decoded picture is from the expected one: the largest difference on any
// channel, and the share of pixels off by more than a lossy codec's tolerance in the cell
// of the screen that has the most of them.
struct PictureDifference {
    int largest = 0;
    double worstCellShareOff = 0.0;
};

constexpr int LOSSY_TOLERANCE = 24;
// How far from the ideal wave's crossing a lossy codec's may lie.
constexpr double LOSSY_EDGE_SAMPLES = 1.0;

PictureDifference differenceOf(const RgbImage& decoded, const RgbImage& expected, int scale) {
    PictureDifference difference;
    std::vector<int> offInCell(static_cast<std::size_t>(SCREEN_COLUMNS * SCREEN_ROWS), 0);
    for (int y = 0; y < expected.heightPx; ++y) {
        for (int x = 0; x < expected.widthPx; ++x) {
            const auto at = static_cast<std::size_t>((y * expected.widthPx + x) * 3);
            int largest = 0;
            for (std::size_t channel = 0; channel < 3; ++channel) {
                largest = std::max(largest, std::abs(int{decoded.rgb[at + channel]} -
                                                     int{expected.rgb[at + channel]}));
            }
            difference.largest = std::max(difference.largest, largest);
            if (largest > LOSSY_TOLERANCE) {
                const int cell =
                    y / (CELL_HEIGHT_PX * scale) * SCREEN_COLUMNS + x / (CELL_WIDTH_PX * scale);
                ++offInCell[static_cast<std::size_t>(cell)];
            }
        }
    }
    const int cellPixels = CELL_WIDTH_PX * CELL_HEIGHT_PX * scale * scale;
    difference.worstCellShareOff =
        static_cast<double>(*std::max_element(offInCell.begin(), offInCell.end())) / cellPixels;
    return difference;
}

double aspectTolerance(const std::string& container) {
    if (container == "gif") {
        return 0.02;
    }
    return container.find("matroska") != std::string::npos ? 1e-3 : 1e-9;
}

struct FormatCase {
    const char* name;
    VideoSettings settings;
    const char* videoCodec;
    const char* audioCodec;  // empty for none
    const char* pixelFormat; // as the decoder gives it
    bool lossless;
};

void PrintTo(const FormatCase& format, std::ostream* out) {
    *out << format.name;
}

class VideoFile : public ::testing::TestWithParam<FormatCase> {
protected:
    void SetUp() override {
        directory = fs::temp_directory_path() /
                    ("intro-video-test-" + std::to_string(getpid()) + "-" +
                     std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
        fs::create_directories(directory);
    }
    void TearDown() override { fs::remove_all(directory); }

    fs::path directory;
};

// The opening's first four seconds: the spiral, the box, the first letters and chirps.
constexpr std::int64_t RUN_MS = 4'000;

TEST_P(VideoFile, HoldsTheRunsStreamsAtFourToThreeFromTimeZero) {
    const FormatCase& format = GetParam();
    const fs::path path = directory / format.name;
    const EncodedRun run = encodeRun(path, format.settings, RUN_MS);
    const DecodedFile file = probeFile(path.string());

    const DecodedStream* video = file.video();
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->codec, format.videoCodec);
    EXPECT_EQ(video->pixelFormat, format.pixelFormat);
    const int scale = format.settings.scale;
    EXPECT_EQ(video->width, 720 * scale);
    EXPECT_EQ(video->height, 400 * scale);
    // The display aspect: width x pixel aspect against height is 4 : 3. Matroska holds
    // the display width in whole pixels, and a GIF the pixel aspect in 64ths (47 for 20/27).
    ASSERT_GT(video->aspectDen, 0);
    const double displayAspect =
        video->width * video->aspectNum / static_cast<double>(video->height * video->aspectDen);
    EXPECT_NEAR(displayAspect, 4.0 / 3.0, aspectTolerance(file.container));
    EXPECT_NEAR(video->startSeconds, 0.0, 1e-3);
    const int fps = format.settings.fps.value_or(videoFormatFor(format.name)->defaultFps);
    EXPECT_NEAR(video->durationSeconds, static_cast<double>(run.endMs) / 1000, 1.0 / fps + 1e-3);
    if (video->pixelFormat.rfind("yuv", 0) == 0) {
        EXPECT_EQ(video->colorSpace, AVCOL_SPC_BT709);
        EXPECT_EQ(video->colorPrimaries, AVCOL_PRI_BT709);
        EXPECT_EQ(video->colorTransfer, AVCOL_TRC_IEC61966_2_1);
        EXPECT_EQ(video->colorRange, AVCOL_RANGE_MPEG);
    }

    const DecodedStream* audio = file.audio();
    if (*format.audioCodec == '\0') {
        EXPECT_EQ(audio, nullptr);
        return;
    }
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->codec, format.audioCodec);
    EXPECT_EQ(audio->sampleRate, 48'000);
    // The first sound after the decoder's pre-skip plays with the first picture, within a
    // tick of the container's clock.
    const double tickSeconds =
        file.container.find("matroska") != std::string::npos ? 1e-3 : 1.0 / 48'000;
    EXPECT_NEAR(audio->startSeconds + audio->initialPadding / 48'000.0, 0.0, tickSeconds);
    // The sound ends with the run, to a tick of the container's clock; a lossy codec on a
    // whole frame of its own, up to 1,024 samples later.
    EXPECT_NEAR(audio->durationSeconds, static_cast<double>(run.endMs) / 1000,
                format.lossless ? tickSeconds : 1024.0 / 48'000);
}

TEST_P(VideoFile, EachFrameHoldsTheScreenAsItStoodAtTheFramesTime) {
    const FormatCase& format = GetParam();
    const fs::path path = directory / format.name;
    const EncodedRun run = encodeRun(path, format.settings, RUN_MS);
    const VideoFormat videoFormat = *videoFormatFor(format.name);
    std::optional<int> fps = format.settings.fps;
    if (!fps && videoFormat.fixedRate) {
        fps = videoFormat.defaultFps;
    }
    // A fixed rate's frame k starts at k / fps; a GIF's at the nearest hundredth to that.
    const auto frameStartMs = [&](std::int64_t frame) {
        const double exactMs = static_cast<double>(frame) * 1000.0 / *fps;
        return videoFormat.palette ? std::round(exactMs / 10) * 10 : exactMs;
    };
    // Every 97 ms, so that the frames looked at fall at all places of the run; a frame is
    // looked at in its middle, away from the container's rounding of its start.
    std::vector<double> atSeconds;
    std::vector<double> frameMs;
    for (std::int64_t atMs = 5; atMs < run.endMs - 40; atMs += 97) {
        if (!fps) {
            // Each screen from its own millisecond.
            frameMs.push_back(static_cast<double>(atMs));
            atSeconds.push_back((static_cast<double>(atMs) + 0.5) / 1000);
            continue;
        }
        std::int64_t frame = atMs * *fps / 1000;
        while (frameStartMs(frame + 1) <= static_cast<double>(atMs)) {
            ++frame;
        }
        while (frameStartMs(frame) > static_cast<double>(atMs)) {
            --frame;
        }
        frameMs.push_back(frameStartMs(frame));
        atSeconds.push_back((frameStartMs(frame) + frameStartMs(frame + 1)) / 2 / 1000);
    }
    const std::vector<RgbImage> pictures = picturesAt(path.string(), atSeconds);
    ASSERT_EQ(pictures.size(), atSeconds.size());
    for (std::size_t index = 0; index < atSeconds.size(); ++index) {
        const RgbImage expected = expectedImage(run, frameMs[index], format.settings.scale);
        const RgbImage& decoded = pictures[index];
        ASSERT_EQ(decoded.widthPx, expected.widthPx);
        ASSERT_EQ(decoded.heightPx, expected.heightPx);
        const PictureDifference difference = differenceOf(decoded, expected, format.settings.scale);
        if (format.lossless) {
            EXPECT_EQ(difference.largest, 0) << "at " << atSeconds[index] << " s";
        } else {
            EXPECT_LT(difference.worstCellShareOff, 0.05) << "at " << atSeconds[index] << " s";
        }
    }
}

// The formats with sound.
class VideoSound : public VideoFile {};

TEST_P(VideoSound, SoundsTheRunsTonesInStep) {
    const FormatCase& format = GetParam();
    const fs::path path = directory / format.name;
    const EncodedRun run = encodeRun(path, format.settings, RUN_MS);
    std::vector<float> decoded = decodedSound(path.string());

    std::vector<SampleToneChange> changes;
    for (const ToneChange& tone : run.tones) {
        changes.push_back({sampleAtMs(tone.atMs), tone.pitchHz});
    }
    const std::vector<float> rendered = renderSpeaker(changes, sampleAtMs(run.endMs));
    ASSERT_GE(decoded.size(), rendered.size());
    if (format.lossless) {
        decoded.resize(rendered.size());
        for (std::size_t n = 0; n < rendered.size(); ++n) {
            ASSERT_EQ(decoded[n], static_cast<float>(pcm16(rendered[n])) / 32768.0f) << n;
        }
        return;
    }
    decoded.resize(rendered.size());
    // The lossy codecs keep the wave's crossings of zero where the tone list puts them.
    const std::vector<Edge> ideal = idealEdges(changes, sampleAtMs(run.endMs));
    const std::vector<Edge> found = findEdges(decoded, SquareWaveSynth::LEVEL / 2);
    std::size_t matched = 0;
    std::size_t next = 0;
    for (const Edge& edge : ideal) {
        while (next < found.size() && found[next].time < edge.time - LOSSY_EDGE_SAMPLES) {
            ++next;
        }
        if (next < found.size() && found[next].time <= edge.time + LOSSY_EDGE_SAMPLES &&
            found[next].rising == edge.rising) {
            ++matched;
        }
    }
    EXPECT_GT(ideal.size(), 1000u);
    EXPECT_GE(static_cast<double>(matched), 0.95 * static_cast<double>(ideal.size()));
    // And each tone after a silence starts within a millisecond of its time.
    int onsets = 0;
    for (std::size_t index = 0; index < run.tones.size(); ++index) {
        const ToneChange& tone = run.tones[index];
        const ToneChange before = index > 0 ? run.tones[index - 1] : ToneChange{-1000, 0};
        if (tone.pitchHz == 0 || before.pitchHz != 0 || tone.atMs - before.atMs < 20) {
            continue;
        }
        const std::int64_t expected = sampleAtMs(tone.atMs);
        std::int64_t onset = expected - sampleAtMs(10);
        while (onset < expected + sampleAtMs(10) &&
               std::abs(decoded[static_cast<std::size_t>(onset)]) < SquareWaveSynth::LEVEL / 2) {
            ++onset;
        }
        EXPECT_LE(std::abs(onset - expected), SAMPLES_PER_MS)
            << "the tone at " << tone.atMs << " ms";
        ++onsets;
    }
    EXPECT_GE(onsets, 1);
}

std::string caseName(const ::testing::TestParamInfo<FormatCase>& param) {
    std::string name = param.param.name;
    std::replace(name.begin(), name.end(), '.', '_');
    return name;
}

const FormatCase SHOW_MP4{"show.mp4", {}, "h264", "aac", "yuv420p", false};
const FormatCase ODD_MP4{"odd.mp4", {3, 50}, "h264", "aac", "yuv444p", false};
const FormatCase SHOW_WEBM{"show.webm", {}, "vp9", "opus", "yuv420p", false};
const FormatCase SHOW_MKV{"show.mkv", {}, "ffv1", "flac", "bgr0", true};
const FormatCase FIXED_MKV{"fixed.mkv", {1, 70}, "ffv1", "flac", "bgr0", true};
const FormatCase SHOW_GIF{"show.gif", {}, "gif", "", "bgra", true};
// 30 frames a second: delays of 3, 3 and 4 hundredths.
const FormatCase SLOW_GIF{"slow.gif", {1, 30}, "gif", "", "bgra", true};

INSTANTIATE_TEST_SUITE_P(Formats, VideoFile,
                         ::testing::Values(SHOW_MP4, ODD_MP4, SHOW_WEBM, SHOW_MKV, FIXED_MKV,
                                           SHOW_GIF, SLOW_GIF),
                         caseName);
INSTANTIATE_TEST_SUITE_P(Formats, VideoSound,
                         ::testing::Values(SHOW_MP4, ODD_MP4, SHOW_WEBM, SHOW_MKV, FIXED_MKV),
                         caseName);

} // namespace

TEST(VideoEncoder, AnEncoderThisFfmpegLacksIsOneLineBeforeAnythingIsEncoded) {
    VideoFormat format = *videoFormatFor("show.mp4");
    format.videoEncoder = "no-such-encoder";
    const fs::path path =
        fs::temp_directory_path() / ("intro-no-encoder-" + std::to_string(getpid()) + ".mp4");
    const int descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(descriptor, 0);
    try {
        openVideoEncoder(format, {}, ScreenState{}, descriptor);
        ADD_FAILURE() << "an encoder that is not there was opened";
    } catch (const VideoError& error) {
        EXPECT_STREQ(error.what(), "this FFmpeg has no no-such-encoder encoder, which .mp4 needs");
    }
    EXPECT_EQ(fs::file_size(path), 0u);
    close(descriptor);
    fs::remove(path);
}

TEST(VideoFormatFor, KnowsTheFourEndingsInAnyCase) {
    EXPECT_STREQ(videoFormatFor("a/show.MP4")->videoEncoder, "libx264");
    EXPECT_STREQ(videoFormatFor("show.webm")->audioEncoder, "libopus");
    EXPECT_STREQ(videoFormatFor("show.mkv")->videoEncoder, "ffv1");
    EXPECT_EQ(videoFormatFor("show.gif")->audioEncoder, nullptr);
    EXPECT_FALSE(videoFormatFor("show.avi"));
    EXPECT_FALSE(videoFormatFor("show.mp4/file"));
    EXPECT_FALSE(videoFormatFor("mp4"));
}
