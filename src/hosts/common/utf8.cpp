// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/common/utf8.h"

#include <cstdint>

namespace {

// The byte after a lead byte is narrower than 0x80..0xBF for four of them: that is where
// overlong forms, surrogates and code points past U+10FFFF would be.
struct Lead {
    std::size_t length; // 0: no lead byte
    // Both bounds are included; they hold for the second byte only, later ones being checked for
    // 0x80..0xBF.
    std::uint8_t secondMin;
    std::uint8_t secondMax;
};

Lead leadOf(std::uint8_t byte) {
    // 0xC0 and 0xC1 could only begin overlong forms of ASCII, so they end at length 0, like the
    // continuation bytes and 0xF5 upwards.
    if (byte >= 0xC2 && byte <= 0xDF) {
        return {2, 0x80, 0xBF};
    }
    if (byte == 0xE0) {
        return {3, 0xA0, 0xBF};
    }
    if (byte == 0xED) {
        return {3, 0x80, 0x9F};
    }
    // 0xED lies in this range too, so its narrower case has to be tested first.
    if (byte >= 0xE1 && byte <= 0xEF) {
        return {3, 0x80, 0xBF};
    }
    if (byte == 0xF0) {
        return {4, 0x90, 0xBF};
    }
    if (byte == 0xF4) {
        return {4, 0x80, 0x8F};
    }
    if (byte >= 0xF1 && byte <= 0xF3) {
        return {4, 0x80, 0xBF};
    }
    return {0, 0, 0};
}

} // namespace

void appendUtf8(std::string& out, char32_t character) {
    const auto byte = [&out](char32_t value) { out += static_cast<char>(value); };
    if (character < 0x80) {
        byte(character);
    } else if (character < 0x800) {
        byte(0xC0 | (character >> 6));
        byte(0x80 | (character & 0x3F));
    } else if (character < 0x10000) {
        // U+20AC, for example, becomes 0xE2 0x82 0xAC: its top 4 bits, then twice 6 bits.
        byte(0xE0 | (character >> 12));
        byte(0x80 | ((character >> 6) & 0x3F));
        byte(0x80 | (character & 0x3F));
    } else {
        byte(0xF0 | (character >> 18));
        byte(0x80 | ((character >> 12) & 0x3F));
        byte(0x80 | ((character >> 6) & 0x3F));
        byte(0x80 | (character & 0x3F));
    }
}

Utf8Character firstUtf8Character(std::string_view bytes) {
    using Status = Utf8Character::Status;
    if (bytes.empty()) {
        return {Status::Incomplete};
    }
    const auto byteAt = [bytes](std::size_t index) {
        return static_cast<std::uint8_t>(bytes[index]);
    };
    if (byteAt(0) < 0x80) {
        return {Status::Complete, byteAt(0), 1};
    }
    const Lead lead = leadOf(byteAt(0));
    if (lead.length == 0) {
        return {Status::Invalid, 0, 1};
    }
    // Strips the length marker from the lead byte: the mask is 0x1F for two bytes, 0x0F for three
    // and 0x07 for four.
    char32_t character = byteAt(0) & (0x7F >> lead.length);
    for (std::size_t index = 1; index < lead.length; ++index) {
        // The bytes so far all fitted, so more input could still complete the character: 0xE2 0x82
        // alone gives Incomplete with length 2.
        if (index == bytes.size()) {
            return {Status::Incomplete, 0, index};
        }
        const std::uint8_t byte = byteAt(index);
        const bool fits =
            index == 1 ? byte >= lead.secondMin && byte <= lead.secondMax : (byte & 0xC0) == 0x80;
        // For 0xE2 0x41 the length is 1, so a caller that removes it meets 0x41, an 'A', next.
        if (!fits) {
            // What came so far is dropped; the byte that broke it off starts afresh.
            return {Status::Invalid, 0, index};
        }
        character = (character << 6) | (byte & 0x3F);
    }
    return {Status::Complete, character, lead.length};
}
