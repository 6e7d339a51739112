// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/terminal/terminal_device.h"

#include "command_line/shell_quoted.h"
#include "hosts/terminal/terminal_colors.h"
#include "hosts/terminal/terminal_shifts.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// The VGA's picture needs colours and a cursor that moves; a terminal type the database
// does not know is taken to have them, as terminals today do.
void checkTerminalType(const char* term) {
    if (term == nullptr || *term == '\0') {
        throw NoTerminal("no terminal to draw on (TERM is not set)");
    }
    const std::string type = term;
    if (type == "dumb") {
        throw NoTerminal("no terminal to draw on (TERM=dumb)");
    }
    if (const std::optional<int> colors = terminfoColors(term); colors && *colors < 8) {
        throw NoTerminal("no terminal to draw on (TERM=" + shellQuoted(type) + " has no colours)");
    }
}

TerminalCharset localeCharset() {
    std::string unusable;
    std::optional<TerminalCharset> charset = TerminalCharset::ofLocale(
        std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"), unusable);
    if (!charset) {
        throw NoTerminal("needs a UTF-8 terminal (the locale's " + shellQuoted(unusable) +
                         " lacks the block graphics)");
    }
    return *charset;
}

} // namespace

TerminalDevice::TerminalDevice() : charset_(localeCharset()) {
    checkTerminalType(std::getenv("TERM"));
    shiftCellsMax_ = terminfoShiftCells(std::getenv("TERM"));
    descriptor_ = open("/dev/tty", O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor_ < 0 || isatty(descriptor_) == 0) {
        if (descriptor_ >= 0) {
            static_cast<void>(close(descriptor_)); // ignored: nothing was written
        }
        throw NoTerminal("no terminal to draw on");
    }
}

TerminalDevice::~TerminalDevice() {
    // Ignored: every write has been waited for, so a failing close loses nothing.
    static_cast<void>(close(descriptor_));
}

TerminalSize TerminalDevice::size() const {
    winsize window{};
    if (ioctl(descriptor_, TIOCGWINSZ, &window) != 0) {
        return {};
    }
    return {window.ws_col, window.ws_row};
}

bool TerminalDevice::writeAll(std::string_view bytes) const {
    return writeWhole(descriptor_, bytes.data(), bytes.size());
}

bool TerminalDevice::readAvailable(std::vector<std::uint8_t>& into) const {
    std::array<std::uint8_t, 256> buffer{};
    for (;;) {
        const ssize_t count = read(descriptor_, buffer.data(), buffer.size());
        if (count > 0) {
            into.insert(into.end(), buffer.begin(), buffer.begin() + count);
            continue;
        }
        if (count < 0 && errno == EINTR) {
            continue;
        }
        // Nothing more for now; a terminal that has hung up reads as the end of the file.
        return count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

bool writeWhole(int descriptor, const char* data, std::size_t length) noexcept {
    while (length > 0) {
        const ssize_t count = write(descriptor, data, length);
        if (count > 0) {
            data += count;
            length -= static_cast<std::size_t>(count);
        } else if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd writable{descriptor, POLLOUT, 0};
            poll(&writable, 1, -1);
        } else if (count == 0 || errno != EINTR) {
            return false;
        }
    }
    return true;
}
