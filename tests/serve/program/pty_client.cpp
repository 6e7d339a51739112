// SPDX-License-Identifier: GPL-2.0-or-later
#include "serve/program/pty_client.h"

#include <array>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Runs a program as the child of a pseudo-terminal and plays the person at its window: the master
// end carries keys in and the program's output back. Each chunk read goes both into a raw record
// of the output and into the emulated screen. Reading happens only inside pumpUntil(), so screen
// and record stand still between pumps. Once the master yields nothing more, pumping turns into
// waiting for the child's end, whose status is collected once and kept.
winsize windowOf(TerminalSize size) {
    winsize window{};
    window.ws_col = static_cast<unsigned short>(size.columns);
    window.ws_row = static_cast<unsigned short>(size.rows);
    return window;
}

} // namespace

PtyClient::PtyClient(const std::string& program, const std::vector<std::string>& arguments,
                     TerminalSize size, const std::vector<std::string>& environment)
    : screen_(size.columns, size.rows) {
    winsize window = windowOf(size);
    pid_ = forkpty(&master_, nullptr, nullptr, &window);
    if (pid_ < 0) {
        throw std::runtime_error("no pseudo-terminal for the client");
    }
    if (pid_ == 0) {
        // What the client writes reaches the terminal as written, as a terminal window's
        // emulator gets it from a client that sets its own modes.
        termios modes{};
        tcgetattr(STDOUT_FILENO, &modes);
        // With output processing on, the terminal could turn a "\n" into "\r\n" before the master
        // reads it.
        modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        tcsetattr(STDOUT_FILENO, TCSANOW, &modes);
        for (const std::string& setting : environment) {
            // putenv() keeps the pointer, not a copy; the strings belong to the caller's vector
            // and last until execv() has copied them.
            putenv(const_cast<char*>(setting.c_str()));
        }
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // Reached only when execv() fails. _exit() skips the exit handlers and buffered output
        // that the fork copied from the parent.
        _exit(127);
    }
}

PtyClient::~PtyClient() {
    // A child already collected must not be signalled, since its pid may by then belong to another
    // process.
    if (!endStatus()) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    close(master_);
}

void PtyClient::type(std::string_view bytes) const {
    (void)!write(master_, bytes.data(), bytes.size());
}

void PtyClient::resize(TerminalSize size) {
    const winsize window = windowOf(size);
    screen_.resize(size.columns, size.rows);
    // The kernel sends the terminal's foreground group SIGWINCH.
    ioctl(master_, TIOCSWINSZ, &window);
}

bool PtyClient::pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    while (!done()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return done();
        }
        if (closed_) {
            // Nothing more can come; the client's end is all there is to wait for.
            pollfd none{-1, 0, 0};
            // With no descriptors poll() is a plain sleep, here of 10 ms at most, between looks at
            // the child's status.
            poll(&none, 0, static_cast<int>(std::min<std::int64_t>(left.count(), 10)));
            endStatus();
            continue;
        }
        pollfd readable{master_, POLLIN, 0};
        if (poll(&readable, 1, static_cast<int>(left.count())) <= 0) {
            continue;
        }
        std::array<char, 16384> bytes{};
        const ssize_t count = read(master_, bytes.data(), bytes.size());
        // On Linux, reading the master fails with EIO once the client's side is closed, so an
        // error counts as the end just as 0 does.
        if (count <= 0) {
            closed_ = true;
            continue;
        }
        output_.append(bytes.data(), static_cast<std::size_t>(count));
        screen_.feed({bytes.data(), static_cast<std::size_t>(count)});
    }
    return true;
}

bool PtyClient::pumpFor(std::chrono::milliseconds time) {
    const std::size_t before = output_.size();
    // A condition that never holds makes the pump run for the whole time.
    pumpUntil([] { return false; }, time);
    return output_.size() != before;
}

std::optional<int> PtyClient::endStatus() {
    int status = 0;
    // WNOHANG gives 0 while the child runs, which leaves the status empty. A collected child
    // cannot be waited for again, hence the kept copy.
    if (!endStatus_ && waitpid(pid_, &status, WNOHANG) == pid_) {
        endStatus_ = status;
    }
    return endStatus_;
}
