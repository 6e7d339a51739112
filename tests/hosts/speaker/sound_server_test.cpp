// SPDX-License-Identifier: GPL-2.0-or-later
// The built intro's live sound as users hear it: to a real PulseAudio server of the test's
// own, whose null sink's monitor is recorded, straight from the program's PulseAudio
// module and, where that cannot be loaded, through its ALSA module and ALSA's pulse
// plugin. Real time: each run goes through the opening to the scroller, some 9 s.
#include "hosts/speaker/live_speaker.h"
#include "hosts/terminal/pty_session.h"
#include "measure/first_pass_schedule.h"
#include "measure/sound_server.h"
#include "sound/sound_test_support.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr auto PATIENCE = 20s;
// The live speaker's block: its changes land in the stream to within one.
constexpr std::int64_t BLOCK_SAMPLES = LiveSpeaker::BLOCK_SAMPLES;
// A run of this many quiet samples is silence: the square wave is quiet only for a
// sample or two where it crosses zero.
constexpr std::int64_t QUIET_SAMPLES = SAMPLES_PER_MS;
constexpr std::int64_t TONE_LIST_MS = 20'000;

// From the start of a tone after silence to the silence after it, in samples.
struct Sounding {
    std::int64_t start;
    std::int64_t end;
};

std::vector<SampleToneChange> captureToolTones() {
    const fs::path path = fs::temp_directory_path() / ("tones-" + std::to_string(getpid()));
    const std::string command = std::string(INTRO_CAPTURE_PATH) + " --until " +
                                std::to_string(TONE_LIST_MS) + " --tones " + path.string() +
                                " >/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::vector<SampleToneChange> changes;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) {
        std::istringstream fields(line);
        std::int64_t atMs = 0;
        std::string pitch;
        fields >> atMs >> pitch;
        changes.push_back(
            {sampleAtMs(atMs), static_cast<std::uint16_t>(pitch == "off" ? 0 : std::stoi(pitch))});
    }
    fs::remove(path);
    return changes;
}

std::vector<Sounding> soundingsOf(const std::vector<SampleToneChange>& changes) {
    std::vector<Sounding> soundings;
    bool sounding = false;
    for (std::size_t index = 0; index < changes.size(); ++index) {
        const SampleToneChange& change = changes[index];
        // Of the changes at one sample, the last is the one heard.
        if (index + 1 < changes.size() && changes[index + 1].sample == change.sample) {
            continue;
        }
        if (change.pitchHz != 0 && !sounding) {
            soundings.push_back({change.sample, -1});
        } else if (change.pitchHz == 0 && sounding) {
            soundings.back().end = change.sample;
        }
        sounding = change.pitchHz != 0;
    }
    if (sounding) {
        soundings.pop_back();
    }
    return soundings;
}

std::vector<Sounding> soundingsIn(const std::vector<float>& recording) {
    std::vector<Sounding> soundings;
    std::int64_t quietSince = 0;
    bool sounding = false;
    for (std::int64_t n = 0; n < static_cast<std::int64_t>(recording.size()); ++n) {
        if (std::abs(recording[static_cast<std::size_t>(n)]) >= HALF_LEVEL) {
            if (!sounding) {
                soundings.push_back({n, -1});
                sounding = true;
            }
            quietSince = n + 1;
        } else if (sounding && n + 1 - quietSince >= QUIET_SAMPLES) {
            soundings.back().end = quietSince;
            sounding = false;
        }
    }
    if (sounding) {
        soundings.back().end = static_cast<std::int64_t>(recording.size());
    }
    return soundings;
}

std::vector<float> asFloat(const std::vector<std::int16_t>& samples) {
    std::vector<float> out(samples.size());
    std::transform(samples.begin(), samples.end(), out.begin(),
                   [](std::int16_t sample) { return static_cast<float>(sample) / 32768.0f; });
    return out;
}

std::size_t edgesWithin(const std::vector<Edge>& edges, std::int64_t from, std::int64_t to) {
    return static_cast<std::size_t>(std::count_if(edges.begin(), edges.end(), [&](const Edge& e) {
        return e.time >= static_cast<double>(from) && e.time < static_cast<double>(to);
    }));
}

// The first scroller frame on the terminal: the message's T on column 79 of row 24.
bool showsFirstScrollerFrame(PtySession& session) {
    return session.screen().characterAt(78, 23) == U'T';
}

