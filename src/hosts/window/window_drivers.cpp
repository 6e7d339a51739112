// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/window/window_drivers.h"

#include <algorithm>
#include <cctype>

// Works on SDL driver names as plain strings, keeping no state and calling nothing in SDL, so the
// caller passes in the environment's values and the list of known drivers.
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

bool namesAKnownDriver(std::string_view chosen, const std::vector<std::string>& known) {
    const auto sameName = [](std::string_view a, std::string_view b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            // The casts matter: std::tolower is undefined for a negative char other than EOF.
            return std::tolower(static_cast<unsigned char>(x)) ==
                   std::tolower(static_cast<unsigned char>(y));
        });
    };
    // With <=, the text after a last comma is tried too: "x11," gives "x11", then an empty name at
    // 4, and from = 5 ends the loop.
    for (std::size_t from = 0; from <= chosen.size();) {
        const std::size_t comma = std::min(chosen.find(',', from), chosen.size());
        const std::string_view name = chosen.substr(from, comma - from);
        if (std::any_of(known.begin(), known.end(),
                        [&](const std::string& driver) { return sameName(name, driver); })) {
            return true;
        }
        from = comma + 1;
    }
    return false;
}
