// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/window/window_host.h"

#include "command_line/shell_quoted.h"
#include "console/program_exit.h"
#include "hosts/common/monotonic_clock.h"
#include "hosts/common/quiet_stderr.h"
#include "hosts/common/thread_signals.h"
#include "hosts/window/window_drivers.h"
#include "hosts/window/window_icon.h"
#include "hosts/window/window_layout.h"
#include "hosts/window/x11_connection.h"
#include "render/screen_image.h"
#include "title/game_title.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string_view>

namespace {

[[noreturn]] void failWith(const char* what) {
    throw NoWindow(std::string("no window: ") + what + ": " + SDL_GetError());
}

std::string displayNamed(const char* x11Display, const char* waylandDisplay) {
    if (x11Display != nullptr && *x11Display != '\0') {
        return "the display " + shellQuoted(x11Display);
    }
    if (waylandDisplay != nullptr && *waylandDisplay != '\0') {
        return "the Wayland display " + shellQuoted(waylandDisplay);
    }
    return "a display";
}

// Why SDL's video did not start, after SDL_VIDEODRIVER chose the drivers to try (or not):
// SDL says only that none was available, whether it has no driver of the name or the one
// it has found no display.
std::string videoFailure(const char* chosen, const char* x11Display, const char* waylandDisplay) {
    const int count = SDL_GetNumVideoDrivers();
    std::vector<std::string> known;
    known.reserve(static_cast<std::size_t>(std::max(0, count)));
    for (int index = 0; index < count; ++index) {
        known.emplace_back(SDL_GetVideoDriver(index));
    }
    if (chosen == nullptr || *chosen == '\0' || namesAKnownDriver(chosen, known)) {
        return "no window: cannot open " + displayNamed(x11Display, waylandDisplay);
    }
    std::string showing;
    for (const std::string& driver : known) {
        if (showsWindows(driver)) {
            showing += (showing.empty() ? "" : ", ") + driver;
        }
    }
    return "no window: SDL has no video driver " + shellQuoted(chosen) +
           " (SDL_VIDEODRIVER); its drivers that show windows: " + showing;
}

// SDL's video on a driver that shows windows, the one SDL_VIDEODRIVER names or else the
// one for the display the environment names; throws NoWindow, saying why, without one.
// The drivers are named to SDL_VideoInit and not set as SDL's hint: SDL's audio thread
// reads the hints as this thread would change them.
void openVideo() {
    const char* x11Display = std::getenv("DISPLAY");
    const char* waylandDisplay = std::getenv("WAYLAND_DISPLAY");
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    std::string drivers;
    if (chosen == nullptr || *chosen == '\0') {
        drivers = windowVideoDrivers(x11Display, waylandDisplay);
        if (drivers.empty()) {
            throw NoWindow("no window: no display to open it on (DISPLAY and WAYLAND_DISPLAY "
                           "are not set)");
        }
    }
    catchX11WindowErrors();
    {
        const QuietStderr quiet;
        if (SDL_VideoInit(drivers.empty() ? nullptr : drivers.c_str()) != 0) {
            throw NoWindow(videoFailure(chosen, x11Display, waylandDisplay));
        }
    }
    const std::string driver = SDL_GetCurrentVideoDriver();
    if (!showsWindows(driver)) {
        SDL_VideoQuit();
        throw NoWindow("no window: SDL's " + driver + " video driver shows none");
    }
}

// The window at its first size, not yet shown, with SDL told to draw into its own pixels;
// throws NoWindow, with SDL's video shut, when it cannot be had.
SDL_Window* openHiddenWindow() {
    SDL_DisplayMode display{};
    WindowSize size{1280, 960};
    if (SDL_GetDesktopDisplayMode(0, &display) == 0) {
        size = initialWindowSize(display.w, display.h);
    }
    SDL_Window* window = SDL_CreateWindow(std::string(GAME_TITLE).c_str(), SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, size.widthPx, size.heightPx,
                                          SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (window == nullptr) {
        SDL_VideoQuit();
        failWith("cannot open a window");
    }
    // The picture goes into the window's own pixels, which SDL hands to the display a
    // rectangle at a time (shared memory on X11): only the cells that changed are drawn,
    // scaled and sent. Through OpenGL every change would draw the whole window again, on
    // the processor where Mesa stands in for a graphics card, and loading it to find out
    // costs more memory than all the rest. SDL_FRAMEBUFFER_ACCELERATION set in the
    // environment overrides the choice.
    // Ignored: without the hint the window's pixels go through SDL's renderer, drawn all the
    // same.
    static_cast<void>(SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0"));
    return window;
}

// How long a wait for an event goes before it looks whether the display is still there.
constexpr int LOSS_CHECK_MS = 100;

} // namespace

WindowHost::WindowHost(SpeakerOutput& speaker, const WindowSettings& settings)
    : RealTimeHost(speaker) {
    const SignalsBlockedForNewThreads blocked;
    openVideo();
    window_ = openHiddenWindow();
    noteX11ConnectionLoss(window_);
    setX11WindowIcon(window_, WINDOW_ICON);
    // Full screen is asked for as Alt+Enter asks for it, before the window shows: without a
    // window manager, no one would grant SDL's request, and the window would keep its size
    // while the picture was laid out for the display's.
    if (settings.fullScreen) {
        toggleFullScreen();
    }
    SDL_ShowWindow(window_);
    if (!takeWindowPixels()) {
        const std::string reason = std::string("no window: cannot draw in it: ") + SDL_GetError();
        SDL_DestroyWindow(window_);
        SDL_VideoQuit();
        throw NoWindow(reason);
    }
    SDL_StartTextInput();
    startSchedule();
}

WindowHost::~WindowHost() {
    // Nothing to take down on a display that has gone: every call would fail. Nor of a
    // window destroyed under SDL, which would wait for ever to see it unmapped.
    if (x11ConnectionLost() || x11WindowDestroyed()) {
        return;
    }
    SDL_StopTextInput();
    SDL_DestroyWindow(window_);
    SDL_VideoQuit();
}

void WindowHost::draw(const ScreenState& screen) {
    const std::vector<PixelRect> changed = picture_.draw(screen);
    std::vector<SDL_Rect> rectangles;
    rectangles.reserve(changed.size());
    for (const PixelRect& rectangle : changed) {
        rectangles.push_back({rectangle.xPx, rectangle.yPx, rectangle.widthPx, rectangle.heightPx});
    }
    // Ignored here and below: pixels SDL fails to hand over leave the window showing the
    // ones before, until the next change or exposure sends them again.
    if (!rectangles.empty()) {
        static_cast<void>(SDL_UpdateWindowSurfaceRects(window_, rectangles.data(),
                                                       static_cast<int>(rectangles.size())));
    }
    checkDisplay();
}

bool WindowHost::takeWindowPixels() {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) {
        return false;
    }
    if (surface->format->BytesPerPixel != sizeof(std::uint32_t)) {
        SDL_SetError("the display's pixels are not 32 bits");
        return false;
    }
    WindowPixels target;
    target.pixels = static_cast<std::uint32_t*>(surface->pixels);
    target.widthPx = surface->w;
    target.heightPx = surface->h;
    target.pitchPx = surface->pitch / static_cast<int>(sizeof(std::uint32_t));
    for (std::size_t color = 0; color < VGA_PALETTE.size(); ++color) {
        const RgbColor rgb = VGA_PALETTE[color];
        target.palette[color] = SDL_MapRGB(surface->format, rgb.red, rgb.green, rgb.blue);
    }
    target.black = SDL_MapRGB(surface->format, 0, 0, 0);
    picture_.drawOn(target);
    return true;
}

void WindowHost::present() {
    if (takeWindowPixels()) {
        static_cast<void>(SDL_UpdateWindowSurface(window_));
    }
    checkDisplay();
}

void WindowHost::awaitEvents(std::optional<std::int64_t> untilNs) {
    if (!untilNs) {
        pumpEvents(-1);
        return;
    }
    // SDL waits for events in whole milliseconds; the last fraction is slept exactly.
    const std::int64_t leftNs = *untilNs - monotonicNs();
    if (leftNs >= NS_PER_MS) {
        pumpEvents(static_cast<int>(leftNs / NS_PER_MS));
    } else if (leftNs > 0) {
        const timespec deadline = timespecOfNs(*untilNs);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) != 0) {
        }
    } else {
        pumpEvents(0);
    }
}

