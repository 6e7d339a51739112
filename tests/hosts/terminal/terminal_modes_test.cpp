// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/terminal/terminal_modes.h"
#include "hosts/terminal/terminal_signals.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Checks that the terminal is taken over and put back exactly, both on a normal leave and when a
// signal ends the program. Each test opens a pseudo-terminal, lets TerminalModes work on its slave
// end, and compares the termios settings and the bytes that reach the master end. The signal tests
// do this in a forked child, so that the signal ends the child while the parent still holds the
// terminal and can inspect it.
const std::string ENTERED = "\x1b[?1049h";
// Compared byte for byte, so the order counts: the screen is cleared before the last sequence
// leaves the alternate screen.
const std::string PUT_BACK = "\x1b[?2026l\x1b[0m\x1b[?25h\x1b[2J\x1b[?1049l";

struct Pty {
    int master = -1;
    int slave = -1;

    Pty() {
        EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        // Without this output() would block on its last read instead of returning what it has.
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    }
    ~Pty() {
        close(master);
        close(slave);
    }
    // Reading consumes the bytes, so each call returns only what was written since the one before.
    std::string output() const {
        std::string out;
        char buffer[256];
        ssize_t count = 0;
        while ((count = read(master, buffer, sizeof buffer)) > 0) {
            out.append(buffer, static_cast<std::size_t>(count));
        }
        return out;
    }
    termios modes() const {
        termios modes{};
        EXPECT_EQ(tcgetattr(slave, &modes), 0);
        return modes;
    }
};

// Compared field by field, because padding in the struct could differ between equal settings.
bool sameModes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
           cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

// Tries again when a signal interrupts the wait. After any other failure the status stays 0, which
// looks like exit code 0 and fails the callers' checks.
int waitFor(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

TEST(TerminalModes, EntersTheIntroModeAndPutsBackExactly) {
    Pty pty;
    const termios before = pty.modes();
    {
        TerminalModes modes(pty.slave);
        const termios during = pty.modes();
        EXPECT_EQ(during.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
        EXPECT_EQ(during.c_iflag & (ICRNL | IXON), 0u);
        EXPECT_EQ(during.c_oflag & OPOST, 0u);
        EXPECT_EQ(during.c_cc[VMIN], 1);
        EXPECT_EQ(pty.output(), ENTERED);

        // Leaving and entering again must work on the same object; the destructor at the end of
        // the block then has to put things back a second time.
        modes.leave();
        EXPECT_TRUE(sameModes(pty.modes(), before));
        EXPECT_EQ(pty.output(), PUT_BACK);
        ASSERT_TRUE(modes.enter());
        EXPECT_EQ(pty.modes().c_lflag & ICANON, 0u);
        EXPECT_EQ(pty.output(), ENTERED);
    }
    EXPECT_TRUE(sameModes(pty.modes(), before));
    EXPECT_EQ(pty.output(), PUT_BACK);
}

// A child takes the terminal as the intro does and gets the signal; the terminal must be
// back and the child ended by that very signal.
TEST(TerminalModes, SignalsThatEndTheProgramPutTheTerminalBack) {
    for (const int signal : {SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT}) {
        Pty pty;
        const termios before = pty.modes();
        const pid_t child = fork();
        if (child == 0) {
            // SIGQUIT, SIGSEGV and SIGABRT dump core by default; the limit keeps the test from
            // leaving core files.
            const rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            TerminalSignals signals;
            TerminalModes modes(pty.slave);
            raise(signal);
            // Reached only if the signal did not end the child. _exit() runs no destructors, so
            // PUT_BACK in the output must come from the signal's handling.
            _exit(99);
        }
        const int status = waitFor(child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << strsignal(signal);
        EXPECT_TRUE(sameModes(pty.modes(), before)) << strsignal(signal);
        EXPECT_EQ(pty.output(), ENTERED + PUT_BACK) << strsignal(signal);
    }
}

TEST(TerminalModes, IgnoredHangUpStaysIgnored) {
    Pty pty;
    const pid_t child = fork();
    if (child == 0) {
        // Set before TerminalSignals is made, which has to respect a signal already ignored, as
        // under nohup.
        std::signal(SIGHUP, SIG_IGN);
        {
            TerminalSignals signals;
            TerminalModes modes(pty.slave);
            raise(SIGHUP);
        }
        // Code 7 shows that the child ran on past raise().
        _exit(7);
    }
    const int status = waitFor(child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7);
}

// SIGTERM raised while an update is being written takes effect after it.
TEST(TerminalModes, FatalSignalWaitsForTheWriteInHand) {
    Pty pty;
    int finished[2];
    ASSERT_EQ(pipe(finished), 0);
    const pid_t child = fork();
    if (child == 0) {
        TerminalSignals signals;
        TerminalModes modes(pty.slave);
        {
            const FatalSignalHold hold;
            // The byte written after raise() proves the signal was held: had it struck at once,
            // the pipe would be empty.
            raise(SIGTERM);
            (void)!write(finished[1], "w", 1);
        }
        _exit(99);
    }
    // With the parent's write end closed, the read below returns 0 instead of blocking if the
    // child wrote nothing.
    close(finished[1]);
    const int status = waitFor(child);
    char mark = 0;
    EXPECT_EQ(read(finished[0], &mark, 1), 1);
    EXPECT_EQ(mark, 'w');
    close(finished[0]);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_EQ(pty.output(), ENTERED + PUT_BACK);
}

} // namespace
