// SPDX-License-Identifier: GPL-2.0-or-later
// The built intro in a window on a virtual X display, in real time: what the window shows,
// and its ways out.
#include "measure/first_pass_schedule.h"
#include "opening/presents_box_and_title_wave.h"
#include "render/screen_image.h"
#include "virtual_display.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string WINDOW_TITLE(GAME_TITLE);

// The intro started as a desktop would start it: a display and no terminal choice.
class IntroProcess {
public:
    explicit IntroProcess(const std::string& display) {
        process_ = fork();
        if (process_ == 0) {
            setenv("DISPLAY", display.c_str(), 1);
            // No sound device to open: ALSA finds no configuration.
            setenv("ALSA_CONFIG_PATH", "/nonexistent/alsa.conf", 1);
            unsetenv("INTRO_FRONTEND");
            unsetenv("WAYLAND_DISPLAY");
            // SDL's video loads and unloads X11 and D-Bus libraries at run time; what they
            // keep until the process ends would be reported as leaks of the intro.
            setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
            execl(INTRO_PATH, INTRO_PATH, static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~IntroProcess() {
        if (!status_) {
            kill(process_, SIGKILL);
            waitpid(process_, nullptr, 0);
        }
    }
    IntroProcess(const IntroProcess&) = delete;
    IntroProcess& operator=(const IntroProcess&) = delete;

    pid_t pid() const { return process_; }
    // The exit code once it has exited within the timeout.
    std::optional<int> exitCodeWithin(std::chrono::milliseconds timeout) {
        const auto until = Clock::now() + timeout;
        while (!status_ && Clock::now() < until) {
            int status = 0;
            if (waitpid(process_, &status, WNOHANG) == process_) {
                status_ = status;
            } else {
                std::this_thread::sleep_for(10ms);
            }
        }
        if (status_ && WIFEXITED(*status_)) {
            return WEXITSTATUS(*status_);
        }
        return std::nullopt;
    }

private:
    pid_t process_ = -1;
    std::optional<int> status_;
};

template <typename Found>
auto waitFor(const Found& found, std::chrono::milliseconds timeout) -> decltype(found()) {
    const auto until = Clock::now() + timeout;
    for (;;) {
        if (auto result = found(); result || Clock::now() >= until) {
            return result;
        }
        std::this_thread::sleep_for(50ms);
    }
}

struct IntroInWindow : ::testing::Test {
    void SetUp() override { ASSERT_TRUE(xvfb.started()) << "Xvfb did not start"; }

    std::optional<WindowId> awaitWindow() {
        return waitFor([this] { return xvfb.findWindow(WINDOW_TITLE); }, 5000ms);
    }

    VirtualDisplay xvfb;
};

} // namespace

TEST_F(IntroInWindow, ShowsTheRenderedScreenAndAKeyEndsItWithExitCodeZero) {
    const RgbImage pictureOne = renderScreen(firstScrollerFrame(1).cells, std::nullopt);
    const RgbImage pictureTwo = renderScreen(firstScrollerFrame(2).cells, std::nullopt);
    IntroProcess intro(xvfb.name());
    const std::optional<WindowId> window = awaitWindow();
    ASSERT_TRUE(window) << "no window titled " << WINDOW_TITLE;

    // The opening takes about 7.4 s; the picture stays while the message scrolls.
    const bool shown = waitFor(
        [&] {
            return xvfb.windowShows(*window, pictureOne) || xvfb.windowShows(*window, pictureTwo);
        },
        15000ms);
    EXPECT_TRUE(shown) << "the window never showed the main show's screen";
    // The comparison tells the pictures apart.
    EXPECT_FALSE(xvfb.windowShows(*window, pictureOne) && xvfb.windowShows(*window, pictureTwo));

    const std::string key = "xdotool key --window " + std::to_string(*window) + " space";
    setenv("DISPLAY", xvfb.name().c_str(), 1);
    ASSERT_EQ(std::system(key.c_str()), 0);
    // The tune step, 80 ms, and the wipe, 500 ms, with room for a busy machine.
    EXPECT_EQ(intro.exitCodeWithin(3000ms), 0);
    EXPECT_FALSE(xvfb.findWindow(WINDOW_TITLE));
}

TEST_F(IntroInWindow, ClosingTheWindowEndsTheIntroAtOnceWithExitCode255) {
    IntroProcess intro(xvfb.name());
    const std::optional<WindowId> window = awaitWindow();
    ASSERT_TRUE(window) << "no window titled " << WINDOW_TITLE;
    std::this_thread::sleep_for(300ms);
    xvfb.closeWindow(*window);
    EXPECT_EQ(intro.exitCodeWithin(1000ms), 255);
    EXPECT_FALSE(xvfb.findWindow(WINDOW_TITLE));
}
