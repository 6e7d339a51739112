// SPDX-License-Identifier: GPL-2.0-or-later
#include "cast/cast_recording.h"

#include "console/vga_palette.h"
#include "hosts/terminal/terminal_modes.h"

#include <array>
#include <cstdio>

namespace {

// Builds a terminal recording as text, one line a call, and leaves the writing to the caller: the
// header, then the screens in time order, then the end. The header and the end need no recording
// object. The screens share one frame writer, whose output depends on what it drew before, so none
// may be skipped or reordered.
constexpr TerminalSize CAST_SIZE{SCREEN_COLUMNS, SCREEN_ROWS};

// "#", six hex digits and the closing NUL fill the eight bytes exactly.
std::string hexColor(const RgbColor& color) {
    std::array<char, 8> text{};
    std::snprintf(text.data(), text.size(), "#%02x%02x%02x", color.red, color.green, color.blue);
    return text.data();
}

// The VGA colour that stands at ANSI index `ansi`: the eight base colours' orders differ,
// the bright eight follow them in both.
const RgbColor& vgaColorAtAnsi(std::size_t ansi) {
    for (std::size_t vga = 0; vga < VGA_TO_ANSI.size(); ++vga) {
        // The table runs from VGA to ANSI, so it is searched for the entry wanted: ansi 12 looks
        // for 12 % 8 = 4, and 8 is added to the index found to reach the bright half.
        if (static_cast<std::size_t>(VGA_TO_ANSI[vga]) == ansi % 8) {
            return VGA_PALETTE[vga + (ansi / 8) * 8];
        }
    }
    return VGA_PALETTE[0];
}

// JSON's string form: quotes, backslashes and control characters escaped, the UTF-8
// bytes as they are.
std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        // Where char is signed, a UTF-8 byte would be negative and pass for a control below 0x20.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            std::array<char, 8> escaped{};
            std::snprintf(escaped.data(), escaped.size(), "\\u%04x", byte);
            out += escaped.data();
        } else {
            out += c;
        }
    }
    return out + '"';
}

std::string event(std::int64_t atMs, const std::string& output) {
    std::array<char, 32> time{};
    // The padding keeps the fraction right: 2005 ms is 2.005, not 2.5.
    std::snprintf(time.data(), time.size(), "%lld.%03lld", static_cast<long long>(atMs / 1000),
                  static_cast<long long>(atMs % 1000));
    return std::string("[") + time.data() + ", \"o\", " + jsonString(output) + "]\n";
}

} // namespace

std::string CastRecording::header() {
    std::string palette;
    for (std::size_t ansi = 0; ansi < VGA_PALETTE.size(); ++ansi) {
        palette += (ansi > 0 ? ":" : "") + hexColor(vgaColorAtAnsi(ansi));
    }
    return R"({"version": 2, "width": )" + std::to_string(CAST_SIZE.columns) + R"(, "height": )" +
           std::to_string(CAST_SIZE.rows) +
           R"(, "env": {"TERM": "xterm-256color"}, "theme": {"fg": ")" + hexColor(VGA_PALETTE[7]) +
           R"(", "bg": ")" + hexColor(VGA_PALETTE[0]) + R"(", "palette": ")" + palette + "\"}}\n";
}

std::string CastRecording::screenFrom(std::int64_t fromMs, const ScreenState& screen) {
    const std::string output = writer_.update(screen, CAST_SIZE);
    if (output.empty()) {
        return {};
    }
    return event(fromMs, output);
}

std::string CastRecording::end(std::int64_t endMs) {
    return event(endMs, std::string(DRAWING_RESET_SEQUENCE));
}