std::vector<std::string> introEnvironment(const SoundServer& server) {
    std::vector<std::string> environment = server.clientEnvironment();
    // ALSA's own configuration, which sends its default output to the server.
    environment.insert(environment.end(), {"ALSA_CONFIG_PATH", "TERM=xterm-256color", "COLORTERM"});
    return environment;
}

// The last few hundred characters the program wrote, for a failure's message.
std::string lastLines(const std::string& output) {
    return output.substr(output.size() - std::min<std::size_t>(output.size(), 300));
}

// The seconds in the last line the program wrote when it starts with prefix and a number
// of seconds follows ("... silent for 2.6 s...").
std::optional<double> secondsInNote(const std::string& output, const std::string& prefix) {
    const std::size_t at = output.rfind(prefix);
    if (at == std::string::npos || output.find("\r\n", at) + 2 != output.size()) {
        return std::nullopt;
    }
    const std::string rest = output.substr(at + prefix.size());
    std::size_t used = 0;
    try {
        const double seconds = std::stod(rest, &used);
        return rest.substr(used).starts_with(" s") ? std::optional(seconds) : std::nullopt;
    } catch (const std::logic_error&) {
        return std::nullopt;
    }
}

struct OnPulseAudio : testing::Test {
    void SetUp() override { ASSERT_TRUE(server.started()) << "PulseAudio did not start"; }

    SoundServer server;
};

// Where the program runs from, with which of its sound modules beside it, and the name
// its stream then has on the server.
struct Install {
    const char* name;
    bool alsaModuleOnly;
    const char* streamApplication;
};

void PrintTo(const Install& install, std::ostream* out) {
    *out << install.name;
}

// The built program, or a copy of it in a folder of its own with only its ALSA module
// beside it, for as long as the object lives.
class InstalledProgram {
public:
    explicit InstalledProgram(bool alsaModuleOnly) : path_(INTRO_PATH) {
        if (!alsaModuleOnly) {
            return;
        }
        alone_ = fs::temp_directory_path() / ("intro-alsa-only-" + std::to_string(getpid()));
        fs::create_directories(alone_);
        path_ = alone_ / fs::path(INTRO_PATH).filename();
        fs::copy_file(INTRO_PATH, path_);
        fs::copy_file(INTRO_ALSA_MODULE_PATH, alone_ / fs::path(INTRO_ALSA_MODULE_PATH).filename());
    }
    ~InstalledProgram() {
        if (!alone_.empty()) {
            fs::remove_all(alone_);
        }
    }
    InstalledProgram(const InstalledProgram&) = delete;
    InstalledProgram& operator=(const InstalledProgram&) = delete;

    std::string path() const { return path_.string(); }

private:
    fs::path alone_;
    fs::path path_;
};

struct ProgramOnPulseAudio : OnPulseAudio, testing::WithParamInterface<Install> {
    ProgramOnPulseAudio() : installed(GetParam().alsaModuleOnly) {}

    InstalledProgram installed;
};

