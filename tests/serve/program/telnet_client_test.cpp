// SPDX-License-Identifier: GPL-2.0-or-later
// Debian's telnet client in a pseudo-terminal, against the built server, in real time.
#include "hosts/terminal/terminal_shows.h"
#include "serve/program/pty_client.h"
#include "serve/program/serve_process.h"
#include "serve/program/show_follower.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>

namespace {

using namespace std::chrono_literals;

constexpr auto PATIENCE = 20s;
// Into the show far enough to have left the opening for the picture and the scroller.
constexpr std::int64_t FOLLOWED_MS = 30'000;
const std::vector<std::string> XTERM = {"TERM=xterm-256color"};

// What the client shows equals the headless screens, in their order, through the opening
// and into the picture's scroller; a larger window redraws it centred; a key brings the
// curtain down and the server closes the connection, which ends the client.
TEST(TelnetClient, ShowsTheHeadlessScreensRedrawsOnAResizeAndEndsByAKey) {
    ServeProcess server({"--telnet", "127.0.0.1:0"});
    TerminalSize size{80, 25};
    PtyClient client("/usr/bin/telnet", {"127.0.0.1", std::to_string(server.port("telnet"))}, size,
                     XTERM);
    ShowFollower follower(FOLLOWED_MS, ColorMode::Palette256);
    ASSERT_TRUE(
        followClient(client, follower, size, [&] { return follower.reachedMs() > 12'000; }));
    ASSERT_EQ(follower.pictures().size(), 1u) << "the picture is shown by now";
    EXPECT_GT(follower.matched(), 20);

    size = {100, 30};
    client.resize(size);
    ASSERT_TRUE(client.pumpUntil([&] { return follower.follows(client.screen(), size); }, PATIENCE))
        << "redrawn centred";
    const std::int64_t resizedAtMs = follower.reachedMs();
    ASSERT_TRUE(followClient(client, follower, size,
                             [&] { return follower.reachedMs() > resizedAtMs + 1'000; }));

    client.type("x");
    const std::vector<ShownScreen> wiped =
        headlessShows(follower.pictures().front(), FOLLOWED_MS, follower.reachedMs());
    bool curtainDown = false;
    ASSERT_TRUE(client.pumpUntil(
        [&] {
            curtainDown =
                curtainDown ||
                differencesFrom(client.screen(), wiped.back(), size, ColorMode::Palette256).count ==
                    0;
            return client.endStatus().has_value();
        },
        PATIENCE))
        << "the client goes on after the show";
    EXPECT_TRUE(curtainDown) << "the curtain wipe's last screen was never shown";
    EXPECT_TRUE(WIFEXITED(*client.endStatus()));
    EXPECT_TRUE(server.readLogUntil(
        [](const std::string& log) {
            return log.find(": ended by a key after") != std::string::npos;
        },
        PATIENCE))
        << server.log();
}

} // namespace
