// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "measure/xvfb_server.h"
#include "render/screen_image.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using WindowId = unsigned long;

// A virtual X server of the test's own, and what a test needs of its windows. Xlib stays
// inside: its macros clash with other headers.
class VirtualDisplay {
public:
    VirtualDisplay();
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    bool started() const { return display_ != nullptr; }
    // As DISPLAY names it, ":N".
    const std::string& name() const { return server_.displayName(); }

    // The top-level window with that title, if it is there.
    std::optional<WindowId> findWindow(const std::string& title) const;
    // Whether the window shows the image scaled into its 4:3 viewport, every pixel looked
    // up at its centre; the scroller's row 24 is left out.
    bool windowShows(WindowId window, const RgbImage& expected) const;
    // The values of the window's _NET_WM_ICON, empty when it has none.
    std::vector<std::uint32_t> windowIcon(WindowId window) const;
    // Whether the window stands over the whole screen, at its size.
    bool windowCoversTheScreen(WindowId window) const;
    // Asks the window to close, as a window manager's close button does.
    void closeWindow(WindowId window) const;
    // Destroys the window from another client, as `xdotool windowclose` does.
    void destroyWindow(WindowId window) const;
    // Ends the X server under its clients, as when it crashes or the session ends.
    void endServer();

private:
    XvfbServer server_{"1600x1200x24"};
    void* display_ = nullptr;
};
