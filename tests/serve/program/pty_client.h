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
#include <vector>

// A network client run in a pseudo-terminal of its own, reading its keys from it, as a
// person runs it in a terminal window; what it writes goes into an emulated terminal.
class PtyClient {
public:
    // environment: NAME=value, set over this process's own.
    PtyClient(const std::string& program, const std::vector<std::string>& arguments,
              TerminalSize size, const std::vector<std::string>& environment);
    ~PtyClient();
    PtyClient(const PtyClient&) = delete;
    PtyClient& operator=(const PtyClient&) = delete;

    void type(std::string_view bytes) const;
    // As a window's resize does: the terminal's size changes and the client is told.
    void resize(TerminalSize size);

    // Reads what the client writes until done() or the time is up; returns done().
    bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
    // Whether anything came while reading for the time given.
    bool pumpFor(std::chrono::milliseconds time);

    // Its wait status once it has ended.
    std::optional<int> endStatus();
    EmulatedTerminal& screen() { return screen_; }
    const std::string& output() const { return output_; }

private:
    EmulatedTerminal screen_;
    int master_ = -1;
    pid_t pid_ = -1;
    bool closed_ = false;
    std::optional<int> endStatus_;
    std::string output_;
};
