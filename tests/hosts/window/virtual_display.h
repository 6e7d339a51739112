// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "render/screen_image.h"

#include <optional>
#include <string>
#include <sys/types.h>

using WindowId = unsigned long;

// A virtual X server (Xvfb) on a display number of its own choosing, and what a test
// needs of its windows. Xlib stays inside: its macros clash with other headers.
class VirtualDisplay {
public:
    VirtualDisplay();
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    bool started() const { return display_ != nullptr; }
    // As DISPLAY names it, ":N".
    const std::string& name() const { return name_; }

    // The top-level window with that title, if it is there.
    std::optional<WindowId> findWindow(const std::string& title) const;
    // Whether the window shows the image scaled into its 4:3 viewport, every pixel looked
    // up at its centre; the scroller's row 24 is left out.
    bool windowShows(WindowId window, const RgbImage& expected) const;
    // Asks the window to close, as a window manager's close button does.
    void closeWindow(WindowId window) const;

private:
    pid_t server_ = -1;
    std::string name_;
    void* display_ = nullptr;
};