// Every stretch of sound begins and ends where the capture tool's tone list has it, to
// within one audio block once the first onset is lined up, with as many edges as the
// list's tones make: no gap, no stretch missing or added, no underrun on the server.
TEST_P(ProgramOnPulseAudio, TheTonesSoundWhereTheToneListHasThem) {
    const std::vector<SampleToneChange> changes = captureToolTones();
    const std::vector<Sounding> expected = soundingsOf(changes);
    ASSERT_GE(expected.size(), 5u);

    MonitorRecording recording(server);
    PtySession session(installed.path(), {80, 25}, introEnvironment(server));
    session.start();
    ASSERT_TRUE(session.pumpUntil([&] { return showsFirstScrollerFrame(session); }, PATIENCE));
    // A few of the scroller's tune steps, 160 ms each.
    session.pumpUntil([] { return false; }, 1s);
    const int underruns = server.underrunsLogged();
    session.type("\x03");
    ASSERT_TRUE(session.pumpUntil([&] { return session.endStatus().has_value(); }, PATIENCE));
    EXPECT_TRUE(exitedWith(session.endStatus(), 255));
    EXPECT_EQ(session.output().find("without sound"), std::string::npos) << session.output();
    const std::vector<float> recorded = asFloat(recording.stop());

    EXPECT_EQ(underruns, 0);
    EXPECT_EQ(server.streamsLogged(), 1);
    EXPECT_EQ(server.streamsOfApplicationLogged(GetParam().streamApplication), 1);
    const std::vector<Sounding> found = soundingsIn(recorded);
    // The last stretch is cut short by Ctrl-C.
    ASSERT_GE(found.size(), 2u) << "no sound recorded";
    const std::size_t compared = std::min(found.size() - 1, expected.size());
    // The opening's stretch, and a few of the scroller's tune steps.
    EXPECT_GE(compared, 4u);
    const std::int64_t offset = found[0].start - expected[0].start;
    const std::vector<Edge> foundEdges = findEdges(recorded, HALF_LEVEL);
    const std::vector<Edge> idealEdgesOfList = idealEdges(changes, expected.back().end);
    std::int64_t earliest = 0;
    std::int64_t latest = 0;
    for (std::size_t index = 0; index < compared; ++index) {
        const Sounding& want = expected[index];
        const Sounding& got = found[index];
        for (const std::int64_t lag :
             {got.start - offset - want.start, got.end - offset - want.end}) {
            EXPECT_LE(std::abs(lag), BLOCK_SAMPLES)
                << "stretch " << index << " from " << want.start / SAMPLES_PER_MS << " ms";
            earliest = std::min(earliest, lag);
            latest = std::max(latest, lag);
        }
        const auto wantEdges =
            static_cast<double>(edgesWithin(idealEdgesOfList, want.start, want.end));
        const auto gotEdges = static_cast<double>(edgesWithin(foundEdges, got.start, got.end));
        EXPECT_NEAR(gotEdges, wantEdges, 2 + wantEdges / 100)
            << "stretch " << index << " from " << want.start / SAMPLES_PER_MS << " ms";
    }
    std::cout << "onset spread " << latest - earliest << " samples ("
              << static_cast<double>(latest - earliest) / SAMPLES_PER_MS << " ms) over " << compared
              << " stretches of sound, " << underruns << " underruns\n";
}

INSTANTIATE_TEST_SUITE_P(
    Installs, ProgramOnPulseAudio,
    testing::Values(Install{"AllModules", false, "Iron Vanguards"},
                    Install{"AlsaModuleOnly", true, "ALSA plug-in [iron-vanguards]"}),
    [](const testing::TestParamInfo<Install>& install) { return std::string(install.param.name); });

// The server goes away during the opening's tones: the sound goes, the show keeps its
// time, and once the terminal is back the note says the sound stopped.
TEST_F(OnPulseAudio, ServerGoneMidRunTheShowGoesOnAndTheNoteSaysSo) {
    const std::int64_t scrollerMs = firstScrollerFrameMs();
    PtySession session(INTRO_PATH, {80, 25}, introEnvironment(server));
    const auto started = PtySession::Clock::now();
    session.start();
    session.pumpUntil([] { return false; }, 2s);
    server.stop();
    ASSERT_TRUE(session.pumpUntil([&] { return showsFirstScrollerFrame(session); }, PATIENCE));
    const auto lateBy = PtySession::Clock::now() - started - std::chrono::milliseconds(scrollerMs);
    std::cout << "first scroller frame "
              << std::chrono::duration<double, std::milli>(lateBy).count()
              << " ms after its schedule time\n";
    // No waiting on the lost server: a stall would show as seconds here.
    EXPECT_LT(lateBy, 1s);
    EXPECT_GT(lateBy, -100ms);
    session.type("\x03");
    ASSERT_TRUE(session.pumpUntil([&] { return session.endStatus().has_value(); }, PATIENCE));
    EXPECT_TRUE(exitedWith(session.endStatus(), 255));
    session.pumpUntil([&] { return session.output().ends_with("\r\n"); }, 1s);
    const std::optional<double> silentS = secondsInNote(
        session.output(), "iron-vanguards: the sound stopped (the audio device went away): "
                          "silent for ");
    ASSERT_TRUE(silentS) << lastLines(session.output());
    // From the server's end, some 2 s in, to the intro's, at the scroller's first frame.
    EXPECT_GT(*silentS, 2.0);
    EXPECT_LT(*silentS, static_cast<double>(scrollerMs) / 1000);
}

// What befalls the sound server, and when the fault is over, in milliseconds from the
// intro's start: the opening's first stretch of sound, from 1.2 s to 6.9 s, is playing
// then, so that the sound comes back within it.
struct ServerFault {
    const char* name;
    bool alsaModuleOnly;
    void (*begin)(SoundServer&);
    std::optional<std::int64_t> beginMs; // nothing: before the intro starts
    void (*end)(SoundServer&);
    std::int64_t endMs;
};

