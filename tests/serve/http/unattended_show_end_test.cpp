// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/program_exit.h"
#include "hosts/headless/headless_host.h"
#include "serve/http/unattended_show_end.h"
#include "show/run_intro.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct ShownWindow {
    std::int64_t atMs;
    std::string text; // columns 2..79 of row 24, where the message scrolls
};

// Every screen's scroller window in a run of the picture with a key pressed at keyMs, to
// the show's end.
std::vector<ShownWindow> windowsWithKeyAt(std::int64_t keyMs, int picture) {
    HeadlessHost host;
    host.pressKeyAt(keyMs);
    std::vector<ShownWindow> windows;
    host.observeShows([&windows](std::int64_t atMs, const ScreenState& screen) {
        std::string text;
        for (int column = 2; column <= 79; ++column) {
            text += static_cast<char>(screen.characterAt(column, 24));
        }
        windows.push_back({atMs, text});
    });
    EXPECT_THROW(runIntro(host, picture), ProgramExit);
    return windows;
}

const std::string PASS_ENTRY = std::string(77, ' ') + "T";
const std::string LAST_CHARACTER_AT_THE_LEFT = "." + std::string(77, ' ');

std::size_t entriesShown(const std::vector<ShownWindow>& windows) {
    std::size_t entries = 0;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        if (windows[i].text == PASS_ENTRY && (i == 0 || windows[i - 1].text != PASS_ENTRY)) {
            ++entries;
        }
    }
    return entries;
}

TEST(UnattendedShowEnd, EndsOnceTheLastCharacterHasScrolledOutBeforeTheNextPassEnters) {
    const std::int64_t endMs = unattendedShowEndMs();
    for (const int picture : {1, 2}) {
        SCOPED_TRACE(picture);
        const std::vector<ShownWindow> windows = windowsWithKeyAt(endMs, picture);
        EXPECT_EQ(entriesShown(windows), 1U);
        // The message's last character reached the window's left end and went; nothing
        // but blanks came after it, up to the key.
        std::size_t lastCharacter = windows.size();
        for (std::size_t i = 0; i < windows.size(); ++i) {
            if (windows[i].text == LAST_CHARACTER_AT_THE_LEFT) {
                lastCharacter = i;
            }
        }
        ASSERT_LT(lastCharacter, windows.size());
        for (std::size_t i = lastCharacter + 1; i < windows.size() && windows[i].atMs <= endMs;
             ++i) {
            EXPECT_EQ(windows[i].text, std::string(78, ' ')) << windows[i].atMs;
        }
        // A key a moment later comes after the second pass has entered.
        EXPECT_EQ(entriesShown(windowsWithKeyAt(endMs + 2, picture)), 2U);
    }
}

} // namespace
