// SPDX-License-Identifier: GPL-2.0-or-later
#include "serve/serve_places.h"

#include <cstdlib>
#include <string_view>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Picks default folders from the environment, the user and the program's own location. Each
// function tries its choices in order and returns nothing when none fits; neither makes a folder.
constexpr std::string_view STATE_FOLDER_NAME = "iron-vanguards";

std::optional<fs::path> absoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    // Unset, empty and relative values all count as no value, so the caller goes on to its next
    // choice.
    if (value == nullptr || *value == '\0' || !fs::path(value).is_absolute()) {
        return std::nullopt;
    }
    return fs::path(value);
}

} // namespace

std::optional<fs::path> defaultStateFolder() {
    if (auto systemd = absoluteVariable("STATE_DIRECTORY")) {
        return systemd; // it may list several, separated by ':'; the unit names one
    }
    // Asked before XDG_STATE_HOME and HOME, so root gets /var/lib even where those are set.
    if (geteuid() == 0) {
        return fs::path("/var/lib") / STATE_FOLDER_NAME;
    }
    if (const auto xdg = absoluteVariable("XDG_STATE_HOME")) {
        return *xdg / STATE_FOLDER_NAME;
    }
    if (const auto home = absoluteVariable("HOME")) {
        return *home / ".local/state" / STATE_FOLDER_NAME;
    }
    return std::nullopt;
}

std::optional<fs::path> defaultSiteFolder() {
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error || !program.is_absolute()) {
        return std::nullopt;
    }
    const fs::path folder = program.parent_path();
    // The build's program folder and its site, as CMake knows them.
    if (folder == fs::path(SERVE_BUILD_PROGRAM_FOLDER)) {
        const fs::path built(SERVE_BUILD_SITE);
        // A build tree without its site gives nothing; the installed place is not tried.
        return fs::is_directory(built, error) ? std::optional(built) : std::nullopt;
    }
    // Normalising is done on the text alone: /usr/bin joined with ../share/site would become
    // /usr/share/site.
    const fs::path installed = (folder / SERVE_SITE_FROM_PROGRAM).lexically_normal();
    return fs::is_directory(installed, error) ? std::optional(installed) : std::nullopt;
}
