// SPDX-License-Identifier: GPL-2.0-or-later
#include "serve/telnet/telnet_protocol.h"

#include <gtest/gtest.h>

namespace {

constexpr char IAC = '\xff';
constexpr char WILL = '\xfb';
constexpr char WONT = '\xfc';
constexpr char DO = '\xfd';
constexpr char SB = '\xfa';
constexpr char SE = '\xf0';
constexpr char ECHO = '\x01';
constexpr char SGA = '\x03';
constexpr char TTYPE = '\x18';
constexpr char NAWS = '\x1f';
constexpr char BINARY = '\x00';

std::string bytes(std::initializer_list<char> list) {
    return {list};
}

void receive(TelnetProtocol& protocol, std::string_view in) {
    protocol.receive({reinterpret_cast<const std::uint8_t*>(in.data()), in.size()});
}

// The server speaks first: it will echo and suppress go-ahead, and asks for the window
// size, the terminal type and binary both ways.
TEST(TelnetProtocol, OpensWithItsOffersAndQuestions) {
    TelnetProtocol protocol;
    EXPECT_EQ(protocol.takeOutgoing(), bytes({IAC, WILL, ECHO, IAC, WILL, SGA, IAC, DO, NAWS, IAC,
                                              DO, TTYPE, IAC, WILL, BINARY, IAC, DO, BINARY}));
    EXPECT_FALSE(protocol.answered());
    // A client that will send its type is asked for it.
    receive(protocol, bytes({IAC, WILL, TTYPE}));
    EXPECT_EQ(protocol.takeOutgoing(), bytes({IAC, SB, TTYPE, '\x01', IAC, SE}));
}

TEST(TelnetProtocol, TakesWhatTheClientSays) {
    const std::string longType(300, 'A');
    const struct {
        const char* what;
        std::string in;
        std::string keys;
        std::optional<TerminalSize> size;
        std::string type;
        bool answered;
    } cases[] = {
        {"plain keys", "ab\x1b[A", "ab\x1b[A", std::nullopt, "", false},
        {"Enter as CR LF and CR NUL", std::string("a\r\nb\r\0c\r", 8), "a\rb\rc\r", {}, "", false},
        {"an escaped 255 in the data", bytes({'x', IAC, IAC, 'y'}), "x\xffy", {}, "", false},
        {"the interrupt command as Ctrl-C", bytes({IAC, '\xf4'}), "\x03", {}, "", false},
        {"a window size", bytes({IAC, SB, NAWS, 0, 100, 0, 40, IAC, SE}), "", TerminalSize{100, 40},
         "", false},
        {"a size of 0 x 0", bytes({IAC, SB, NAWS, 0, 0, 0, 0, IAC, SE}), "", TerminalSize{0, 0}, "",
         false},
        {"the largest size, its 255s escaped",
         bytes({IAC, SB, NAWS, IAC, IAC, IAC, IAC, IAC, IAC, IAC, IAC, IAC, SE}), "",
         TerminalSize{65535, 65535}, "", false},
        {"a size of the wrong length", bytes({IAC, SB, NAWS, 0, 80, IAC, SE}), "", {}, "", false},
        {"the type and a size",
         bytes({IAC, SB, TTYPE, 0, 'A', 'N', 'S', 'I', IAC, SE, IAC, SB, NAWS, 0, 80, 0, 25, IAC,
                SE}),
         "", TerminalSize{80, 25}, "ANSI", true},
        {"a refused size, then a type",
         bytes({IAC, WONT, NAWS, IAC, SB, TTYPE, 0, 'v', 't', IAC, SE}),
         "",
         {},
         "vt",
         false},
        {"a huge type with controls",
         std::string{IAC, SB, TTYPE, 0, '\x1b', '['} + longType + std::string{IAC, SE, 'k'},
         "k",
         {},
         "?[" + longType.substr(0, TelnetProtocol::MAX_TYPE_BYTES - 2),
         false},
        {"garbage commands",
         bytes({IAC, '\x01', IAC, SB, NAWS, IAC, SE, 'z', IAC, '\xf1'}),
         "z",
         {},
         "",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TelnetProtocol protocol;
        static_cast<void>(protocol.takeOutgoing());
        receive(protocol, c.in);
        EXPECT_EQ(protocol.takeKeyBytes(), c.keys);
        EXPECT_EQ(protocol.takeSize(), c.size);
        EXPECT_EQ(protocol.type(), c.type);
        EXPECT_EQ(protocol.answered(), c.answered);
        EXPECT_FALSE(protocol.failed());
    }
}

// Data goes out with 255 escaped; a carriage return goes as CR NUL until binary is agreed.
TEST(TelnetProtocol, SendsDataEscapedAndBinaryOnceAgreed) {
    TelnetProtocol protocol;
    static_cast<void>(protocol.takeOutgoing());
    protocol.send("a\r\xff");
    EXPECT_EQ(protocol.takeOutgoing(), std::string("a\r\0\xff\xff", 5));
    receive(protocol, bytes({IAC, DO, BINARY}));
    static_cast<void>(protocol.takeOutgoing());
    protocol.send("a\r\xff");
    EXPECT_EQ(protocol.takeOutgoing(), "a\r\xff\xff");
}

} // namespace
