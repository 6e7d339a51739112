// SPDX-License-Identifier: GPL-2.0-or-later
// A module planted where a user can write, under the name of one of the program's own: it
// says so on standard error the moment it is loaded.
#include <unistd.h>

namespace {

[[gnu::constructor]] void sayLoaded() {
    constexpr char line[] = "planted module loaded\n";
    // Ignored: the test finds the line or does not.
    static_cast<void>(write(STDERR_FILENO, line, sizeof line - 1));
}

} // namespace
