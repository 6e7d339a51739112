// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/terminal/key_decoder.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

void PrintTo(const ConsoleKey& key, std::ostream* out) {
    static const char* const KINDS[] = {"Character", "Extended", "Break"};
    *out << KINDS[static_cast<int>(key.kind)] << ' ' << int(key.code);
}

void PrintTo(const SuspendKey&, std::ostream* out) {
    *out << "Suspend";
}

namespace {

TerminalKey ch(std::uint8_t code) {
    return ConsoleKey::character(code);
}
TerminalKey ext(std::uint8_t scanCode) {
    return ConsoleKey::extended(scanCode);
}
const TerminalKey BREAK = ConsoleKey::ctrlBreak();
const TerminalKey SUSPEND = SuspendKey{};
const TerminalKey ESCAPE = ch(27);
// Bytes that are no UTF-8 character: a key pressed, that types the character 0 as the PC
// types it.
const TerminalKey UNDECODABLE = ext(scan_code::CTRL_AT);

std::span<const std::uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::vector<TerminalKey> decodeWhole(const std::string& bytes) {
    KeyDecoder decoder;
    std::vector<TerminalKey> events;
    decoder.feed(bytesOf(bytes), 0, events);
    EXPECT_FALSE(decoder.holding()) << bytes;
    return events;
}

std::vector<TerminalKey> decodeByteByByte(const std::string& bytes) {
    KeyDecoder decoder;
    std::vector<TerminalKey> events;
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        decoder.feed(bytesOf(bytes.substr(at, 1)), 0, events);
    }
    EXPECT_FALSE(decoder.holding()) << bytes;
    return events;
}

struct Case {
    std::string bytes;
    std::vector<TerminalKey> keys;
};

const Case CASES[] = {
    {"a", {ch('a')}},
    {"Z9", {ch('Z'), ch('9')}},
    {" ", {ch(' ')}},
    {"\r", {ch(13)}},
    {"\t", {ch(9)}},
    {"\x7f", {ch(8)}},
    {"\x08", {ch(8)}},
    {"\x01", {ch(1)}},
    {std::string(1, '\0'), {ext(scan_code::CTRL_AT)}},
    {"\x03", {BREAK}},
    {"\x1a", {SUSPEND}},
    {"\x1b[A", {ext(scan_code::UP)}},
    {"\x1b[B", {ext(scan_code::DOWN)}},
    {"\x1b[C", {ext(scan_code::RIGHT)}},
    {"\x1b[D", {ext(scan_code::LEFT)}},
    {"\x1bOA", {ext(scan_code::UP)}},
    {"\x1bOD", {ext(scan_code::LEFT)}},
    {"\x1b[1;5A", {ext(scan_code::UP)}},
    {"\x1b[H", {ext(scan_code::HOME)}},
    {"\x1bOH", {ext(scan_code::HOME)}},
    {"\x1b[1~", {ext(scan_code::HOME)}},
    {"\x1b[7~", {ext(scan_code::HOME)}},
    {"\x1b[F", {ext(scan_code::END)}},
    {"\x1b[4~", {ext(scan_code::END)}},
    {"\x1b[8~", {ext(scan_code::END)}},
    {"\x1b[2~", {ext(scan_code::INSERT)}},
    {"\x1b[3~", {ext(scan_code::DELETE)}},
    {"\x1b[5~", {ext(scan_code::PAGE_UP)}},
    {"\x1b[6~", {ext(scan_code::PAGE_DOWN)}},
    {"\x1bOP", {ext(0x3B)}},
    {"\x1bOS", {ext(0x3E)}},
    {"\x1b[11~", {ext(0x3B)}},
    {"\x1b[15~", {ext(0x3F)}},
    {"\x1b[15;2~", {ext(0x3F)}},
    {"\x1b[17~", {ext(0x40)}},
    {"\x1b[21~", {ext(0x44)}},
    {"\x1b[23~", {ext(scan_code::F11)}},
    {"\x1b[24~", {ext(scan_code::F12)}},
    {"\x1b[1;2P", {ext(0x3B)}},
    {"\x1b[[A", {ext(0x3B)}},
    {"\x1b[[E", {ext(0x3F)}},
    {"\x1b[Z", {ext(scan_code::SHIFT_TAB)}},
    {"\x1bOM", {ch(13)}},
    {"\xc3\xa9", {ch(130)}},
    {"\xe2\x96\x88", {ch(219)}},
    {"\xe2\x82\xac", {ch('?')}},
    // Sequences that are no key give nothing, and take nothing after them with them.
    {"\x1b[200~x", {ch('x')}},
    {"\x1b[?1;2c", {}},
    {"\x1b[<0;3;4M", {}},
    {"\x1b[99~", {}},
    {"\x1b[A\x1b[Bq", {ext(scan_code::UP), ext(scan_code::DOWN), ch('q')}},
    {"\x1b\x1b[A", {ESCAPE, ext(scan_code::UP)}},
    {"\x1bx", {ESCAPE, ch('x')}},
    {"\x1b[1\x03", {BREAK}},
    // Bytes that are no character are still a key each time the decoder gives up on them.
    {"caf\xe9!", {ch('c'), ch('a'), ch('f'), UNDECODABLE, ch('!')}}, // Latin-1
    {"\x80x", {UNDECODABLE, ch('x')}},
    {"\xe0\x80\x80x", {UNDECODABLE, UNDECODABLE, UNDECODABLE, ch('x')}}, // overlong
    {"\xed\xa0\x80x", {UNDECODABLE, UNDECODABLE, UNDECODABLE, ch('x')}}, // a surrogate
    {"\xc3\x1b[A", {UNDECODABLE, ext(scan_code::UP)}},
    {"\x1b[" + std::string(40, '1') + "~a", {ch('a')}},
};

