// SPDX-License-Identifier: GPL-2.0-or-later
// The built intro in a real pseudo-terminal: what a terminal shows of it, and every way
// out of it. These run in real time. Most act once the opening's presents box is up, a
// second in; the two that watch the main show wait through the opening, some 8 s.
#include "pty_session.h"
#include "screen/screen_routines.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

constexpr auto PATIENCE = 15s;
const std::vector<std::string> XTERM = {"TERM=xterm-256color", "COLORTERM"};
// Written to the emulator before the intro starts: what the user's screen held.
const std::string SHELL_SCREEN = "$ ./intro";

struct Placement {
    int left;
    int top;
};

Placement centred(TerminalSize size) {
    return {(size.columns - 80) / 2, (size.rows - 25) / 2};
}

// The opening's box, from a second in until the curtain wipe: its top left corner.
bool showsBox(PtySession& session, Placement at) {
    return session.screen().characterAt(at.left + 31, at.top + 9) == U'╒';
}

bool showsTitle(PtySession& session, Placement at) {
    const int column = at.left + 40 - static_cast<int>(TITLE_LINE.size()) / 2 - 1;
    return session.screen().text(column, at.top + 1, static_cast<int>(TITLE_LINE.size())) ==
           TITLE_LINE;
}

bool modesEqual(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// The user's terminal as it was: its modes, the primary screen with what it held, the
// cursor visible.
void expectTerminalBack(PtySession& session) {
    EXPECT_TRUE(modesEqual(session.modesNow(), session.modesBefore()));
    EXPECT_FALSE(session.screen().alternateScreen());
    EXPECT_TRUE(session.screen().cursorVisible());
    EXPECT_EQ(session.screen().text(0, 0, static_cast<int>(SHELL_SCREEN.size())), SHELL_SCREEN);
}

void startOnShell(PtySession& session) {
    session.screen().feed(SHELL_SCREEN + "\r\n");
    session.start();
}

bool ended(PtySession& session) {
    return session.pumpUntil([&] { return session.endStatus().has_value(); }, PATIENCE);
}

struct Colors {
    const char* what;
    std::vector<std::string> environment;
    bool trueColor;
};

void PrintTo(const Colors& colors, std::ostream* out) {
    *out << colors.what;
}

class IntroShows : public testing::TestWithParam<Colors> {};

// The main show centred on a larger terminal, in its colours; then a key ends it. The key
// is seen at the end of the tune step it came in, and the curtain wipe takes its 25 steps
// of 20 ms; the schedule may run up to a stall (100 ms) behind the clock, so the intro
// cannot end sooner than 400 ms after the key. Its standard input is /dev/null, so the
// key can only have come from the terminal.
TEST_P(IntroShows, TheMainShowCentredUntilAKey) {
    const TerminalSize size{100, 30};
    PtySession session(INTRO_PATH, size, GetParam().environment);
    startOnShell(session);
    const Placement at = centred(size);
    ASSERT_TRUE(session.pumpUntil([&] { return showsTitle(session, at); }, PATIENCE));
    EmulatedTerminal& screen = session.screen();
    EXPECT_TRUE(screen.alternateScreen());
    EXPECT_FALSE(screen.cursorVisible());
    // Blue on light grey, by the palette's values or by ANSI blue on white.
    const int titleColumn = at.left + 21;
    EXPECT_EQ(screen.foregroundAt(titleColumn, at.top + 1), (ShownColor{0, 0, 0xAA}));
    EXPECT_EQ(screen.backgroundAt(titleColumn, at.top + 1), (ShownColor{0xAA, 0xAA, 0xAA}));
    EXPECT_EQ(session.output().find("\x1b[38;2;") != std::string::npos, GetParam().trueColor);
    // The scroller enters on row 24 from the right; around the console all is blank.
    ASSERT_TRUE(session.pumpUntil(
        [&] { return screen.text(at.left + 71, at.top + 23, 8) == "T.u.M. p"; }, PATIENCE));
    const auto blanks = [](int count) { return std::string(static_cast<std::size_t>(count), ' '); };
    EXPECT_EQ(screen.text(0, 0, size.columns), blanks(size.columns));
    EXPECT_EQ(screen.text(0, at.top + 12, at.left), blanks(at.left));
    EXPECT_EQ(screen.text(at.left + 80, at.top + 12, at.left), blanks(at.left));

    const auto pressed = PtySession::Clock::now();
    session.type("x");
    ASSERT_TRUE(ended(session));
    EXPECT_TRUE(exitedWith(session.endStatus(), 0));
    EXPECT_GE(session.endedAt() - pressed, 400ms);
    expectTerminalBack(session);
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, IntroShows,
    testing::Values(Colors{"TrueColor", {"TERM=xterm-256color", "COLORTERM=truecolor"}, true},
                    Colors{"SixteenColors", {"TERM=xterm", "COLORTERM"}, false}),
    [](const testing::TestParamInfo<Colors>& param) { return std::string(param.param.what); });

struct WayOut {
    const char* what;
    std::function<void(PtySession&)> act;
    std::function<bool(std::optional<int>)> ended;
};

void PrintTo(const WayOut& wayOut, std::ostream* out) {
    *out << wayOut.what;
}

class IntroEnds : public testing::TestWithParam<WayOut> {};

TEST_P(IntroEnds, AndTheTerminalIsBack) {
    PtySession session(INTRO_PATH, {80, 25}, XTERM);
    startOnShell(session);
    ASSERT_TRUE(session.pumpUntil([&] { return showsBox(session, {0, 0}); }, PATIENCE));
    GetParam().act(session);
    ASSERT_TRUE(ended(session));
    EXPECT_TRUE(GetParam().ended(session.endStatus())) << *session.endStatus();
    expectTerminalBack(session);
}

INSTANTIATE_TEST_SUITE_P(
    WaysOut, IntroEnds,
    // A lone Escape reaches the console only once the decoder has waited for more of a
    // sequence; then, like any key, it ends the intro at the scroller's first frame.
    testing::Values(WayOut{"LoneEscape", [](PtySession& s) { s.type("\x1b"); },
                           [](std::optional<int> status) { return exitedWith(status, 0); }},
                    // A Latin-1 é, which a UTF-8 terminal cannot decode, is a key too.
                    WayOut{"UndecodableByte", [](PtySession& s) { s.type("\xe9"); },
                           [](std::optional<int> status) { return exitedWith(status, 0); }},
                    WayOut{"CtrlC", [](PtySession& s) { s.type("\x03"); },
                           [](std::optional<int> status) { return exitedWith(status, 255); }},
                    WayOut{"Sigint", [](PtySession& s) { s.signalProgram(SIGINT); },
                           [](std::optional<int> status) { return exitedWith(status, 255); }},
                    WayOut{"Sigterm", [](PtySession& s) { s.signalProgram(SIGTERM); },
                           [](std::optional<int> status) { return killedBy(status, SIGTERM); }},
                    WayOut{"Sighup", [](PtySession& s) { s.signalProgram(SIGHUP); },
                           [](std::optional<int> status) { return killedBy(status, SIGHUP); }},
                    WayOut{"Sigquit", [](PtySession& s) { s.signalProgram(SIGQUIT); },
                           [](std::optional<int> status) { return killedBy(status, SIGQUIT); }},
                    WayOut{"Crash", [](PtySession& s) { s.signalProgram(SIGSEGV); },
                           [](std::optional<int> status) { return killedBy(status, SIGSEGV); }}),
    [](const testing::TestParamInfo<WayOut>& param) { return std::string(param.param.what); });

class IntroEndsBySignal : public testing::TestWithParam<int> {};

// Every signal whose default action ends the program, other than those above.
TEST_P(IntroEndsBySignal, AndTheTerminalIsBackFirst) {
    PtySession session(INTRO_PATH, {80, 25}, XTERM);
    startOnShell(session);
    ASSERT_TRUE(session.pumpUntil([&] { return showsBox(session, {0, 0}); }, PATIENCE));
    session.signalProgram(GetParam());
    ASSERT_TRUE(ended(session));
    EXPECT_TRUE(killedBy(session.endStatus(), GetParam())) << *session.endStatus();
    expectTerminalBack(session);
}

INSTANTIATE_TEST_SUITE_P(Signals, IntroEndsBySignal,
                         testing::Values(SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGVTALRM, SIGPROF,
                                         SIGXCPU, SIGXFSZ, SIGSYS, SIGIO, SIGPWR, SIGSTKFLT,
                                         SIGABRT, SIGTRAP, SIGRTMIN, SIGRTMAX),
                         [](const testing::TestParamInfo<int>& param) {
                             const int signal = param.param;
                             return signal >= SIGRTMIN ? "RTMIN" + std::to_string(signal - SIGRTMIN)
                                                       : std::string(sigabbrev_np(signal));
                         });

// Once the terminal is back, "^C" stands where the terminal's own echo would have put it,
// the sound's note on the line below, and the shell's prompt can follow on the next.
TEST(IntroInPty, CtrlCIsEchoedOnTheShellsScreenAndTheSoundNoteFitsItsLine) {
    PtySession session(INTRO_PATH, {80, 25}, {"TERM=xterm", std::string(NO_SOUND_DEVICE)});
    startOnShell(session);
    ASSERT_TRUE(session.pumpUntil([&] { return showsBox(session, {0, 0}); }, PATIENCE));
    session.type("\x03");
    ASSERT_TRUE(ended(session));
    EXPECT_TRUE(exitedWith(session.endStatus(), 255));
    const std::string note = "iron-vanguards: ran without sound (no audio device)";
    session.pumpUntil([&] { return session.screen().text(0, 2, 80).starts_with(note); }, 1s);
    expectTerminalBack(session);
    EmulatedTerminal& screen = session.screen();
    EXPECT_EQ(screen.text(0, 1, 80), "^C" + std::string(78, ' '));
    EXPECT_EQ(screen.text(0, 2, 80), note + std::string(80 - note.size(), ' '));
    EXPECT_EQ(screen.text(0, 3, 80), std::string(80, ' '));
    EXPECT_EQ(screen.cursorRow(), 3);
    EXPECT_EQ(screen.cursorColumn(), 0);
}

// A display named that cannot be reached: one line says why there is no window, and the
// terminal takes over; the line is on the shell's screen once the terminal is back.
TEST(IntroInPty, WithoutAUsableDisplayTheTerminalTakesOverAfterOneLine) {
    // SDL's video keeps what it loaded for X11 until the process ends, which the leak
    // checker would report as the intro's. With no session bus named, SDL's D-Bus library
    // would fork a child to start one, which under the sanitizers can block for good on the
    // allocator's lock that the speaker's thread held at the fork.
    PtySession session(INTRO_PATH, {80, 25},
                       {"TERM=xterm", "INTRO_FRONTEND", "DISPLAY=:1999", "WAYLAND_DISPLAY",
                        "XDG_RUNTIME_DIR", "ASAN_OPTIONS=detect_leaks=0",
                        "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/session-bus"});
    startOnShell(session);
    ASSERT_TRUE(session.pumpUntil([&] { return showsBox(session, {0, 0}); }, PATIENCE));
    session.type("\x03");
    ASSERT_TRUE(ended(session));
    EXPECT_TRUE(exitedWith(session.endStatus(), 255));
    expectTerminalBack(session);
    EXPECT_EQ(session.screen().text(0, 1, 50),
              "iron-vanguards: no window: cannot open the display");
    EXPECT_EQ(session.output().find("XDG_RUNTIME_DIR"), std::string::npos);
}

TEST(IntroInPty, HangUpEndsItByHangUp) {
    PtySession session(INTRO_PATH, {80, 25}, XTERM);
    session.start();
    ASSERT_TRUE(session.pumpUntil([&] { return showsBox(session, {0, 0}); }, PATIENCE));
    session.hangUp();
    ASSERT_TRUE(ended(session));
    EXPECT_TRUE(killedBy(session.endStatus(), SIGHUP)) << *session.endStatus();
}

// Re-entering clears the alternate screen, so the box seen again is the redraw.
TEST(IntroInPty, CtrlZGivesTheTerminalBackAndFgRedraws) {
    PtySession session(INTRO_PATH, {80, 25}, XTERM);
    startOnShell(session);
    ASSERT_TRUE(session.pumpUntil([&] { return showsBox(session, {0, 0}); }, PATIENCE));
    session.type("\x1a");
    ASSERT_TRUE(session.pumpUntil([&] { return session.stopped(); }, PATIENCE));
    expectTerminalBack(session);

    session.continueJob();
    ASSERT_TRUE(session.pumpUntil(
        [&] {
            return session.screen().alternateScreen() && showsBox(session, {0, 0});
        },
        PATIENCE));
    session.type("\x03");
    ASSERT_TRUE(ended(session));
    EXPECT_TRUE(exitedWith(session.endStatus(), 255));
    expectTerminalBack(session);
}

// A stop from outside cannot be caught: the intro leaves the terminal as it is, and the
// shell may set its own modes and write over the screen before it continues the job.
TEST(IntroInPty, ContinuedAfterAStopFromOutsideTakesItsModesBackAndRedraws) {
    PtySession session(INTRO_PATH, {80, 25}, XTERM);
    startOnShell(session);
    ASSERT_TRUE(session.pumpUntil([&] { return showsBox(session, {0, 0}); }, PATIENCE));
    const termios introModes = session.modesNow();
    ASSERT_FALSE(modesEqual(introModes, session.modesBefore()));
    session.signalProgram(SIGSTOP);
    ASSERT_TRUE(session.pumpUntil([&] { return session.stopped(); }, PATIENCE));
    session.setModes(session.modesBefore());
    session.screen().feed("\x1b[2J");
    ASSERT_FALSE(showsBox(session, {0, 0}));

    session.continueJob();
    EXPECT_TRUE(session.pumpUntil(
        [&] {
            return showsBox(session, {0, 0});
        },
        5s))
        << "the screen was not drawn again";
    EXPECT_TRUE(modesEqual(session.modesNow(), introModes)) << "the modes were not put back";
    session.type("\x03");
    ASSERT_TRUE(ended(session));
    EXPECT_TRUE(exitedWith(session.endStatus(), 255));
    expectTerminalBack(session);
}

TEST(IntroInPty, TooSmallANoticeThenTheScreenWhenResized) {
    PtySession session(INTRO_PATH, {80, 24}, XTERM);
    startOnShell(session);
    ASSERT_TRUE(session.pumpUntil(
        [&] { return session.screen().text(27, 11, 25) == "This terminal is 80 × 24."; },
        PATIENCE));
    EXPECT_EQ(session.screen().text(24, 12, 32), "The intro needs 80 × 25 or more.");

    session.resize({80, 25});
    ASSERT_TRUE(session.pumpUntil([&] { return showsBox(session, {0, 0}); }, PATIENCE));
    session.resize({90, 27});
    ASSERT_TRUE(session.pumpUntil(
        [&] {
            return showsBox(session, centred({90, 27})) && !showsBox(session, {0, 0});
        },
        PATIENCE));
    session.type("\x03");
    ASSERT_TRUE(ended(session));
    EXPECT_TRUE(exitedWith(session.endStatus(), 255));
    expectTerminalBack(session);
}

struct Refusal {
    const char* what;
    std::vector<std::string> environment;
    std::string line;
};

void PrintTo(const Refusal& refusal, std::ostream* out) {
    *out << refusal.what;
}

class IntroRefuses : public testing::TestWithParam<Refusal> {};

// A terminal the intro cannot draw on gets one line that says why, and exit code 1.
TEST_P(IntroRefuses, WithOneLineAndExitCodeOne) {
    PtySession session(INTRO_PATH, {80, 25}, GetParam().environment);
    session.start();
    ASSERT_TRUE(ended(session));
    EXPECT_TRUE(exitedWith(session.endStatus(), 1));
    session.pumpUntil([&] { return session.output().find('\n') != std::string::npos; }, 1s);
    EXPECT_EQ(session.output(), "iron-vanguards: " + GetParam().line + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, IntroRefuses,
    testing::Values(
        Refusal{"Dumb", {"TERM=dumb"}, "no terminal to draw on (TERM=dumb)"},
        Refusal{"NoTerm", {"TERM"}, "no terminal to draw on (TERM is not set)"},
        Refusal{"NoColour", {"TERM=vt100"}, "no terminal to draw on (TERM='vt100' has no colours)"},
        Refusal{"Latin1",
                {"TERM=xterm", "LC_ALL", "LC_CTYPE", "LANG=de_DE.ISO-8859-1"},
                "needs a UTF-8 terminal (the locale's 'ISO-8859-1' lacks the block graphics)"},
        Refusal{"Latin1ByLcAll",
                {"TERM=xterm", "LC_ALL=fr_FR.ISO-8859-15", "LANG=C.UTF-8"},
                "needs a UTF-8 terminal (the locale's 'ISO-8859-15' lacks the block graphics)"},
        // A name from the environment is quoted, so that it cannot set the terminal's title.
        Refusal{"LocaleWithControls",
                {"TERM=xterm", "LC_ALL", "LC_CTYPE", "LANG=x.\x1b]0;PWNED\a"},
                "needs a UTF-8 terminal (the locale's $'\\033'']0;PWNED'$'\\a' lacks the block "
                "graphics)"}),
    [](const testing::TestParamInfo<Refusal>& param) { return std::string(param.param.what); });

// A code page 437 terminal is sent the screen's characters as its own bytes: the box's
// corner as 0xD5, not as UTF-8.
TEST(IntroInPty, DrawsInTheLocalesCharacterSetWhenItHasTheGraphics) {
    PtySession session(INTRO_PATH, {80, 25},
                       {"TERM=xterm", "LC_ALL", "LC_CTYPE", "LANG=en_US.CP437"});
    session.start();
    ASSERT_TRUE(session.pumpUntil(
        [&] { return session.output().find("\xD5\xCD\xCD") != std::string::npos; }, PATIENCE));
    EXPECT_EQ(session.output().find("\xE2\x95"), std::string::npos) << "box drawing in UTF-8";
    session.type("\x03");
    ASSERT_TRUE(ended(session));
    EXPECT_TRUE(exitedWith(session.endStatus(), 255));
}

// The plain C locale names no character set: the terminal is taken to speak UTF-8.
TEST(IntroInPty, DrawsInUtf8InThePlainCLocale) {
    PtySession session(INTRO_PATH, {80, 25}, {"TERM=xterm", "LC_ALL=C", "LANG"});
    startOnShell(session);
    ASSERT_TRUE(session.pumpUntil([&] { return showsBox(session, {0, 0}); }, PATIENCE));
    session.type("\x03");
    ASSERT_TRUE(ended(session));
    EXPECT_TRUE(exitedWith(session.endStatus(), 255));
}

TEST(IntroWithoutTerminal, SaysSoAndExitsWithOne) {
    int errors[2];
    ASSERT_EQ(pipe(errors), 0);
    const pid_t child = fork();
    if (child == 0) {
        setsid(); // a session of its own has no controlling terminal
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(errors[1], STDERR_FILENO);
        execl(INTRO_PATH, INTRO_PATH, nullptr);
        _exit(127);
    }
    close(errors[1]);
    std::string message;
    char buffer[256];
    ssize_t count = 0;
    while ((count = read(errors[0], buffer, sizeof buffer)) > 0) {
        message.append(buffer, static_cast<std::size_t>(count));
    }
    close(errors[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(exitedWith(status, 1));
    EXPECT_EQ(message, "iron-vanguards: no terminal to draw on\n");
}

} // namespace
