// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/window/window_host.h"

#include "console/program_exit.h"
#include "hosts/common/monotonic_clock.h"
#include "hosts/common/quiet_stderr.h"
#include "hosts/common/thread_signals.h"
#include "hosts/window/window_drivers.h"
#include "hosts/window/window_layout.h"
#include "hosts/window/x11_connection.h"
#include "opening/presents_box_and_title_wave.h"
#include "render/screen_image.h"

#include <SDL_opengl.h>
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
        return std::string("the display ") + x11Display;
    }
    if (waylandDisplay != nullptr && *waylandDisplay != '\0') {
        return std::string("the Wayland display ") + waylandDisplay;
    }
    return "a display";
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
    {
        const QuietStderr quiet;
        if (SDL_VideoInit(drivers.empty() ? nullptr : drivers.c_str()) != 0) {
            throw NoWindow("no window: cannot open " + displayNamed(x11Display, waylandDisplay));
        }
    }
    const std::string driver = SDL_GetCurrentVideoDriver();
    if (!showsWindows(driver)) {
        SDL_VideoQuit();
        throw NoWindow("no window: SDL's " + driver + " video driver shows none");
    }
}

// Mesa's software rasterisers stand in for OpenGL where there is no graphics card, and on
// an X server without one such as Xvfb. Through them every present draws the whole window
// on the processor, in a pool of rasteriser threads: several times what SDL's own
// software renderer takes for the same picture.
bool isSoftwareOpenGl(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 ||
        std::string_view(info.name).substr(0, 6) != "opengl") {
        return false;
    }
    using GetString = const GLubyte* (*)(GLenum);
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const GLubyte* name = getString != nullptr ? getString(GL_RENDERER) : nullptr;
    if (name == nullptr) {
        return false;
    }
    const std::string_view rendererName = reinterpret_cast<const char*>(name);
    return rendererName.find("llvmpipe") != std::string_view::npos ||
           rendererName.find("softpipe") != std::string_view::npos;
}

// SDL's first choice, unless that is OpenGL drawn in software; a renderer chosen with
// SDL_RENDER_DRIVER stays as it is.
SDL_Renderer* createRenderer(SDL_Window* window) {
    // Without vsync: presenting must never hold up the program's schedule.
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
    const char* chosenDriver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    if (renderer == nullptr || (chosenDriver != nullptr && *chosenDriver != '\0') ||
        !isSoftwareOpenGl(renderer)) {
        return renderer;
    }
    SDL_DestroyRenderer(renderer);
    // The window's pixels go to the display as they are, not through OpenGL once more.
    // Ignored: without the hint SDL still draws, only through OpenGL.
    static_cast<void>(SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0"));
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    return renderer != nullptr ? renderer : SDL_CreateRenderer(window, -1, 0);
}

// How long a wait for an event goes before it looks whether the display is still there.
constexpr int LOSS_CHECK_MS = 100;

} // namespace

WindowHost::WindowHost(SpeakerOutput& speaker, const WindowSettings& settings)
    : RealTimeHost(speaker) {
    const SignalsBlockedForNewThreads blocked;
    openVideo();
    SDL_DisplayMode display{};
    WindowSize size{1280, 960};
    if (SDL_GetDesktopDisplayMode(0, &display) == 0) {
        size = initialWindowSize(display.w, display.h);
    }
    window_ = SDL_CreateWindow(std::string(GAME_TITLE).c_str(), SDL_WINDOWPOS_CENTERED,
                               SDL_WINDOWPOS_CENTERED, size.widthPx, size.heightPx,
                               SDL_WINDOW_RESIZABLE |
                                   (settings.fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
    if (window_ == nullptr) {
        SDL_VideoQuit();
        failWith("cannot open a window");
    }
    renderer_ = createRenderer(window_);
    // Ignored: without the hint the picture is scaled smoothly, not with sharp pixels.
    static_cast<void>(SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest"));
    if (renderer_ != nullptr) {
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                                     SCREEN_WIDTH_PX, SCREEN_HEIGHT_PX);
    }
    if (texture_ == nullptr) {
        const std::string reason = std::string("no window: cannot draw in it: ") + SDL_GetError();
        if (renderer_ != nullptr) {
            SDL_DestroyRenderer(renderer_);
        }
        SDL_DestroyWindow(window_);
        SDL_VideoQuit();
        throw NoWindow(reason);
    }
    noteX11ConnectionLoss(window_);
    SDL_StartTextInput();
    startSchedule();
}

WindowHost::~WindowHost() {
    // Nothing to take down on a display that has gone: every call would fail.
    if (x11ConnectionLost()) {
        return;
    }
    SDL_StopTextInput();
    SDL_DestroyTexture(texture_);
    SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
    SDL_VideoQuit();
}

void WindowHost::draw(const ScreenState& screen) {
    const RgbImage image = renderScreen(screen);
    // Ignored here and in present(): a picture SDL fails to take or draw leaves the window
    // showing the one before, until the next change or exposure draws it again.
    static_cast<void>(SDL_UpdateTexture(texture_, nullptr, image.rgb.data(), image.widthPx * 3));
    present();
}

void WindowHost::present() {
    int widthPx = 0;
    int heightPx = 0;
    static_cast<void>(SDL_GetRendererOutputSize(renderer_, &widthPx, &heightPx));
    const Viewport viewport = fitFourByThree(widthPx, heightPx);
    const SDL_Rect target{viewport.xPx, viewport.yPx, viewport.widthPx, viewport.heightPx};
    // Black bars where the window is not 4:3; a picture that covers it all needs none.
    if (viewport.widthPx != widthPx || viewport.heightPx != heightPx) {
        static_cast<void>(SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255));
        static_cast<void>(SDL_RenderClear(renderer_));
    }
    static_cast<void>(SDL_RenderCopy(renderer_, texture_, nullptr, &target));
    SDL_RenderPresent(renderer_);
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
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            event.window.event == SDL_WINDOWEVENT_EXPOSED) {
            present();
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
