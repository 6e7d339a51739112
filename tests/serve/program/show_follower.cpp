// SPDX-License-Identifier: GPL-2.0-or-later
#include "serve/program/show_follower.h"

#include "console/program_exit.h"
#include "hosts/terminal/frame_writer.h"
#include "hosts/terminal/terminal_shows.h"
#include "serve/program/pty_client.h"
#include "show/run_intro.h"

#include <gtest/gtest.h>

// Checks what a terminal shows against the screens of the same show run in a headless host. Each
// show is recorded up front: the recorder is attached before runIntro, and the two exceptions that
// may end a run are swallowed, so that the screens recorded by then are still returned.
// ShowFollower keeps such a list and a position in it for each picture, moves positions only
// forward and drops pictures the terminal contradicts. followClient drives it, reading the
// client's output and asking follows() once an update is whole.
std::vector<ShownScreen> headlessShows(int picture, std::int64_t stopAtMs,
                                       std::optional<std::int64_t> keyMs) {
    HeadlessHost host;
    if (keyMs) {
        host.pressKeyAt(*keyMs);
    }
    host.stopAt(stopAtMs);
    std::vector<ShownScreen> shows;
    recordShows(host, shows);
    try {
        runIntro(host, picture);
    } catch (const ProgramExit&) {
    } catch (const RunStopped&) {
    }
    return shows;
}

ShowFollower::ShowFollower(std::int64_t untilMs, ColorMode colors,
                           std::optional<std::int64_t> keyMs)
    : colors_(colors) {
    for (const int picture : {1, 2}) {
        followed_.push_back({picture, headlessShows(picture, untilMs, keyMs)});
    }
}

// The search starts at the screen last matched, so an unchanged screen matches again and missed
// ones are passed over: from position 4, a terminal showing screen 6 moves it to 6. With no match
// for either picture, the positions and reachedMs_ stay as they were, and differences() can still
// report from the last match.
bool ShowFollower::follows(const EmulatedTerminal& terminal, TerminalSize size) {
    bool any = false;
    for (Followed& one : followed_) {
        if (one.dropped) {
            continue;
        }
        std::size_t at = one.at;
        while (at < one.screens.size() &&
               differencesFrom(terminal, one.screens[at], size, colors_).count != 0) {
            ++at;
        }
        if (at == one.screens.size()) {
            continue;
        }
        one.at = at;
        reachedMs_ = one.screens[at].atMs;
        any = true;
    }
    if (!any) {
        return false;
    }
    // Only now that one picture shows it are the others dropped.
    for (Followed& one : followed_) {
        // A picture without a match still has its old position, where the search has just seen
        // differences, so it is dropped here; one that matched compares equal and stays.
        one.dropped =
            one.dropped || differencesFrom(terminal, one.screens[one.at], size, colors_).count != 0;
    }
    ++matched_;
    return true;
}

std::vector<int> ShowFollower::pictures() const {
    std::vector<int> left;
    for (const Followed& one : followed_) {
        if (!one.dropped) {
            left.push_back(one.picture);
        }
    }
    return left;
}

bool ShowFollower::reachedEnd() const {
    for (const Followed& one : followed_) {
        if (!one.dropped && one.at + 1 == one.screens.size()) {
            return true;
        }
    }
    return false;
}

std::string ShowFollower::differences(const EmulatedTerminal& terminal, TerminalSize size) const {
    std::string said;
    for (const Followed& one : followed_) {
        // At most two screens are listed, and just one when the position is the list's last.
        // Dropped pictures are listed too.
        for (std::size_t at = one.at; at < std::min(one.at + 2, one.screens.size()); ++at) {
            said += "picture " + std::to_string(one.picture) + " at " +
                    std::to_string(one.screens[at].atMs) + " ms:";
            for (const std::string& where :
                 differencesFrom(terminal, one.screens[at], size, colors_).first) {
                said += " " + where + ";";
            }
            said += "\n";
        }
    }
    return said;
}

namespace {

// Each update comes between the synchronized-update marks: once the last begin has its end,
// what the client shows is a whole screen, however the bytes were spread in time.
bool updateWhole(const std::string& output) {
    const std::size_t begin = output.rfind(SYNC_BEGIN);
    // Searching from the last begin keeps an earlier update's end from counting: begin, end, begin
    // is not whole.
    return begin == std::string::npos || output.find(SYNC_END, begin) != std::string::npos;
}

} // namespace

bool followClient(PtyClient& client, ShowFollower& follower, TerminalSize size,
                  const std::function<bool()>& done) {
    using namespace std::chrono_literals;
    // How long to read before looking at the screen again.
    constexpr auto QUIET = 30ms;
    const auto deadline = std::chrono::steady_clock::now() + 90s;
    std::size_t lookedAtBytes = 0;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        client.pumpFor(QUIET);
        const std::string& output = client.output();
        if (output.size() == lookedAtBytes || !updateWhole(output)) {
            continue;
        }
        lookedAtBytes = output.size();
        // Until a first screen has matched, a mismatch is let pass, since the client may show
        // other text before the show.
        if (!follower.follows(client.screen(), size) && follower.matched() > 0) {
            ADD_FAILURE() << "not a screen of the show after the one at " << follower.reachedMs()
                          << " ms\n"
                          << follower.differences(client.screen(), size);
            return false;
        }
    }
    return done();
}
