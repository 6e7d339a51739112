// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/cp437.h"
#include "hosts/terminal/terminal_charset.h"

#include <gtest/gtest.h>

namespace {

// Checks which character set is chosen from the three locale settings and which bytes it sends for
// a character. The table test passes each case to ofLocale(), which gives either a usable set or
// none with the reason in its last argument. The other tests append characters to a string and
// compare exact bytes, for UTF-8 and for code page 437 made with and without a locale.
struct LocaleCase {
    const char* lcAll;
    const char* lcCtype;
    const char* lang;
    const char* charset; // "" for UTF-8, nullptr when the intro cannot draw in it
};

TEST(TerminalCharset, FollowsTheLocalesCharacterSetWhereItHasTheBlockGraphics) {
    // Where settings disagree the order matters: "en_US.CP437" in lcAll wins over
    // "de_DE.ISO-8859-1" in lang.
    const LocaleCase cases[] = {
        {nullptr, nullptr, nullptr, ""},
        {"C", nullptr, nullptr, ""},
        {nullptr, "POSIX", nullptr, ""},
        {nullptr, nullptr, "C.UTF-8", ""},
        {nullptr, nullptr, "en_GB.utf8", ""},
        {"", "", "de_DE", ""}, // not installed, and names no set
        {nullptr, nullptr, "en_US.CP437", "CP437"},
        {nullptr, nullptr, "ru_RU.KOI8-R", "KOI8-R"},
        {nullptr, nullptr, "de_DE.ISO-8859-1@euro", nullptr},
        {nullptr, nullptr, "xx_XX.NO-SUCH-SET", nullptr},
        {"en_US.CP437", nullptr, "de_DE.ISO-8859-1", "CP437"},
        {"", "de_DE.ISO-8859-1", "en_US.UTF-8", nullptr},
    };
    for (const LocaleCase& locale : cases) {
        std::string unusable;
        const auto charset =
            TerminalCharset::ofLocale(locale.lcAll, locale.lcCtype, locale.lang, unusable);
        // A null setting is written as "-", since a std::string cannot be built from a null
        // pointer.
        const std::string what = std::string(locale.lcAll ? locale.lcAll : "-") + " " +
                                 (locale.lcCtype ? locale.lcCtype : "-") + " " +
                                 (locale.lang ? locale.lang : "-");
        if (locale.charset == nullptr) {
            EXPECT_FALSE(charset) << what;
            EXPECT_FALSE(unusable.empty()) << what;
        } else {
            // Stops the test here, before charset is dereferenced without a value.
            ASSERT_TRUE(charset) << what;
            EXPECT_EQ(charset->name(), locale.charset) << what;
        }
    }
}

TEST(TerminalCharset, SendsEachCharacterAsItsByteAndWhatItLacksAsAQuestionMark) {
    std::string unusable;
    const auto cp437 = TerminalCharset::ofLocale("en_US.CP437", nullptr, nullptr, unusable);
    ASSERT_TRUE(cp437);
    std::string out;
    // The first six have a byte in code page 437, such as 0xD5 for '╒'; '×' has none and comes out
    // as the final '?'.
    for (const char32_t character : {U'A', U'╒', U'═', U'█', U'▀', U'░', U'×'}) {
        cp437->append(out, character);
    }
    EXPECT_EQ(out, "A\xD5\xCD\xDB\xDF\xB0?");
    EXPECT_FALSE(cp437->canShow(U'×'));

    std::string utf8;
    // Made without arguments the set is UTF-8: U+2552 splits into the bits 0010, 010101 and
    // 010010, giving E2 95 92.
    TerminalCharset().append(utf8, U'╒');
    EXPECT_EQ(utf8, "\xE2\x95\x92");
}

// Made without a locale, code page 437 sends the upper half as the locale's CP437 does;
// the PC's glyphs below 32 would be control codes on the way and go as question marks.
TEST(TerminalCharset, CodePage437WithoutALocaleSendsTheUpperHalfAsItsBytes) {
    std::string unusable;
    const auto ofLocale = TerminalCharset::ofLocale("en_US.CP437", nullptr, nullptr, unusable);
    ASSERT_TRUE(ofLocale);
    const TerminalCharset made = TerminalCharset::codePage437();
    EXPECT_EQ(made.name(), "CP437");
    // The table index is also the expected byte. The loop ends before 0xFF, the no-break space.
    for (std::size_t code = 0x80; code < 0xFF; ++code) {
        const char32_t character = CP437_TO_UNICODE[code];
        std::string out;
        std::string expected;
        made.append(out, character);
        ofLocale->append(expected, character);
        EXPECT_EQ(out, std::string(1, static_cast<char>(code))) << code;
        EXPECT_EQ(out, expected) << code;
    }
    std::string low;
    // The first three are glyphs of codes below 32, '⌂' is that of 127, and '×' is not in the page
    // at all, so each of the five becomes '?'.
    for (const char32_t character : {U'☺', U'►', U'♪', U'⌂', U'×'}) {
        EXPECT_FALSE(made.canShow(character));
        made.append(low, character);
    }
    EXPECT_EQ(low, "?????");
}

} // namespace
