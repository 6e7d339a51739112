// SPDX-License-Identifier: GPL-2.0-or-later
#include "front_end.h"

#include "command_line/shell_quoted.h"

// Reads the choice of front end out of environment values the caller has fetched: an unset or
// empty one forces nothing, and an unknown word gives an error text instead of a choice.
FrontEndChoice frontEndChoice(const char* variable) {
    if (variable == nullptr || *variable == '\0') {
        return {};
    }
    const std::string_view value = variable;
    if (value == "window") {
        return {FrontEnd::Window, std::nullopt};
    }
    if (value == "terminal") {
        return {FrontEnd::Terminal, std::nullopt};
    }
    return {std::nullopt, std::string(FRONT_END_VARIABLE) + " must be window or terminal, not " +
                              shellQuoted(value)};
}

// An empty value counts as unset, and either display is enough. Nothing is connected to here.
bool displayAtHand(const char* x11Display, const char* waylandDisplay) {
    const auto set = [](const char* value) { return value != nullptr && *value != '\0'; };
    return set(x11Display) || set(waylandDisplay);
}
