// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "hosts/terminal/terminal_size.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

struct telnet_t;
union telnet_event_t;

// The server's side of one telnet connection, through libtelnet, apart from any socket:
// bytes from the client go in; out come the key bytes the viewer typed, the window size
// and terminal type the client told, and the bytes to send it. On creation it offers to
// echo and to suppress go-ahead (so that keys come one at a time, unechoed), asks for the
// window size and the terminal type, and takes binary both ways.
class TelnetProtocol {
public:
    // A terminal type longer than this is cut: it is only matched against short names.
    static constexpr std::size_t MAX_TYPE_BYTES = 40;

    TelnetProtocol();
    ~TelnetProtocol();
    TelnetProtocol(const TelnetProtocol&) = delete;
    TelnetProtocol& operator=(const TelnetProtocol&) = delete;

    void receive(std::span<const std::uint8_t> bytes);
    // Data for the client's terminal, escaped as the protocol needs.
    void send(std::string_view data);
    // Bytes to write to the socket, in order; taking them empties the store.
    std::string takeOutgoing();
    std::string takeKeyBytes();
    // The newest size, once each time it changed.
    std::optional<TerminalSize> takeSize();

    // The terminal type, once the client said it; empty if it will not.
    const std::string& type() const { return type_; }
    // Whether the client has told both its type and its size. libtelnet reports no refusal
    // of what the server asked for, so a client that refuses either is waited for.
    bool answered() const { return typeAnswered_ && sizeAnswered_; }
    // libtelnet found the stream broken beyond repair.
    bool failed() const { return failed_; }

    // For libtelnet's callback.
    void handle(const telnet_event_t& event);

private:
    void takeData(std::string_view data);
    void takeSubnegotiation(unsigned char option, std::string_view data);
    void takeType(std::string_view name);

    telnet_t* telnet_;
    std::string outgoing_;
    std::string keyBytes_;
    std::optional<TerminalSize> size_;
    std::string type_;
    bool typeAnswered_ = false;
    bool sizeAnswered_ = false;
    bool binaryOut_ = false;
    bool afterCarriageReturn_ = false;
    bool failed_ = false;
};
