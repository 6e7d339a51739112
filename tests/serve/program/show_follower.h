// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "hosts/terminal/color_sequences.h"
#include "hosts/terminal/emulated_terminal.h"
#include "hosts/terminal/terminal_size.h"
#include "measure/shown_screens.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The headless host's screens of the show with the picture given, until stopAtMs, with a
// key pressed at keyMs when given.
std::vector<ShownScreen> headlessShows(int picture, std::int64_t stopAtMs,
                                       std::optional<std::int64_t> keyMs = std::nullopt);

// Follows what a viewer's terminal shows through a show the server played in real time:
// each screen looked at must be one the headless host showed, in the show's order. The
// server chose the picture by its time of day, so both are followed until what is shown
// tells them apart.
class ShowFollower {
public:
    // colors: the form the server sends the colours in, which decides how they are painted.
    // keyMs: when the show is ended as a key ends it, if it is.
    ShowFollower(std::int64_t untilMs, ColorMode colors,
                 std::optional<std::int64_t> keyMs = std::nullopt);

    // Whether the terminal shows, centred on its size, the screen last matched or a later
    // one; the pictures it does not show are dropped.
    bool follows(const EmulatedTerminal& terminal, TerminalSize size);
    // The pictures still followed.
    std::vector<int> pictures() const;
    // How many screens looked at were matched.
    int matched() const { return matched_; }
    // The schedule time of the screen last matched.
    std::int64_t reachedMs() const { return reachedMs_; }
    // Whether the screen last matched is the show's last.
    bool reachedEnd() const;
    // Where the terminal differs from the screen last matched and the one after it.
    std::string differences(const EmulatedTerminal& terminal, TerminalSize size) const;

private:
    struct Followed {
        int picture;
        std::vector<ShownScreen> screens;
        std::size_t at = 0;
        bool dropped = false;
    };
    std::vector<Followed> followed_;
    ColorMode colors_;
    int matched_ = 0;
    std::int64_t reachedMs_ = 0;
};

class PtyClient;

// Reads what the client writes; each time an update is whole, its screen must be the show's
// next, once the show has begun. Until done() or the time is up; returns done().
bool followClient(PtyClient& client, ShowFollower& follower, TerminalSize size,
                  const std::function<bool()>& done);
