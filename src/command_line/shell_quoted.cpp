// SPDX-License-Identifier: GPL-2.0-or-later
#include "command_line/shell_quoted.h"

#include <algorithm>
#include <array>

namespace {

bool printable(unsigned char byte) {
    return byte >= 0x20 && byte < 0x7F;
}

struct NamedEscape {
    unsigned char byte;
    char name;
};

// The controls a shell's $'...' has letters for; any other byte goes as three octal digits.
constexpr std::array<NamedEscape, 7> NAMED_ESCAPES{{
    {'\a', 'a'},
    {'\b', 'b'},
    {'\f', 'f'},
    {'\n', 'n'},
    {'\r', 'r'},
    {'\t', 't'},
    {'\v', 'v'},
}};

void appendEscape(std::string& out, unsigned char byte) {
    out += '\\';
    const auto* named =
        std::find_if(NAMED_ESCAPES.begin(), NAMED_ESCAPES.end(),
                     [byte](const NamedEscape& escape) { return escape.byte == byte; });
    if (named != NAMED_ESCAPES.end()) {
        out += named->name;
        return;
    }
    if (byte == '\'') {
        out += '\'';
        return;
    }
    out += static_cast<char>('0' + (byte >> 6));
    out += static_cast<char>('0' + ((byte >> 3) & 7));
    out += static_cast<char>('0' + (byte & 7));
}

// Whether the text reads the same in double quotes, and needs them for a single quote.
bool fitsDoubleQuotes(std::string_view text) {
    constexpr std::string_view SPECIAL_IN_DOUBLE_QUOTES = "\"$`\\!";
    return text.find('\'') != std::string_view::npos &&
           std::all_of(text.begin(), text.end(), [SPECIAL_IN_DOUBLE_QUOTES](char c) {
               return printable(static_cast<unsigned char>(c)) &&
                      SPECIAL_IN_DOUBLE_QUOTES.find(c) == std::string_view::npos;
           });
}

} // namespace

std::string shellQuoted(std::string_view text) {
    if (fitsDoubleQuotes(text)) {
        return "\"" + std::string(text) + "\"";
    }
    // Runs of printable bytes in '...', the others in $'...', side by side as the shell
    // joins them.
    enum class Run { None, Plain, Escaped };
    Run run = Run::None;
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const Run wanted = printable(byte) && byte != '\'' ? Run::Plain : Run::Escaped;
        if (wanted != run) {
            out += run == Run::None ? "" : "'";
            out += wanted == Run::Plain ? "'" : "$'";
            run = wanted;
        }
        if (wanted == Run::Plain) {
            out += c;
        } else {
            appendEscape(out, byte);
        }
    }
    return run == Run::None ? "''" : out + "'";
}
