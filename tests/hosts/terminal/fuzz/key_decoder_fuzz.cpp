// SPDX-License-Identifier: GPL-2.0-or-later
// libFuzzer target for the terminal's key decoder: any bytes, fed whole, one at a time, or
// in pieces of assorted sizes that come within the escape wait of each other, must give
// the same keys; nothing may stay held after a flush, and the sanitizers watch every read.
#include "hosts/terminal/key_decoder.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <variant>
#include <vector>

namespace {

constexpr std::int64_t PIECE_GAP_NS = KeyDecoder::ESCAPE_WAIT_NS / 2;

void flushAndCheck(KeyDecoder& decoder, std::vector<TerminalKey>& keys) {
    decoder.flush(keys);
    if (decoder.holding() || decoder.deadlineNs()) {
        std::abort();
    }
}

std::vector<TerminalKey> fedWhole(std::span<const std::uint8_t> bytes) {
    KeyDecoder decoder;
    std::vector<TerminalKey> keys;
    decoder.feed(bytes, 0, keys);
    flushAndCheck(decoder, keys);
    return keys;
}

// Piece sizes from 1 to 8 bytes, drawn from a generator seeded with seed.
std::vector<TerminalKey> fedInPieces(std::span<const std::uint8_t> bytes, std::uint32_t seed,
                                     bool oneByteEach) {
    KeyDecoder decoder;
    std::vector<TerminalKey> keys;
    std::int64_t nowNs = 0;
    std::uint32_t state = seed;
    while (!bytes.empty()) {
        state = state * 1664525u + 1013904223u;
        const std::size_t size = oneByteEach ? 1 : 1 + (state >> 29);
        const std::span<const std::uint8_t> piece = bytes.first(std::min(size, bytes.size()));
        bytes = bytes.subspan(piece.size());
        decoder.feed(piece, nowNs, keys);
        nowNs += PIECE_GAP_NS;
        // Not yet due: the next piece comes within the wait.
        decoder.expire(nowNs - 1, keys);
    }
    flushAndCheck(decoder, keys);
    return keys;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    // The first byte seeds the piece sizes; the rest is what the terminal sent.
    const std::uint32_t seed = data[0];
    const std::span<const std::uint8_t> bytes(data + 1, size - 1);
    const std::vector<TerminalKey> whole = fedWhole(bytes);
    if (fedInPieces(bytes, seed, true) != whole || fedInPieces(bytes, seed, false) != whole) {
        std::abort();
    }
    for (const TerminalKey& key : whole) {
        const auto* consoleKey = std::get_if<ConsoleKey>(&key);
        if (consoleKey != nullptr && consoleKey->kind == ConsoleKey::Kind::Extended &&
            consoleKey->code == 0) {
            std::abort(); // 0 would read as the start of another extended key
        }
    }
    return 0;
}
