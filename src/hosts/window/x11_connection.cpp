// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/window/x11_connection.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <atomic>
#include <optional>
#include <vector>

namespace {

// Xlib's handlers take no data of the caller's: what they note is the process's.
std::atomic<bool> connectionLost{false};
std::atomic<Window> watchedWindow{None};
std::atomic<bool> windowDestroyed{false};
std::atomic<XErrorHandler> passErrorOn{nullptr};

// The X server names the window in every error on a call that used it once it is gone,
// and in no error while it is there.
int noteError(Display* display, XErrorEvent* error) {
    const bool aboutTheWindow = error->error_code == BadWindow || error->error_code == BadDrawable;
    if (aboutTheWindow && error->resourceid == watchedWindow && watchedWindow != None) {
        windowDestroyed = true;
        return 0;
    }
    return passErrorOn.load()(display, error);
}

int noteLoss(Display* /*display*/) {
    connectionLost = true;
    return 0;
}

// Returning from here, instead of exiting, leaves the connection marked dead: Xlib's
// calls on it return at once from then on.
void carryOn(Display* /*display*/, void* /*data*/) {}

std::optional<SDL_SysWMinfo> x11Info(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return std::nullopt;
    }
    return info;
}

} // namespace

void catchX11WindowErrors() {
    const XErrorHandler before = XSetErrorHandler(noteError);
    // A second window in the same process finds this one's handler there.
    if (before != noteError) {
        passErrorOn = before;
    }
}

void noteX11ConnectionLoss(SDL_Window* window) {
    if (const auto info = x11Info(window)) {
        static_cast<void>(XSetIOErrorHandler(noteLoss));
        XSetIOErrorExitHandler(info->info.x11.display, carryOn, nullptr);
        windowDestroyed = false;
        watchedWindow = info->info.x11.window;
    }
}

bool x11WindowDestroyed() {
    return windowDestroyed;
}

bool x11ConnectionLost() {
    return connectionLost;
}

void setX11WindowIcon(SDL_Window* window, std::span<const std::uint32_t> icon) {
    const auto info = x11Info(window);
    if (!info) {
        return;
    }
    Display* display = info->info.x11.display;
    // Xlib takes a property's 32-bit values as longs.
    const std::vector<long> values(icon.begin(), icon.end());
    // Ignored: Xlib's call returns nothing to look at; the X server's errors go to the
    // handler, and a window without its icon shows the window manager's.
    static_cast<void>(XChangeProperty(
        display, info->info.x11.window, XInternAtom(display, "_NET_WM_ICON", False), XA_CARDINAL,
        32, PropModeReplace, reinterpret_cast<const unsigned char*>(values.data()),
        static_cast<int>(values.size())));
}

bool windowManagerRuns(SDL_Window* window) {
    const auto info = x11Info(window);
    if (!info) {
        return true;
    }
    Display* display = info->info.x11.display;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) {
        return false;
    }
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* value = nullptr;
    const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                          XA_WINDOW, &type, &format, &count, &left, &value);
    const bool runs = status == Success && type == XA_WINDOW && count == 1;
    if (value != nullptr) {
        static_cast<void>(XFree(value));
    }
    return runs;
}
