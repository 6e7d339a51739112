// SPDX-License-Identifier: GPL-2.0-or-later
#include "virtual_display.h"

#include "hosts/window/window_layout.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// Keeps a client connection of its own to the X server and uses it to find, read, close and
// destroy windows there. The connection is stored as a void pointer and cast back here, where Xlib
// is known. A caller checks started(), gets an id from findWindow and passes it to the other
// calls. Pixels go from windowImage to windowShows, which counts a window that gives no image as
// not matching, so a caller can simply ask again. endServer closes the connection, so no window
// call may follow it.
Display* xDisplay(void* display) {
    return static_cast<Display*>(display);
}

// Xlib reports a failed request to one handler for the whole process, with no room for
// the caller's state; by default it ends the process. An image asked of a window that the
// program is mapping or resizing fails so (BadMatch), and is only not there yet.
int ignoreFailedRequest(Display* /*display*/, XErrorEvent* /*error*/) {
    return 0;
}

// The window's contents; nothing when the window cannot give them now.
XImage* windowImage(Display* display, Window window) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0 ||
        attributes.map_state != IsViewable) {
        return nullptr;
    }
    // Errors of earlier requests arrive here, while the former handler is still set, so only the
    // image request's failure is swallowed.
    XSync(display, False);
    const XErrorHandler previous = XSetErrorHandler(ignoreFailedRequest);
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    XSync(display, False);
    XSetErrorHandler(previous);
    return image;
}

} // namespace

// server_ is declared before display_, so its name is ready when the connection opens; a failed
// open leaves null, which started() reports.
VirtualDisplay::VirtualDisplay() : display_(XOpenDisplay(server_.displayName().c_str())) {}

VirtualDisplay::~VirtualDisplay() {
    // Null after endServer, so the connection is not closed twice. This body runs before server_
    // is destroyed.
    if (display_ != nullptr) {
        XCloseDisplay(xDisplay(display_));
    }
}

std::optional<WindowId> VirtualDisplay::findWindow(const std::string& title) const {
    Display* display = xDisplay(display_);
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    std::optional<WindowId> found;
    XSync(display, False);
    // Looks at direct children of the root only: a window that a window manager had put inside a
    // frame would not be found.
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) {
        return found;
    }
    for (unsigned int index = 0; index < count && !found; ++index) {
        char* name = nullptr;
        if (XFetchName(display, children[index], &name) != 0 && name != nullptr) {
            if (title == name) {
                found = children[index];
            }
            XFree(name);
        }
    }
    XFree(children);
    return found;
}

bool VirtualDisplay::windowShows(WindowId window, const RgbImage& expected) const {
    Display* display = xDisplay(display_);
    XImage* image = windowImage(display, window);
    if (image == nullptr) {
        return false;
    }
    const PixelRect viewport = fitFourByThree(image->width, image->height);
    bool same = true;
    for (int yPx = 0; yPx < SCREEN_HEIGHT_PX && same; ++yPx) {
        // Rows count from 1, so row 24 is the one with index 23.
        if (yPx / CELL_HEIGHT_PX + 1 == 24) {
            continue;
        }
        // Maps the centre of a picture pixel into the viewport, in whole numbers. With a viewport
        // twice the picture's height, row 0 reads window row 1 and row 5 reads row 11, counted
        // from the viewport's top.
        const int windowY =
            viewport.yPx + (2 * yPx + 1) * viewport.heightPx / (2 * SCREEN_HEIGHT_PX);
        for (int xPx = 0; xPx < SCREEN_WIDTH_PX && same; ++xPx) {
            const int windowX =
                viewport.xPx + (2 * xPx + 1) * viewport.widthPx / (2 * SCREEN_WIDTH_PX);
            const unsigned long pixel = XGetPixel(image, windowX, windowY);
            const RgbColor color = expected.at(xPx, yPx);
            // A mismatch ends both loops through their conditions rather than by a return, so the
            // image is still destroyed below.
            same = ((pixel >> 16) & 0xFF) == color.red && ((pixel >> 8) & 0xFF) == color.green &&
                   (pixel & 0xFF) == color.blue;
        }
    }
    XDestroyImage(image);
    return same;
}

std::vector<std::uint32_t> VirtualDisplay::windowIcon(WindowId window) const {
    Display* display = xDisplay(display_);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    std::vector<std::uint32_t> values;
    // A length in 32-bit values past any icon's.
    constexpr long WHOLE = 1L << 24;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), 0, WHOLE,
                           False, XA_CARDINAL, &type, &format, &count, &left, &data) == Success &&
        type == XA_CARDINAL && format == 32) {
        // Xlib hands 32-bit values over as longs.
        const auto* longs = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long index = 0; index < count; ++index) {
            values.push_back(static_cast<std::uint32_t>(longs[index]));
        }
    }
    if (data != nullptr) {
        XFree(data);
    }
    return values;
}

bool VirtualDisplay::windowCoversTheScreen(WindowId window) const {
    Display* display = xDisplay(display_);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    return attributes.x == 0 && attributes.y == 0 &&
           attributes.width == DisplayWidth(display, DefaultScreen(display)) &&
           attributes.height == DisplayHeight(display, DefaultScreen(display));
}

void VirtualDisplay::closeWindow(WindowId window) const {
    Display* display = xDisplay(display_);
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = window;
    close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    // With no event mask the event goes to the client that created the window. The flush only
    // sends it, so the window may still be there on return.
    XSendEvent(display, window, False, NoEventMask, &close);
    XFlush(display);
}

void VirtualDisplay::destroyWindow(WindowId window) const {
    XDestroyWindow(xDisplay(display_), window);
    XSync(xDisplay(display_), False);
}

void VirtualDisplay::endServer() {
    // Closed before the server stops, because Xlib ends the process when it finds its connection
    // lost.
    if (display_ != nullptr) {
        XCloseDisplay(xDisplay(display_));
        display_ = nullptr;
    }
    static_cast<void>(server_.stop());
}