void PrintTo(const ServerFault& fault, std::ostream* out) {
    *out << fault.name;
}

const ServerFault SERVER_FAULTS[] = {
    // Stopped past the stream's patience: it gives up, and tries the device again.
    {"StoppedFor2500Ms", false, [](SoundServer& server) { server.pause(); }, 1500,
     [](SoundServer& server) { server.resume(); }, 4000},
    {"StoppedFor2500MsThroughAlsa", true, [](SoundServer& server) { server.pause(); }, 1500,
     [](SoundServer& server) { server.resume(); }, 4000},
    {"Restarted", false, [](SoundServer& server) { server.stop(); }, 1500,
     [](SoundServer& server) { server.start(); }, 3500},
    {"StartedAfterTheIntro", false, [](SoundServer& server) { server.stop(); }, std::nullopt,
     [](SoundServer& server) { server.start(); }, 2500},
};

struct FaultOnPulseAudio : OnPulseAudio, testing::WithParamInterface<ServerFault> {
    FaultOnPulseAudio() : installed(GetParam().alsaModuleOnly) {}

    InstalledProgram installed;
};

// Once the server answers again (the same one continuing, or a new one at its address),
// the sound comes back on the schedule: the opening's stretch ends when the tone list
// ends it, as the steady clock runs (not late by what the fault held back), and every
// stretch of the scroller's tune after it keeps its sample. (In the opening's closing
// silence the speaker may move the sound to the stream's clock, as a fresh stream that
// ran behind its first blocks needs: the opening's end is held to the steady clock.)
// The end line says how long the sound was silent.
TEST_P(FaultOnPulseAudio, TheSoundComesBackOnTheScheduleAndTheNoteSaysHowLongItWasSilent) {
    const ServerFault& fault = GetParam();
    const std::vector<Sounding> expected = soundingsOf(captureToolTones());
    ASSERT_GE(expected.size(), 5u);
    if (!fault.beginMs) {
        fault.begin(server);
    }
    PtySession session(installed.path(), {80, 25}, introEnvironment(server));
    const auto started = PtySession::Clock::now();
    session.start();
    const auto waitUntil = [&](std::int64_t ms) {
        session.pumpUntil([&] { return PtySession::Clock::now() >= started + 1ms * ms; }, PATIENCE);
    };
    if (fault.beginMs) {
        waitUntil(*fault.beginMs);
        fault.begin(server);
    }
    waitUntil(fault.endMs);
    fault.end(server);
    ASSERT_TRUE(server.started());
    const auto recordedFrom = PtySession::Clock::now();
    MonitorRecording recording(server);
    ASSERT_TRUE(session.pumpUntil([&] { return showsFirstScrollerFrame(session); }, PATIENCE));
    session.pumpUntil([] { return false; }, 1s);
    session.type("\x03");
    ASSERT_TRUE(session.pumpUntil([&] { return session.endStatus().has_value(); }, PATIENCE));
    EXPECT_TRUE(exitedWith(session.endStatus(), 255));
    const std::vector<Sounding> found = soundingsIn(asFloat(recording.stop()));
    session.pumpUntil([&] { return session.output().ends_with("\r\n"); }, 1s);

    const std::optional<double> silentS =
        secondsInNote(session.output(), "iron-vanguards: the sound was silent for ");
    ASSERT_TRUE(silentS) << lastLines(session.output());
    EXPECT_TRUE(session.output().ends_with(" s, while no audio device took it\r\n"))
        << lastLines(session.output());
    EXPECT_GT(*silentS, 1.5);
    EXPECT_LT(*silentS, 6.0);
    // The last stretch is cut short by Ctrl-C.
    ASSERT_GE(found.size(), 5u) << "the sound did not come back";
    const std::int64_t offset = found[1].start - expected[1].start;
    EXPECT_LT(std::abs(found[0].end - offset - expected[0].end), 100 * SAMPLES_PER_MS)
        << "the opening's stretch";
    for (std::size_t index = 1; index + 1 < found.size() && index < expected.size(); ++index) {
        EXPECT_LE(std::abs(found[index].start - offset - expected[index].start), BLOCK_SAMPLES)
            << "stretch " << index;
        EXPECT_LE(std::abs(found[index].end - offset - expected[index].end), BLOCK_SAMPLES)
            << "stretch " << index;
    }
    const auto openingEnded = recordedFrom + 1ms * (found[0].end / SAMPLES_PER_MS);
    const auto openingDue = started + 1ms * (expected[0].end / SAMPLES_PER_MS);
    std::cout << "the opening's sound ended "
              << std::chrono::duration<double, std::milli>(openingEnded - openingDue).count()
              << " ms after its schedule time; silent for " << *silentS << " s\n";
    EXPECT_LT(openingEnded - openingDue, 1s);
    EXPECT_GT(openingEnded - openingDue, -1s);
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultOnPulseAudio, testing::ValuesIn(SERVER_FAULTS),
                         [](const testing::TestParamInfo<ServerFault>& fault) {
                             return std::string(fault.param.name);
                         });

