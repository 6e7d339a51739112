// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/window/window_drivers.h"

std::string windowVideoDrivers(const char* x11Display, const char* waylandDisplay) {
    const auto set = [](const char* value) { return value != nullptr && *value != '\0'; };
    std::string drivers;
    if (set(x11Display)) {
        drivers = "x11";
    }
    if (set(waylandDisplay)) {
        drivers += drivers.empty() ? "wayland" : ",wayland";
    }
    return drivers;
}

bool showsWindows(std::string_view driver) {
    return driver == "x11" || driver == "wayland";
}