void WindowHost::pumpEvents(int timeoutMs) {
    SDL_Event event;
    // A wait for as long as it takes goes in steps, so that a display gone meanwhile,
    // which sends no event, is noticed.
    bool arrived = false;
    do {
        arrived = SDL_WaitEventTimeout(&event, timeoutMs < 0 ? LOSS_CHECK_MS : timeoutMs) != 0;
        checkDisplay();
    } while (!arrived && timeoutMs < 0);
    if (!arrived) {
        return;
    }
    handle(event);
    while (SDL_PollEvent(&event) != 0) {
        handle(event);
    }
    checkDisplay();
}

void WindowHost::checkDisplay() const {
    if (x11ConnectionLost()) {
        throw DisplayClosed();
    }
    // Destroyed from outside, the window has closed as surely as when asked to.
    if (x11WindowDestroyed()) {
        throw ProgramExit{EXIT_CTRL_BREAK};
    }
}

void WindowHost::handle(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        // Closing the window is the window's Ctrl-Break.
        throw ProgramExit{EXIT_CTRL_BREAK};
    case SDL_KEYDOWN: {
        const SDL_Keysym& key = event.key.keysym;
        if ((key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER) && (key.mod & KMOD_ALT) != 0) {
            if (event.key.repeat == 0) {
                toggleFullScreen();
            }
            return;
        }
        if (const auto consoleKey = consoleKeyForKeyDown(key.sym, key.mod)) {
            keyArrived(*consoleKey);
        }
        return;
    }
    case SDL_TEXTINPUT:
        for (const ConsoleKey& consoleKey : consoleKeysForText(event.text.text)) {
            keyArrived(consoleKey);
        }
        return;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            present();
        } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED) {
            static_cast<void>(SDL_UpdateWindowSurface(window_));
        }
        return;
    default:
        return;
    }
}

