// SPDX-License-Identifier: GPL-2.0-or-later
// Debian's curl streaming the show from the built server, in real time: one whole pass.
#include "hosts/terminal/terminal_modes.h"
#include "hosts/terminal/terminal_shows.h"
#include "serve/http/unattended_show_end.h"
#include "serve/program/pty_client.h"
#include "serve/program/serve_process.h"
#include "serve/program/show_follower.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

namespace {

// The body, replayed on a terminal as curl writes it, is the headless show of the picture
// asked for, in the colours asked for, through the pass and the curtain wipe that ends it
// by itself; then the terminal's attributes are reset, a line says why, and the stream
// ends.
TEST(CurlClient, StreamsOnePassOfThePictureAskedForInSixteenColours) {
    ServeProcess server({"--http", "127.0.0.1:0"});
    const TerminalSize size{80, 25};
    const std::string url =
        "http://127.0.0.1:" + std::to_string(server.port("http")) + "/?colors=16&picture=2";
    PtyClient client("/usr/bin/curl", {"-sN", url}, size, {"TERM=dumb"});
    ShowFollower follower(unattendedShowEndMs() + 5'000, ColorMode::SixteenColors,
                          unattendedShowEndMs());
    ASSERT_TRUE(
        followClient(client, follower, size, [&] { return client.endStatus().has_value(); }));
    EXPECT_TRUE(WIFEXITED(*client.endStatus()) && WEXITSTATUS(*client.endStatus()) == 0);
    EXPECT_EQ(follower.pictures(), std::vector<int>{2});
    EXPECT_GT(follower.matched(), 100);
    const std::string& body = client.output();
    // One pass is the show's own end, as a key's: nothing is said after it.
    const std::string ending(DRAWING_RESET_SEQUENCE);
    ASSERT_TRUE(body.ends_with(ending));
    EmulatedTerminal shown(size.columns, size.rows);
    shown.feed(std::string_view(body).substr(0, body.size() - ending.size()));
    const ShownScreen wiped =
        headlessShows(2, unattendedShowEndMs() + 5'000, unattendedShowEndMs()).back();
    EXPECT_EQ(differencesFrom(shown, wiped, size).count, 0) << "the curtain wipe's last screen";
    for (const char* richer : {"38;2;", "48;2;", "38;5;", "48;5;"}) {
        EXPECT_EQ(body.find(richer), std::string::npos) << richer;
    }
}

} // namespace
