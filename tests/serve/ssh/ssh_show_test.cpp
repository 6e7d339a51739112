// SPDX-License-Identifier: GPL-2.0-or-later
// The show through OpenSSH's client in a pseudo-terminal, as a viewer runs `ssh -t`: what
// the terminal shows equals the headless host's screens, a resize of the terminal redraws
// the show centred, and a key ends it with the curtain wipe and exit status 0. In real time.
#include "hosts/terminal/pty_session.h"
#include "hosts/terminal/terminal_shows.h"
#include "measure/first_pass_schedule.h"
#include "serve/ssh/ssh_client.h"
#include "serve/ssh/ssh_test_server.h"
#include "show/run_intro.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto PATIENCE = 60s;

// What these tests watch is the show: the handshake is given as long as a machine loaded
// by the sanitizers and the tests beside them takes over it.
ServeSettings patientSettings() {
    ServeSettings settings;
    settings.handshakeTimeoutMs = 60'000;
    return settings;
}
// Long enough for the scroller's first seconds, where the test looks.
constexpr std::int64_t SCROLLER_SPAN_MS = 8000;

// The main show's screens from its first scroller frame on, for either picture: the
// server chooses one by its time of day.
std::vector<ShownScreen> mainShowScreens() {
    std::vector<ShownScreen> screens;
    const std::int64_t fromMs = firstScrollerFrameMs();
    for (const int picture : {1, 2}) {
        HeadlessHost host;
        host.stopAt(fromMs + SCROLLER_SPAN_MS);
        std::vector<ShownScreen> shows;
        recordShows(host, shows);
        try {
            runIntro(host, picture);
        } catch (const RunStopped&) {
        }
        for (const ShownScreen& shown : shows) {
            if (shown.atMs >= fromMs)
                screens.push_back(shown);
        }
    }
    return screens;
}

// Every cell of the console where it belongs, centred, and blanks around it.
bool showsExactly(const EmulatedTerminal& terminal, const ScreenState& screen, TerminalSize size) {
    const int left = (size.columns - SCREEN_COLUMNS) / 2;
    const int top = (size.rows - SCREEN_ROWS) / 2;
    for (int row = 0; row < size.rows; ++row) {
        for (int column = 0; column < size.columns; ++column) {
            const int consoleColumn = column - left + 1;
            const int consoleRow = row - top + 1;
            if (consoleColumn < 1 || consoleColumn > SCREEN_COLUMNS || consoleRow < 1 ||
                consoleRow > SCREEN_ROWS) {
                if (terminal.characterAt(column, row) != U' ')
                    return false;
                continue;
            }
            const std::size_t offset = cellOffset(consoleColumn, consoleRow);
            const std::uint8_t attribute = screen.cells[offset + 1];
            if (terminal.characterAt(column, row) != CP437_TO_UNICODE[screen.cells[offset]] ||
                terminal.foregroundAt(column, row) != vga(foregroundOf(attribute)) ||
                terminal.backgroundAt(column, row) != vga(backgroundOf(attribute)) ||
                terminal.blinkAt(column, row) != blinkOf(attribute))
                return false;
        }
    }
    return true;
}

struct SshShow : testing::Test {
    fs::path folder = fs::temp_directory_path() / ("ssh-show-" + std::to_string(::getpid()));
    std::vector<ShownScreen> screens = mainShowScreens();

    void SetUp() override {
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // Waits until the terminal shows one of the main show's screens as the headless host
    // drew it, laid out for size.
    bool showsAScreen(PtySession& session, TerminalSize size) const {
        return session.pumpUntil(
            [&] {
                return std::any_of(screens.begin(), screens.end(), [&](const ShownScreen& screen) {
                    return showsExactly(session.screen(), screen, size);
                });
            },
            PATIENCE);
    }
};

// ssh -tt in a terminal of its own, reading its keys from it as a viewer's does; X11 and
// the agent asked for too. A terminal of 16 colours, so that the cells' colours are the
// VGA's own.
std::unique_ptr<PtySession> watch(const SshTestServer& server, const fs::path& knownHosts,
                                  TerminalSize size) {
    std::vector<std::string> arguments{"-c", "exec \"$0\" \"$@\" < /dev/tty", SSH_PATH};
    for (std::string& argument :
         sshArguments(server.port(), knownHosts,
                      {"-tt", "-o", "ForwardX11=yes", "-o", "XAuthLocation=/bin/true", "-o",
                       "ForwardAgent=yes", "127.0.0.1"})) {
        arguments.push_back(std::move(argument));
    }
    auto session = std::make_unique<PtySession>(
        "/bin/sh", size, std::vector<std::string>{"TERM=xterm", "DISPLAY=:99"}, arguments);
    session->start();
    return session;
}

bool ends(PtySession& session) {
    return session.pumpUntil([&] { return session.endStatus().has_value(); }, PATIENCE);
}

TEST_F(SshShow, TheTerminalShowsTheHeadlessScreensResizesAndEndsWithAKey) {
    SshTestServer server(folder / "state", patientSettings());
    const TerminalSize size{100, 30};
    const std::unique_ptr<PtySession> session = watch(server, folder / "known_hosts", size);

    ASSERT_TRUE(showsAScreen(*session, size)) << session->output().substr(0, 400);
    // Refused, and the show goes on.
    EXPECT_NE(session->output().find("X11 forwarding request failed"), std::string::npos);
    const TerminalSize smaller{90, 28};
    session->resize(smaller);
    EXPECT_TRUE(showsAScreen(*session, smaller));

    session->type("x");
    ASSERT_TRUE(ends(*session));
    EXPECT_TRUE(exitedWith(session->endStatus(), 0));
    EXPECT_EQ(server.logLines(), (std::vector<std::string>{"connected xterm 100x30", "ended key"}));
}

TEST_F(SshShow, AServerThatStopsEndsTheShowAndTheClient) {
    SshTestServer server(folder / "state", patientSettings());
    const TerminalSize size{80, 25};
    const std::unique_ptr<PtySession> session = watch(server, folder / "known_hosts", size);
    ASSERT_TRUE(showsAScreen(*session, size)) << session->output().substr(0, 400);

    // Stopped beside the terminal's reading, as a viewer's terminal goes on reading. A
    // stopping loop waits for nothing, the client's close neither, so the client may be
    // cut before its terminal has taken the show's last bytes: only the end is asserted.
    std::thread stopping([&server] { server.stop(); });
    EXPECT_TRUE(ends(*session));
    stopping.join();
    EXPECT_EQ(server.logLines(),
              (std::vector<std::string>{"connected xterm 80x25", "ended server stopped"}));
}

} // namespace
