// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "hosts/terminal/terminal_size.h"

#include <functional>
#include <string>
#include <string_view>

struct telnet_t;

// A telnet client's side of one connection, through libtelnet, as an ordinary client
// answers a server: it agrees to send its size (NAWS) and its terminal type (TTYPE), lets
// the server echo and suppress go-ahead, and takes BINARY both ways. What the server
// sends for the terminal goes to the data sink; the client's answers go to the socket.
class TelnetClient {
public:
    using DataSink = std::function<void(std::string_view)>;

    TelnetClient(int socket, std::string terminalType, TerminalSize size, DataSink data);
    ~TelnetClient();
    TelnetClient(const TelnetClient&) = delete;
    TelnetClient& operator=(const TelnetClient&) = delete;

    // What was read from the socket.
    void receive(std::string_view bytes);
    // An answer could not be written: the server's socket took none of it.
    bool failed() const { return failed_; }

    // For libtelnet's callback.
    void handleEvent(const void* event);

private:
    void sendRaw(std::string_view bytes);

    int socket_;
    std::string terminalType_;
    TerminalSize size_;
    DataSink data_;
    telnet_t* telnet_;
    bool failed_ = false;
};
