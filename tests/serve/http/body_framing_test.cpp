// SPDX-License-Identifier: GPL-2.0-or-later
#include "serve/http/body_framing.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

namespace {

// Drains what is held, as a socket that takes at most takeBytes at a time.
void drain(BodyFraming& framing, std::string& wire, std::size_t takeBytes) {
    while (!framing.held().empty()) {
        const std::size_t bytes = std::min(takeBytes, framing.held().size());
        // The bytes are copied before sent() is called, since that changes what held() returns.
        wire += framing.held().substr(0, bytes);
        framing.sent(bytes);
    }
}

TEST(BodyFraming, ChunksGoOutWholeAndInOrderWhateverTheSocketTakes) {
    for (const std::size_t takeBytes : {1UL, 3UL, 1000UL}) {
        BodyFraming framing(true);
        std::string wire;
        ASSERT_TRUE(framing.take("hello"));
        // Two of the ten bytes of "5\r\nhello\r\n" go out, which leaves the chunk half sent for
        // the refusal below.
        wire += framing.held().substr(0, 2);
        framing.sent(2);
        // The chunk is not all out: the next screen is refused, not queued.
        EXPECT_FALSE(framing.take("refused"));
        drain(framing, wire, takeBytes);
        ASSERT_TRUE(framing.take(std::string(26, 'z')));
        ASSERT_FALSE(framing.take("x"));
        drain(framing, wire, takeBytes);
        // Empty text is accepted but leaves nothing held. Written as a chunk it would have size 0,
        // which marks the end of the body.
        EXPECT_TRUE(framing.take(""));
        EXPECT_TRUE(framing.held().empty());
        framing.takeEnd();
        drain(framing, wire, takeBytes);
        // Chunk sizes are hexadecimal, so 26 bytes are announced as 1a. Neither refused text
        // appears.
        EXPECT_EQ(wire, "5\r\nhello\r\n1a\r\n" + std::string(26, 'z') + "\r\n0\r\n\r\n");
    }
}

TEST(BodyFraming, TheEndFollowsWhatIsStillHeld) {
    BodyFraming framing(true);
    ASSERT_TRUE(framing.take("abc"));
    // Four bytes are "3\r\n" and the "a", so "bc\r\n" is still to go when the end is added.
    framing.sent(4);
    framing.takeEnd();
    EXPECT_EQ(framing.held(), "bc\r\n0\r\n\r\n");
}

TEST(BodyFraming, WithoutChunksTheBytesGoAsTheyAre) {
    BodyFraming framing(false);
    std::string wire;
    ASSERT_TRUE(framing.take("abc"));
    drain(framing, wire, 2);
    // Without chunks the end adds no bytes, so the wire holds the text alone.
    framing.takeEnd();
    drain(framing, wire, 2);
    EXPECT_EQ(wire, "abc");
}

} // namespace
