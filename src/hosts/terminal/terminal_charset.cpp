// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/terminal/terminal_charset.h"

#include "console/cp437.h"
#include "hosts/common/utf8.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <iconv.h>
#include <langinfo.h>
// NOLINTNEXTLINE(modernize-deprecated-headers): newlocale and locale_t are POSIX, only here
#include <locale.h>

namespace {

// Code page 437's line and block graphics, from the light shade to the upper half block.
constexpr std::uint8_t FIRST_GRAPHIC = 0xB0;
constexpr std::uint8_t LAST_GRAPHIC = 0xDF;

// The name is taken by value because it is edited here: without dashes and underscores and in
// capitals, "utf-8", "UTF_8" and "utf8" all compare as UTF8.
bool isUtf8(std::string name) {
    std::erase_if(name, [](char c) { return c == '-' || c == '_'; });
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return name == "UTF8";
}

// The byte the character set has for the character, if it has one byte for it.
std::optional<char> singleByte(iconv_t converter, char32_t character) {
    std::string utf8;
    appendUtf8(utf8, character);
    std::array<char, 8> out{};
    char* in = utf8.data();
    std::size_t inLeft = utf8.size();
    char* outAt = out.data();
    std::size_t outLeft = out.size();
    // One converter serves a whole table of characters, so it goes back to its initial state first
    // and nothing carries over from the character before.
    static_cast<void>(iconv(converter, nullptr, nullptr, nullptr, nullptr));
    // The buffer has room for more than one byte so that a multibyte result is turned down by its
    // length: a character that takes two bytes yields nothing.
    if (iconv(converter, &in, &inLeft, &outAt, &outLeft) == static_cast<std::size_t>(-1) ||
        outAt - out.data() != 1) {
        return std::nullopt;
    }
    return out[0];
}

} // namespace

std::string localeCodeset(const std::string& localeName) {
    if (localeName.empty() || localeName == "C" || localeName == "POSIX") {
        return {};
    }
    // A locale object of its own leaves the process's global locale as it was.
    if (const locale_t locale = newlocale(LC_CTYPE_MASK, localeName.c_str(), nullptr)) {
        // Copied before the locale is freed, since the returned text may belong to it.
        std::string codeset = nl_langinfo_l(CODESET, locale);
        freelocale(locale);
        return codeset;
    }
    // A locale that is not installed still names what the terminal speaks, as in
    // language_TERRITORY.SET@modifier; without the set it names none.
    const std::size_t dot = localeName.find('.');
    if (dot == std::string::npos) {
        return {};
    }
    // In "de_DE.KOI8-R@euro" the dot is at 5 and the '@' at 12, so 12 - 5 - 1 = 6 characters,
    // "KOI8-R", are taken. Without an '@' the count is huge and substr stops at the end of the
    // name.
    return localeName.substr(dot + 1, localeName.find('@', dot) - dot - 1);
}

std::optional<TerminalCharset> TerminalCharset::ofLocale(const char* lcAll, const char* lcCtype,
                                                         const char* lang, std::string& unusable) {
    std::string localeName;
    // A variable set to the empty string counts as not set, and the next one is asked.
    for (const char* variable : {lcAll, lcCtype, lang}) {
        if (variable != nullptr && *variable != '\0') {
            localeName = variable;
            break;
        }
    }
    const std::string codeset = localeCodeset(localeName);
    if (codeset.empty() || isUtf8(codeset)) {
        return TerminalCharset();
    }
    // Set ahead of both failing returns below; only success clears it again.
    unusable = codeset;
    const iconv_t converter = iconv_open(codeset.c_str(), "UTF-8");
    // iconv_open's failure is the value (iconv_t)-1, by its interface.
    if (converter == reinterpret_cast<iconv_t>(-1)) { // NOLINT(performance-no-int-to-ptr)
        return std::nullopt;
    }
    TerminalCharset charset;
    // A name that is not empty is what switches append and canShow from UTF-8 to the table.
    charset.name_ = codeset;
    bool hasGraphics = true;
    for (std::size_t code = 0; code < CP437_TO_UNICODE.size(); ++code) {
        const char32_t character = CP437_TO_UNICODE[code];
        if (const std::optional<char> byte = singleByte(converter, character)) {
            charset.bytes_[character] = *byte;
        } else if (code >= FIRST_GRAPHIC && code <= LAST_GRAPHIC) {
            hasGraphics = false;
        }
    }
    // The multiplication sign is not in code page 437, so it is added separately, and its absence
    // is tolerated.
    if (const std::optional<char> byte = singleByte(converter, U'×')) {
        charset.bytes_[U'×'] = *byte;
    }
    // Closed before the graphics are judged, so that both returns below release it.
    static_cast<void>(iconv_close(converter));
    if (!hasGraphics) {
        return std::nullopt;
    }
    unusable.clear();
    return charset;
}

TerminalCharset TerminalCharset::codePage437() {
    TerminalCharset charset;
    charset.name_ = "CP437";
    // The table is keyed by Unicode character: the full block U+2588 gets byte 0xDB.
    for (std::size_t code = 0x80; code < CP437_TO_UNICODE.size(); ++code) {
        charset.bytes_[CP437_TO_UNICODE[code]] = static_cast<char>(code);
    }
    return charset;
}

bool TerminalCharset::canShow(char32_t character) const {
    return name_.empty() || character < 0x80 || bytes_.contains(character);
}

void TerminalCharset::append(std::string& out, char32_t character) const {
    if (name_.empty()) {
        appendUtf8(out, character);
        return;
    }
    // Control codes and 127 are not passed through but looked up like the rest.
    if (character >= 0x20 && character < 0x7F) {
        out += static_cast<char>(character);
        return;
    }
    const auto found = bytes_.find(character);
    out += found != bytes_.end() ? found->second : '?';
}
