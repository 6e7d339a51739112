// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "hosts/terminal/emulated_terminal.h"
#include "hosts/terminal/terminal_size.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <termios.h>
#include <vector>

// For the program's environment: ALSA finds no configuration, so the sound has no device
// to open, whatever the machine has.
inline constexpr std::string_view NO_SOUND_DEVICE = "ALSA_CONFIG_PATH=/nonexistent/alsa.conf";

// A program run as a shell would run it in a terminal of its own: a pseudo-terminal whose
// output goes into an emulated terminal, with a small job-control shell as the session
// leader that starts the program as a foreground job (standard input from /dev/null, so
// that keys can only come from the terminal itself), reports it stopped or ended, and can
// continue it in the foreground like `fg`.
class PtySession {
public:
    using Clock = std::chrono::steady_clock;

    // environment: NAME=value to set, NAME alone to remove, over this process's own.
    PtySession(const std::string& program, TerminalSize size,
               const std::vector<std::string>& environment,
               const std::vector<std::string>& arguments = {});
    ~PtySession();
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    // The terminal's modes before the program started, and now.
    const termios& modesBefore() const { return modesBefore_; }
    termios modesNow() const;
    // Sets the terminal's modes, as another program on it would.
    void setModes(const termios& modes) const;

    void start();
    void type(std::string_view bytes);
    void signalProgram(int signal);
    void resize(TerminalSize size);
    // Closes the terminal's far end, as when its window is closed.
    void hangUp();
    // Gives the terminal back to the stopped job and continues it.
    void continueJob();

    // Reads the terminal and the shell until done() or the time is up; returns done().
    bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

    bool stopped() const { return stopped_; }
    // The job's wait status once it has ended.
    std::optional<int> endStatus() const { return endStatus_; }
    Clock::time_point endedAt() const { return endedAt_; }
    EmulatedTerminal& screen() { return screen_; }
    // All the program wrote to the terminal.
    const std::string& output() const { return output_; }

private:
    void readShell();

    EmulatedTerminal screen_;
    int master_ = -1;
    int slave_ = -1;
    int commands_ = -1;
    int events_ = -1;
    pid_t shell_ = -1;
    pid_t job_ = -1;
    termios modesBefore_{};
    bool stopped_ = false;
    std::optional<int> endStatus_;
    Clock::time_point endedAt_{};
    std::string output_;
};

// Whether a wait status is an exit with that code, or an end by that signal.
bool exitedWith(std::optional<int> status, int code);
bool killedBy(std::optional<int> status, int signal);
