// SPDX-License-Identifier: GPL-2.0-or-later
#include "sound_test_support.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Runs the capture tool as a separate process and checks the WAV file it leaves behind. Each test
// builds a command line around a path in the fixture's temporary directory, runs it through
// capture, then judges the exit status, the printed text and the samples that readWav decodes. The
// tool has to finish before its files are read, which capture ensures by waiting for it.
struct Wav {
    std::uint32_t sampleRate = 0;
    std::uint16_t channels = 0;
    std::uint16_t bitsPerSample = 0;
    std::vector<std::int16_t> samples;
};

// Starts at the highest byte and shifts down to the lowest, so 80 BB 00 00 gives 0xBB80, 48,000.
// The cast to an unsigned byte keeps a negative char from filling the upper bits with ones.
std::uint32_t littleEndian(const std::vector<char>& bytes, std::size_t at, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) {
        value = value << 8 | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return value;
}

// The fixed offsets hold for a 44-byte header with the data chunk's name at byte 36.
Wav readWav(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                                  std::istreambuf_iterator<char>());
    EXPECT_GE(bytes.size(), 44u);
    EXPECT_EQ(std::string(bytes.data(), 4), "RIFF");
    EXPECT_EQ(std::string(bytes.data() + 36, 4), "data");
    Wav wav;
    wav.channels = static_cast<std::uint16_t>(littleEndian(bytes, 22, 2));
    wav.sampleRate = littleEndian(bytes, 24, 4);
    wav.bitsPerSample = static_cast<std::uint16_t>(littleEndian(bytes, 34, 2));
    // The stored data length must cover the rest of the file, so nothing may follow the samples.
    EXPECT_EQ(littleEndian(bytes, 40, 4), bytes.size() - 44);
    wav.samples.resize((bytes.size() - 44) / 2);
    // A plain copy gives the right values on a little-endian machine, the byte order of the file.
    std::memcpy(wav.samples.data(), bytes.data() + 44, wav.samples.size() * 2);
    return wav;
}

struct ToolRun {
    int status;
    std::string output;
};

// The shell runs the command, so the arguments may hold redirections. The pipe carries standard
// output, and the status is pclose's wait status, not a bare exit code.
ToolRun capture(const std::string& arguments) {
    const std::string command = std::string(INTRO_CAPTURE_PATH) + " " + arguments;
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        output += buffer;
    }
    return {pclose(pipe), output};
}

class CaptureWav : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side out of each other's directory.
        directory_ = fs::temp_directory_path() / ("capture-wav-" + std::to_string(getpid()));
        fs::create_directories(directory_);
    }
    void TearDown() override { fs::remove_all(directory_); }
    fs::path directory_;
};

TEST_F(CaptureWav, WritesTheWholeRunsSoundFromItsStartToItsEnd) {
    const fs::path wavPath = directory_ / "run.wav";
    const fs::path tonesPath = directory_ / "run.txt";
    const ToolRun run = capture("--key-at 1000 --time-of-day 12:00:00.00 --wav " +
                                wavPath.string() + " --tones " + tonesPath.string());
    ASSERT_EQ(run.status, 0) << run.output;
    std::int64_t endMs = 0;
    // The match yields 1 just when the text before the number fits too, so this also checks for
    // exit code 0.
    ASSERT_EQ(std::sscanf(run.output.c_str(), "exit 0 at %ld", &endMs), 1) << run.output;

    const Wav wav = readWav(wavPath);
    EXPECT_EQ(wav.sampleRate, 48'000u);
    EXPECT_EQ(wav.channels, 1);
    EXPECT_EQ(wav.bitsPerSample, 16);
    ASSERT_EQ(static_cast<std::int64_t>(wav.samples.size()), sampleAtMs(endMs));

    // Sound starts at the first tone's sample and ends at the silence before the wipe.
    std::ifstream tones(tonesPath);
    std::int64_t firstMs = 0;
    // This leaves the rest of the first line for getline, where a lone pitch fails the two-field
    // read and is passed over.
    tones >> firstMs;
    std::int64_t lastOffMs = 0;
    std::string line;
    while (std::getline(tones, line)) {
        std::istringstream fields(line);
        std::int64_t atMs = 0;
        std::string pitch;
        if (fields >> atMs >> pitch && pitch == "off") {
            // Later silences overwrite earlier ones, leaving the last.
            lastOffMs = atMs;
        }
    }
    std::vector<float> sound;
    for (const std::int16_t sample : wav.samples) {
        sound.push_back(static_cast<float>(sample) / 32767.0f);
    }
    const SoundingSpan span = soundingSpan(sound, 0, static_cast<std::int64_t>(sound.size()));
    EXPECT_EQ(span.first, sampleAtMs(firstMs));
    EXPECT_EQ(span.end, sampleAtMs(lastOffMs));
}

TEST_F(CaptureWav, StopsAtUntil) {
    const fs::path wavPath = directory_ / "until.wav";
    const ToolRun run = capture("--until 700 --wav " + wavPath.string());
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(readWav(wavPath).samples.size(), static_cast<std::size_t>(sampleAtMs(700)));
}

TEST_F(CaptureWav, PathThatCannotBeWrittenFailsBeforeTheRun) {
    // The directory "missing" is not created, so the file cannot be opened.
    const fs::path wavPath = directory_ / "missing" / "run.wav";
    const ToolRun run = capture("--until 700 --wav " + wavPath.string() + " 2>/dev/null");
    EXPECT_EQ(WEXITSTATUS(run.status), 2);
    EXPECT_EQ(run.output, "") << "the run must not have started";
}

} // namespace
