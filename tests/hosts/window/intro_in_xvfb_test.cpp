// SPDX-License-Identifier: GPL-2.0-or-later
// The built intro in a window on a virtual X display, in real time: what the window shows,
// and its ways out.
#include "measure/first_pass_schedule.h"
#include "measure/sound_server.h"
#include "render/screen_image.h"
#include "sound/sound_test_support.h"
#include "title/game_title.h"
#include "virtual_display.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string WINDOW_TITLE(GAME_TITLE);
// A session bus that is not there, as a desktop's would be. With none named, SDL's D-Bus
// library starts one through the X server, forking a child that allocates before it execs;
// under the sanitizers that child can block for good on the allocator's lock, which the
// speaker's thread held at the fork.
constexpr const char* NO_SESSION_BUS = "unix:path=/nonexistent/session-bus";
// How long to wait for what must come before failing: it costs nothing when the program is
// well, and the sanitizer builds start a window many times more slowly.
constexpr auto PATIENCE = 15s;

// The intro started as a desktop would start it: a display and no terminal choice.
// environment: NAME=value to set, NAME alone to remove, after those. Its standard error
// goes to a pipe, read by errors().
class IntroProcess {
public:
    explicit IntroProcess(const std::string& display,
                          const std::vector<std::string>& environment = {}) {
        int errors[2];
        if (pipe2(errors, O_CLOEXEC) != 0) {
            return;
        }
        process_ = fork();
        if (process_ == 0) {
            dup2(errors[1], STDERR_FILENO);
            setenv("DISPLAY", display.c_str(), 1);
            // No sound device to open: ALSA finds no configuration.
            setenv("ALSA_CONFIG_PATH", "/nonexistent/alsa.conf", 1);
            unsetenv("INTRO_FRONTEND");
            unsetenv("WAYLAND_DISPLAY");
            // SDL's video loads and unloads X11 and D-Bus libraries at run time; what they
            // keep until the process ends would be reported as leaks of the intro.
            setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
            setenv("DBUS_SESSION_BUS_ADDRESS", NO_SESSION_BUS, 1);
            for (const std::string& change : environment) {
                const std::size_t equals = change.find('=');
                if (equals == std::string::npos) {
                    unsetenv(change.c_str());
                } else {
                    setenv(change.substr(0, equals).c_str(), change.substr(equals + 1).c_str(), 1);
                }
            }
            execl(INTRO_PATH, INTRO_PATH, static_cast<char*>(nullptr));
            _exit(127);
        }
        close(errors[1]);
        errors_ = errors[0];
        fcntl(errors_, F_SETFL, O_NONBLOCK);
    }
    ~IntroProcess() {
        if (!status_) {
            kill(process_, SIGKILL);
            waitpid(process_, nullptr, 0);
        }
        close(errors_);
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
    // What it has written to standard error so far.
    const std::string& errors() {
        char buffer[512];
        ssize_t count = 0;
        while ((count = read(errors_, buffer, sizeof buffer)) > 0) {
            errors_read_.append(buffer, static_cast<std::size_t>(count));
        }
        return errors_read_;
    }

private:
    pid_t process_ = -1;
    int errors_ = -1;
    std::string errors_read_;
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
        return waitFor([this] { return xvfb.findWindow(WINDOW_TITLE); }, PATIENCE);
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
    EXPECT_EQ(intro.exitCodeWithin(PATIENCE), 0);
    EXPECT_FALSE(xvfb.findWindow(WINDOW_TITLE));
}

struct WayToClose {
    const char* what;
    void (VirtualDisplay::*close)(WindowId) const;
};

void PrintTo(const WayToClose& way, std::ostream* out) {
    *out << way.what;
}

class WindowClosed : public IntroInWindow, public testing::WithParamInterface<WayToClose> {};

// However the window goes, asked to close or destroyed under the intro, it is the window's
// Ctrl-Break, and nothing but the intro's own lines is written.
TEST_P(WindowClosed, EndsTheIntroAtOnceWithExitCode255) {
    IntroProcess intro(xvfb.name());
    const std::optional<WindowId> window = awaitWindow();
    ASSERT_TRUE(window) << "no window titled " << WINDOW_TITLE;
    std::this_thread::sleep_for(300ms);
    (xvfb.*GetParam().close)(*window);
    EXPECT_EQ(intro.exitCodeWithin(1000ms), 255) << intro.errors();
    EXPECT_FALSE(xvfb.findWindow(WINDOW_TITLE));
    std::istringstream lines(intro.errors());
    for (std::string line; std::getline(lines, line);) {
        EXPECT_TRUE(line.starts_with("iron-vanguards: ")) << line;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, WindowClosed,
    testing::Values(WayToClose{"AsAWindowManagerAsks", &VirtualDisplay::closeWindow},
                    WayToClose{"DestroyedByAnotherClient", &VirtualDisplay::destroyWindow}),
    [](const testing::TestParamInfo<WayToClose>& param) { return std::string(param.param.what); });

struct NoUsableDisplay {
    const char* what;
    std::string display;
    std::vector<std::string> environment;
    std::string line;
};

void PrintTo(const NoUsableDisplay& display, std::ostream* out) {
    *out << display.what;
}

class WindowAskedFor : public testing::TestWithParam<NoUsableDisplay> {};

// With the window asked for and no display to show it on, one line says why and the exit
// code is 1, at once: no running on in a window no one sees, and no other library's line.
TEST_P(WindowAskedFor, WithoutAUsableDisplayOneLineAndExitCodeOne) {
    std::vector<std::string> environment = GetParam().environment;
    environment.insert(environment.end(), {"INTRO_FRONTEND=window", "XDG_RUNTIME_DIR"});
    IntroProcess intro(GetParam().display, environment);
    EXPECT_EQ(intro.exitCodeWithin(5000ms), 1);
    EXPECT_EQ(intro.errors(), "iron-vanguards: " + GetParam().line + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Displays, WindowAskedFor,
    testing::Values(
        NoUsableDisplay{"NotThere", ":1999", {}, "no window: cannot open the display ':1999'"},
        // A name from the environment is quoted, so that it cannot set the terminal's title.
        NoUsableDisplay{"NamedWithControls",
                        ":1\x1b]0;PWNED\a",
                        {},
                        "no window: cannot open the display ':1'$'\\033'']0;PWNED'$'\\a'"},
        NoUsableDisplay{"NoneSet",
                        "",
                        {"DISPLAY"},
                        "no window: no display to open it on (DISPLAY and WAYLAND_DISPLAY are "
                        "not set)"},
        NoUsableDisplay{"Offscreen",
                        ":1999",
                        {"SDL_VIDEODRIVER=offscreen"},
                        "no window: SDL's offscreen video driver shows none"},
        NoUsableDisplay{"UnknownDriver",
                        ":1999",
                        {"SDL_VIDEODRIVER=bogus"},
                        "no window: SDL has no video driver 'bogus' (SDL_VIDEODRIVER); its "
                        "drivers that show windows: x11, wayland"}),
    [](const testing::TestParamInfo<NoUsableDisplay>& param) {
        return std::string(param.param.what);
    });

// The X server ends under the window during the scroller's tune: the tone stops on a step
// to silence as at any end, one line of the intro's own says why, and the exit code is 3.
TEST_F(IntroInWindow, TheDisplayClosingEndsItWithItsOwnLineAndExitCode) {
    SoundServer server;
    ASSERT_TRUE(server.started());
    std::vector<std::string> environment = server.clientEnvironment();
    // ALSA's own configuration, which sends its default output to the server.
    environment.emplace_back("ALSA_CONFIG_PATH");
    MonitorRecording recording(server);
    IntroProcess intro(xvfb.name(), environment);
    ASSERT_TRUE(awaitWindow()) << "no window titled " << WINDOW_TITLE
                               << "; its errors: " << intro.errors();
    // Into the scroller, whose tones are low: the wave stands at its level between edges
    // hundreds of samples apart.
    std::this_thread::sleep_until(Clock::now() + std::chrono::milliseconds(firstScrollerFrameMs()) +
                                  500ms);
    xvfb.endServer();
    EXPECT_EQ(intro.exitCodeWithin(PATIENCE), 3);
    EXPECT_EQ(intro.errors(), "iron-vanguards: the display closed\n");
    std::this_thread::sleep_for(200ms);
    const std::vector<std::int16_t> recorded = recording.stop();

    // A stream cut off mid-wave goes from the wave's level to the sink's zeros from one
    // sample to the next; a band-limited step to silence rings down through small values.
    const auto loud = [](std::int16_t sample) {
        return std::abs(sample) >= static_cast<int>(HALF_LEVEL * 32768);
    };
    const auto lastLoud = std::find_if(recorded.rbegin(), recorded.rend(), loud);
    ASSERT_NE(lastLoud, recorded.rend()) << "no sound recorded";
    const auto after = lastLoud.base();
    const auto ringEnd = after + std::min<std::ptrdiff_t>(8, recorded.end() - after);
    EXPECT_TRUE(std::any_of(after, ringEnd, [](std::int16_t sample) { return sample != 0; }))
        << "the tone was cut off mid-wave";
}
