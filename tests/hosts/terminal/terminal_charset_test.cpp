// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/terminal/terminal_charset.h"

#include <gtest/gtest.h>

namespace {

struct LocaleCase {
    const char* lcAll;
    const char* lcCtype;
    const char* lang;
    const char* charset; // "" for UTF-8, nullptr when the intro cannot draw in it
};

TEST(TerminalCharset, FollowsTheLocalesCharacterSetWhereItHasTheBlockGraphics) {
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
        const std::string what = std::string(locale.lcAll ? locale.lcAll : "-") + " " +
                                 (locale.lcCtype ? locale.lcCtype : "-") + " " +
                                 (locale.lang ? locale.lang : "-");
        if (locale.charset == nullptr) {
            EXPECT_FALSE(charset) << what;
            EXPECT_FALSE(unusable.empty()) << what;
        } else {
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
    for (const char32_t character : {U'A', U'╒', U'═', U'█', U'▀', U'░', U'×'}) {
        cp437->append(out, character);
    }
    EXPECT_EQ(out, "A\xD5\xCD\xDB\xDF\xB0?");
    EXPECT_FALSE(cp437->canShow(U'×'));

    std::string utf8;
    TerminalCharset().append(utf8, U'╒');
    EXPECT_EQ(utf8, "\xE2\x95\x92");
}

} // namespace
