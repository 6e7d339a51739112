// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/common/utf8.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using Status = Utf8Character::Status;

// The values sit on both sides of each change of length: U+007F takes one byte and U+0080 two,
// U+07FF two and U+0800 three, U+FFFF three and U+10000 four.
TEST(Utf8, EncodesAndDecodesEachLengthAtItsEdges) {
    for (const char32_t character :
         {U'\0', U'\x7F', U'\x80', U'\x7FF', U'\x800', U'\xFFFF', U'\x10000', U'\x10FFFF'}) {
        std::string bytes;
        appendUtf8(bytes, character);
        // The extra z must not be counted: the length has to end with the character even when more
        // text follows.
        const Utf8Character decoded = firstUtf8Character(bytes + "z");
        EXPECT_EQ(decoded.status, Status::Complete) << int(character);
        EXPECT_EQ(decoded.character, character);
        EXPECT_EQ(decoded.length, bytes.size());
    }
}

// Fixed bytes, one case for each length, catch a mistake that encoder and decoder share, which a
// round trip would let through.
TEST(Utf8, EncodesTheStandardBytes) {
    const struct {
        char32_t character;
        std::string bytes;
    } cases[] = {
        {U'A', "A"},
        {U'\u00E9', "\xC3\xA9"},
        {U'\u2591', "\xE2\x96\x91"},
        {U'\U0001F600', "\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) {
        std::string out;
        appendUtf8(out, c.character);
        EXPECT_EQ(out, c.bytes);
    }
}

TEST(Utf8, TakesOnlyWellFormedCharacters) {
    const struct {
        std::string bytes;
        Status status;
        // For Incomplete this is all the bytes given; for Invalid it is how many to pass over
        // before reading on. E2 96 could still begin a character, so a following x gives 2, but 80
        // can never follow E0, so E0 80 80 gives 1.
        std::size_t length;
    } cases[] = {
        {"", Status::Incomplete, 0},
        {"\xc3", Status::Incomplete, 1},
        {"\xe2\x96", Status::Incomplete, 2},
        {"\xf0\x9f\x98", Status::Incomplete, 3},
        {"\x80", Status::Invalid, 1}, // a continuation byte cannot start one
        {"\xbf", Status::Invalid, 1},
        {"\xc0\x80", Status::Invalid, 1}, // overlong forms
        {"\xc1\xbf", Status::Invalid, 1},
        {"\xe0\x80\x80", Status::Invalid, 1},
        {"\xf0\x80\x80\x80", Status::Invalid, 1},
        {"\xed\xa0\x80", Status::Invalid, 1},     // a surrogate
        {"\xf4\x90\x80\x80", Status::Invalid, 1}, // past U+10FFFF
        {"\xf5\x80\x80\x80", Status::Invalid, 1},
        {"\xff", Status::Invalid, 1},
        {"\xc3x", Status::Invalid, 1}, // broken off: the x is read afresh
        {"\xe2\x96x", Status::Invalid, 2},
        {"\xf0\x9f\x98\xc3\xa9", Status::Invalid, 3},
    };
    for (const auto& c : cases) {
        const Utf8Character decoded = firstUtf8Character(c.bytes);
        EXPECT_EQ(decoded.status, c.status) << testing::PrintToString(c.bytes);
        EXPECT_EQ(decoded.length, c.length) << testing::PrintToString(c.bytes);
    }
}

} // namespace
