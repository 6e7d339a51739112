// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

enum class FrontEnd { Window, Terminal };

// The environment variable that makes the choice: "window" or "terminal".
inline constexpr const char* FRONT_END_VARIABLE = "INTRO_FRONTEND";

struct FrontEndChoice {
    std::optional<FrontEnd> forced;   // otherwise the window where a display is at hand
    std::optional<std::string> error; // the variable holds something else
};

FrontEndChoice frontEndChoice(const char* variable);

// Whether the environment names a graphical display for a window to open on.
bool displayAtHand(const char* x11Display, const char* waylandDisplay);