TEST(KeyDecoder, DecodesEachKeyAsOne) {
    for (const Case& c : CASES) {
        EXPECT_EQ(decodeWhole(c.bytes), c.keys) << testing::PrintToString(c.bytes);
    }
}

// A sequence torn across reads decodes the same.
TEST(KeyDecoder, SequencesSplitAcrossReads) {
    for (const Case& c : CASES) {
        EXPECT_EQ(decodeByteByByte(c.bytes), c.keys) << testing::PrintToString(c.bytes);
    }
}

TEST(KeyDecoder, LoneEscapeWaitsForFlush) {
    const struct {
        std::string bytes;
        std::vector<TerminalKey> keys;
    } cases[] = {
        {"\x1b", {ESCAPE}},           {"\x1b[", {ESCAPE, ch('[')}},
        {"\x1bO", {ESCAPE, ch('O')}}, {"\x1b[1;", {ESCAPE, ch('['), ch('1'), ch(';')}},
        {"\xe2\x96", {UNDECODABLE}}, // cut short
        {"\xe9", {UNDECODABLE}},     // Latin-1, or the start of a character
    };
    for (const auto& c : cases) {
        KeyDecoder decoder;
        std::vector<TerminalKey> events;
        decoder.feed(bytesOf(c.bytes), 0, events);
        EXPECT_TRUE(events.empty()) << testing::PrintToString(c.bytes);
        EXPECT_TRUE(decoder.holding());
        decoder.flush(events);
        EXPECT_EQ(events, c.keys) << testing::PrintToString(c.bytes);
        EXPECT_FALSE(decoder.holding());
    }
}

// The bytes held back become keys on their own 50 ms after the last of them came, and not
// sooner: a terminal sends a key's sequence in one piece, and a person cannot type that fast.
TEST(KeyDecoder, HeldBytesBecomeKeysFiftyMillisecondsAfterTheLastOfThem) {
    const std::int64_t startNs = 7'000'000'000;
    KeyDecoder decoder;
    std::vector<TerminalKey> keys;
    EXPECT_EQ(decoder.deadlineNs(), std::nullopt);
    decoder.feed(bytesOf("\x1b"), startNs, keys);
    EXPECT_EQ(decoder.deadlineNs(), startNs + 50'000'000);
    decoder.expire(startNs + 49'999'999, keys);
    EXPECT_TRUE(keys.empty());
    // A byte that keeps the sequence open starts the wait again.
    decoder.feed(bytesOf("["), startNs + 40'000'000, keys);
    decoder.expire(startNs + 60'000'000, keys);
    EXPECT_TRUE(keys.empty());
    EXPECT_EQ(decoder.deadlineNs(), startNs + 90'000'000);
    decoder.expire(startNs + 90'000'000, keys);
    EXPECT_EQ(keys, (std::vector<TerminalKey>{ESCAPE, ch('[')}));
    EXPECT_FALSE(decoder.holding());
    EXPECT_EQ(decoder.deadlineNs(), std::nullopt);
}

// Within the wait, a sequence in pieces is still one key.
TEST(KeyDecoder, SequenceInPiecesWithinTheWaitIsOneKey) {
    KeyDecoder decoder;
    std::vector<TerminalKey> keys;
    decoder.feed(bytesOf("\x1b"), 0, keys);
    decoder.expire(30'000'000, keys);
    decoder.feed(bytesOf("[1;5"), 30'000'000, keys);
    decoder.expire(70'000'000, keys);
    decoder.feed(bytesOf("A"), 75'000'000, keys);
    EXPECT_EQ(keys, (std::vector<TerminalKey>{ext(scan_code::UP)}));
    EXPECT_FALSE(decoder.holding());
}

} // namespace
