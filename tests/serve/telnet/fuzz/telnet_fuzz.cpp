// SPDX-License-Identifier: GPL-2.0-or-later
// libFuzzer target for the server's side of a telnet connection: whatever a client sends,
// in pieces of assorted sizes, goes through libtelnet and the protocol's handling of the
// window size and terminal type to the key decoder, as a viewer's bytes do. The size and
// type must stay in their bounds, and the sanitizers watch every read.
#include "hosts/terminal/key_decoder.h"
#include "hosts/viewer/viewer_terminal.h"
#include "serve/telnet/telnet_protocol.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

namespace {

constexpr int MAX_SIDE = 65535;

void checkSize(const std::optional<TerminalSize>& size) {
    if (size && (size->columns < 0 || size->columns > MAX_SIDE || size->rows < 0 ||
                 size->rows > MAX_SIDE)) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    // The first byte seeds the piece sizes; the rest is what the client sent.
    std::uint32_t state = data[0];
    std::span<const std::uint8_t> bytes(data + 1, size - 1);
    TelnetProtocol protocol;
    KeyDecoder decoder;
    std::vector<TerminalKey> keys;
    std::int64_t nowNs = 0;
    while (!bytes.empty() && !protocol.failed()) {
        state = state * 1664525u + 1013904223u;
        const std::size_t pieceSize = std::min<std::size_t>(1 + (state >> 26), bytes.size());
        protocol.receive(bytes.first(pieceSize));
        bytes = bytes.subspan(pieceSize);
        const std::string typed = protocol.takeKeyBytes();
        decoder.feed({reinterpret_cast<const std::uint8_t*>(typed.data()), typed.size()}, nowNs,
                     keys);
        checkSize(protocol.takeSize());
        // What the server sends meanwhile: its answers, and a screen's bytes escaped.
        protocol.send("\x1b[0m\xff\r\n");
        static_cast<void>(protocol.takeOutgoing());
        nowNs += KeyDecoder::ESCAPE_WAIT_NS / 2;
    }
    decoder.flush(keys);
    if (protocol.type().size() > TelnetProtocol::MAX_TYPE_BYTES) {
        std::abort();
    }
    const ViewerTerminal terminal = viewerTerminalFor(protocol.type(), {80, 25});
    if (terminal.type != protocol.type()) {
        std::abort();
    }
    return 0;
}
