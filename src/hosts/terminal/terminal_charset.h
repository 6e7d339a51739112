// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

// How the terminal is sent its characters: UTF-8, or one byte each in the character set
// the locale names (a CP437 or KOI8-R terminal, say).
class TerminalCharset {
public:
    // UTF-8.
    TerminalCharset() = default;
    // The character set of the environment's locale (LC_ALL, LC_CTYPE, LANG, the first
    // that is set): UTF-8 for a UTF-8 locale, and for the plain C or POSIX locale, which
    // names none. Nothing when the set it names is not UTF-8 and lacks one of code page
    // 437's line and block graphics, which the screen is drawn with, or is not known; the
    // set's name is then put in unusable.
    static std::optional<TerminalCharset> ofLocale(const char* lcAll, const char* lcCtype,
                                                   const char* lang, std::string& unusable);
    // Code page 437 itself, for a terminal that speaks it whatever this machine's locales
    // are: the characters from 128 up as their bytes. Those below 32 (and 127) would reach
    // the terminal as control codes, so it lacks them.
    static TerminalCharset codePage437();

    // The character set's name as the locale has it; empty for UTF-8.
    const std::string& name() const { return name_; }
    bool canShow(char32_t character) const;
    // Appends the character's bytes; one the character set lacks comes out as '?'.
    void append(std::string& out, char32_t character) const;

private:
    std::string name_;
    std::map<char32_t, char> bytes_; // every character of code page 437 the set holds
};

// The character set the locale of that name names ("ISO-8859-1"); empty for the C and
// POSIX locales, and for a locale that is not installed and names none.
std::string localeCodeset(const std::string& localeName);