void WindowHost::toggleFullScreen() {
    if (windowedBounds_ || !windowManagerRuns(window_)) {
        toggleCoveringTheDisplay();
        return;
    }
    const bool fullScreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    // Ignored: a window that cannot switch stays as it is, which the user sees.
    static_cast<void>(
        SDL_SetWindowFullscreen(window_, fullScreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP));
    present();
}

// No one would grant SDL's request for full screen, and SDL would take the window for the
// display's size while it kept its own: the picture would be laid out for a size it does
// not have. Without a window manager the window can be moved and sized as it asks.
void WindowHost::toggleCoveringTheDisplay() {
    if (windowedBounds_) {
        SDL_SetWindowSize(window_, windowedBounds_->w, windowedBounds_->h);
        SDL_SetWindowPosition(window_, windowedBounds_->x, windowedBounds_->y);
        windowedBounds_.reset();
    } else {
        SDL_Rect display{};
        if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &display) != 0) {
            return;
        }
        SDL_Rect windowed{};
        SDL_GetWindowPosition(window_, &windowed.x, &windowed.y);
        SDL_GetWindowSize(window_, &windowed.w, &windowed.h);
        windowedBounds_ = windowed;
        SDL_SetWindowPosition(window_, display.x, display.y);
        SDL_SetWindowSize(window_, display.w, display.h);
    }
    present();
}