// A server that hangs (stopped) from the start, or from the middle of the run to its end,
// holds up neither the show nor its end, and the end line says what became of the sound.
struct HungServer {
    const char* name;
    bool alsaModuleOnly;
    std::optional<std::int64_t> stoppedAtMs; // nothing: before the intro starts
    std::int64_t endedAtMs;
    const char* note;
    // What the end may take after Ctrl-C: a block or two for a device that plays. ALSA's
    // opening, which cannot be abandoned, is given a quarter of a second, and
    // ThreadSanitizer's runtime waits a second more at the exit when it finds the thread
    // left to it still running.
    std::chrono::milliseconds longestEnd;
};

void PrintTo(const HungServer& hung, std::ostream* out) {
    *out << hung.name;
}

constexpr const char* SOUND_STOPPED =
    "iron-vanguards: the sound stopped (the audio device went away): silent for ";

const HungServer HUNG_SERVERS[] = {
    {"FromTheStart", false, std::nullopt, 2000,
     "iron-vanguards: ran without sound (the audio device did not answer)\r\n", 500ms},
    // Ended while the stream still waits for the server to take a block.
    {"WhileTheStreamWaits", false, 1500, 2700, SOUND_STOPPED, 500ms},
    // Ended after the stream gave up, while the server is tried again.
    {"WhileTriedAgain", false, 1500, 4500, SOUND_STOPPED, 500ms},
    {"WhileTriedAgainThroughAlsa", true, 1500, 4500, SOUND_STOPPED, 2000ms},
};

struct HungOnPulseAudio : OnPulseAudio, testing::WithParamInterface<HungServer> {
    HungOnPulseAudio() : installed(GetParam().alsaModuleOnly) {}

    InstalledProgram installed;
};

TEST_P(HungOnPulseAudio, NothingWaitsForItAndTheNoteSaysSo) {
    const HungServer& hung = GetParam();
    if (!hung.stoppedAtMs) {
        server.pause();
    }
    PtySession session(installed.path(), {80, 25}, introEnvironment(server));
    const auto started = PtySession::Clock::now();
    session.start();
    const auto waitUntil = [&](std::int64_t ms) {
        session.pumpUntil([&] { return PtySession::Clock::now() >= started + 1ms * ms; }, PATIENCE);
    };
    if (hung.stoppedAtMs) {
        waitUntil(*hung.stoppedAtMs);
        server.pause();
    }
    waitUntil(hung.endedAtMs);
    session.type("\x03");
    const auto interrupted = PtySession::Clock::now();
    ASSERT_TRUE(session.pumpUntil([&] { return session.endStatus().has_value(); }, PATIENCE));
    EXPECT_TRUE(exitedWith(session.endStatus(), 255));
    const auto endedAfter = session.endedAt() - interrupted;
    std::cout << "ended " << std::chrono::duration<double, std::milli>(endedAfter).count()
              << " ms after Ctrl-C\n";
    EXPECT_LT(endedAfter, hung.longestEnd);
    session.pumpUntil([&] { return session.output().ends_with("\r\n"); }, 1s);
    const std::string& output = session.output();
    EXPECT_NE(output.find(hung.note, output.rfind("iron-vanguards: ")), std::string::npos)
        << lastLines(output);
    server.resume();
}

INSTANTIATE_TEST_SUITE_P(Hung, HungOnPulseAudio, testing::ValuesIn(HUNG_SERVERS),
                         [](const testing::TestParamInfo<HungServer>& hung) {
                             return std::string(hung.param.name);
                         });

} // namespace
