// SPDX-License-Identifier: GPL-2.0-or-later
// The built intro's options in a pseudo-terminal, against what the environment would choose.
// The sound device is SDL's disk driver, which creates its file when the device is opened.
#include "console/cp437.h"
#include "measure/first_pass_schedule.h"
#include "measure/sound_server.h"
#include "pty_session.h"
#include "screen/screen_routines.h"

#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

constexpr auto PATIENCE = 15s;

// The first cell, from row 3 on, where picture two's character differs from picture one's.
struct Telling {
    int column;
    int row;
    char32_t pictureTwo;
};

Telling cellTellingThePicturesApart() {
    const ScreenMemory one = firstScrollerFrame(1).cells;
    const ScreenMemory two = firstScrollerFrame(2).cells;
    for (int row = 3; row <= 23; ++row) {
        for (int column = 1; column <= 80; ++column) {
            const std::size_t at = cellOffset(column, row);
            if (one[at] != two[at]) {
                return {column, row, CP437_TO_UNICODE[two[at]]};
            }
        }
    }
    throw std::logic_error("the pictures look alike");
}

// A sound server of the test's own, which the intro's sound device reaches; whether the
// intro opened a stream on it shows in its log.
struct SoundDevice {
    // The others, ALSA's own configuration (which sends its default output to the
    // server), and the server's address.
    std::vector<std::string> environment(std::vector<std::string> others) const {
        others.emplace_back("ALSA_CONFIG_PATH");
        others.insert(others.end(), server.clientEnvironment().begin(),
                      server.clientEnvironment().end());
        return others;
    }
    bool opened() const { return server.streamsLogged() > 0; }

    SoundServer server;
};

bool ended(PtySession& session) {
    return session.pumpUntil([&] { return session.endStatus().has_value(); }, PATIENCE);
}

} // namespace

// The options win over INTRO_FRONTEND, COLORTERM and the random picture, and --mute opens
// no sound device.
TEST(CommandLineInPty, OptionsOverTheEnvironment) {
    const Telling telling = cellTellingThePicturesApart();
    const SoundDevice sound;
    ASSERT_TRUE(sound.server.started()) << "PulseAudio did not start";
    PtySession session(INTRO_PATH, {80, 25},
                       sound.environment({"TERM=xterm-256color", "COLORTERM=truecolor",
                                          "INTRO_FRONTEND=window", "DISPLAY", "WAYLAND_DISPLAY"}),
                       {"--terminal", "--colors=256", "--mute", "--picture=2"});
    session.start();
    const int titleColumn = 40 - static_cast<int>(TITLE_LINE.size()) / 2 - 1;
    ASSERT_TRUE(session.pumpUntil(
        [&] {
            return session.screen().text(titleColumn, 1, static_cast<int>(TITLE_LINE.size())) ==
                   TITLE_LINE;
        },
        PATIENCE))
        << "the main show never came";
    EXPECT_EQ(session.screen().characterAt(telling.column - 1, telling.row - 1),
              telling.pictureTwo);
    EXPECT_NE(session.output().find("\x1b[38;5;"), std::string::npos);
    EXPECT_EQ(session.output().find("\x1b[38;2;"), std::string::npos);
    EXPECT_FALSE(sound.opened());
    session.type("\x03");
    ASSERT_TRUE(ended(session));
    EXPECT_TRUE(exitedWith(session.endStatus(), 255));
}

// Without options, a TERM naming 256 colours gets them, and the sound device is opened.
TEST(CommandLineInPty, WithoutOptionsTheEnvironmentChooses) {
    const SoundDevice sound;
    ASSERT_TRUE(sound.server.started()) << "PulseAudio did not start";
    PtySession session(INTRO_PATH, {80, 25},
                       sound.environment({"TERM=xterm-256color", "COLORTERM", "INTRO_FRONTEND",
                                          "DISPLAY", "WAYLAND_DISPLAY"}));
    session.start();
    // The opening's box, a second in.
    ASSERT_TRUE(
        session.pumpUntil([&] { return session.screen().characterAt(31, 9) == U'╒'; }, PATIENCE));
    EXPECT_NE(session.output().find("\x1b[38;5;"), std::string::npos);
    EXPECT_EQ(session.output().find("\x1b[38;2;"), std::string::npos);
    EXPECT_TRUE(sound.opened());
    session.type("\x03");
    ASSERT_TRUE(ended(session));
    EXPECT_TRUE(exitedWith(session.endStatus(), 255));
}
