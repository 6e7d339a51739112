// SPDX-License-Identifier: GPL-2.0-or-later
// The window host itself on a virtual display of the test's own, in real time: its waits
// keep to the schedule, and the window shows each screen the console hands it.
#include "hosts/common/monotonic_clock.h"
#include "hosts/window/window_host.h"
#include "intro_icon.h"
#include "render/screen_image.h"
#include "support/screen_text.h"
#include "title/game_title.h"
#include "virtual_display.h"

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr std::int64_t NS_PER_MS = 1'000'000;

// Where the host lays its schedule; the tones are not listened to here.
class OriginRecorder final : public SpeakerOutput {
public:
    void setScheduleOrigin(std::int64_t scheduleZeroNs) override { originNs = scheduleZeroNs; }
    void setTone(std::int64_t /*scheduleMs*/, std::uint16_t /*pitchHz*/) override {}

    std::optional<std::int64_t> originNs;
};

struct WindowHostOnXvfb : testing::Test {
    void SetUp() override {
        ASSERT_TRUE(xvfb.started()) << "Xvfb did not start";
        setenv("DISPLAY", xvfb.name().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
    }

    // Whether the window comes to show the screen within a few seconds; the host handles
    // its events meanwhile, as its waits do.
    bool comesToShow(WindowHost& host, std::int64_t& scheduleMs, const ScreenState& screen) {
        const RgbImage expected = renderScreen(screen);
        const auto until = Clock::now() + 3s;
        std::optional<WindowId> window;
        while (Clock::now() < until) {
            window = window ? window : xvfb.findWindow(std::string(GAME_TITLE));
            if (window && xvfb.windowShows(*window, expected)) {
                return true;
            }
            scheduleMs += 20;
            host.waitUntil(scheduleMs);
            KeyboardQueue keyboard;
            host.collectInput(scheduleMs, keyboard);
        }
        return false;
    }

    VirtualDisplay xvfb;
    OriginRecorder speaker;
};

// A wait is made up before input is handed over, whichever way the window waits: for
// events in whole milliseconds, or the last fraction of one.
TEST_F(WindowHostOnXvfb, HandsOverInputOnlyOnceTheScheduleTimeHasComeOnTheSteadyClock) {
    WindowHost host(speaker, WindowSettings{});
    ASSERT_TRUE(speaker.originNs);
    KeyboardQueue keyboard;
    for (const std::int64_t scheduleMs : {0, 1, 80, 81, 300}) {
        host.waitUntil(scheduleMs);
        host.collectInput(scheduleMs, keyboard);
        // Never early; how late depends on the machine, so no bound is put on that.
        EXPECT_GE(monotonicNs() - *speaker.originNs, scheduleMs * NS_PER_MS) << scheduleMs;
    }
}

TEST_F(WindowHostOnXvfb, ShowsAScreenWhoseCursorAloneMoved) {
    WindowHost host(speaker, WindowSettings{});
    std::int64_t scheduleMs = 0;
    ScreenState screen;
    screen.cells = filledScreen(' ', 0x07);
    putText(screen.cells, 1, 1, "C:\\>");
    screen.cursorColumn = 5;
    screen.cursorRow = 1;
    host.show(screen);
    ASSERT_TRUE(comesToShow(host, scheduleMs, screen));

    screen.cursorColumn = 40;
    screen.cursorRow = 12;
    host.show(screen);
    EXPECT_TRUE(comesToShow(host, scheduleMs, screen)) << "the cursor stayed where it was";
    screen.cursorHidden = true;
    host.show(screen);
    EXPECT_TRUE(comesToShow(host, scheduleMs, screen)) << "the cursor stayed visible";
}

// A screen whose every edge shows: a picture laid out for a size the window does not
// have loses some.
ScreenState cornersMarked() {
    ScreenState screen;
    screen.cells = filledScreen(0xDB, 0x1E);
    putText(screen.cells, 1, 1, "top left");
    putText(screen.cells, 70, 25, "bottom right");
    screen.cursorHidden = true;
    return screen;
}

// Without a window manager no one grants full screen: the window keeps its size, and the
// picture is laid out for that size, after the first Alt+Enter and after the second.
TEST_F(WindowHostOnXvfb, AltEnterWithoutAWindowManagerLaysThePictureOutForTheRealSize) {
    WindowHost host(speaker, {});
    std::int64_t scheduleMs = 0;
    const ScreenState screen = cornersMarked();
    host.show(screen);
    ASSERT_TRUE(comesToShow(host, scheduleMs, screen));
    const std::optional<WindowId> window = xvfb.findWindow(std::string(GAME_TITLE));
    ASSERT_TRUE(window);
    const std::string altEnter = "xdotool key --window " + std::to_string(*window) + " alt+Return";
    for (int press = 1; press <= 2; ++press) {
        ASSERT_EQ(std::system(altEnter.c_str()), 0);
        // Time for the key to arrive and the window to change, as far as it will.
        scheduleMs += 500;
        host.waitUntil(scheduleMs);
        EXPECT_TRUE(comesToShow(host, scheduleMs, screen)) << "after Alt+Enter " << press;
    }
}

// Started in full screen, the window covers the display as Alt+Enter makes it, and the
// picture is laid out for that size.
TEST_F(WindowHostOnXvfb, FullScreenFromTheStartWithoutAWindowManagerCoversTheDisplay) {
    WindowHost host(speaker, WindowSettings{.fullScreen = true});
    std::int64_t scheduleMs = 0;
    const ScreenState screen = cornersMarked();
    host.show(screen);
    EXPECT_TRUE(comesToShow(host, scheduleMs, screen));
    const std::optional<WindowId> window = xvfb.findWindow(std::string(GAME_TITLE));
    ASSERT_TRUE(window);
    EXPECT_TRUE(xvfb.windowCoversTheScreen(*window));
}

// The window's icon is the desktop's, at each of the sizes it holds: the small ones the
// mark drawn for them, which a window manager would otherwise shrink from a larger one.
TEST_F(WindowHostOnXvfb, TheWindowHasTheIntrosIconAtEachSize) {
    const WindowHost host(speaker, {});
    const std::optional<WindowId> window = xvfb.findWindow(std::string(GAME_TITLE));
    ASSERT_TRUE(window);
    const std::vector<std::uint32_t> icon = xvfb.windowIcon(*window);
    std::vector<int> sizesPx;
    for (std::size_t at = 0; at + 2 <= icon.size();) {
        const auto sizePx = static_cast<int>(icon[at]);
        ASSERT_EQ(icon[at + 1], icon[at]) << "not square";
        const auto pixels = static_cast<std::size_t>(sizePx * sizePx);
        ASSERT_LE(at + 2 + pixels, icon.size()) << "cut short";
        std::vector<std::uint8_t> rgba;
        for (std::size_t pixel = 0; pixel < pixels; ++pixel) {
            const std::uint32_t argb = icon[at + 2 + pixel];
            rgba.insert(rgba.end(),
                        {static_cast<std::uint8_t>(argb >> 16),
                         static_cast<std::uint8_t>(argb >> 8), static_cast<std::uint8_t>(argb),
                         static_cast<std::uint8_t>(argb >> 24)});
        }
        EXPECT_EQ(rgba, introIcon(sizePx).rgba) << sizePx << " x " << sizePx;
        sizesPx.push_back(sizePx);
        at += 2 + pixels;
    }
    EXPECT_EQ(sizesPx, (std::vector<int>{16, 22, 24, 32, 48, 64}));
}

} // namespace
