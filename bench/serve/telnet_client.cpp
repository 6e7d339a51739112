// SPDX-License-Identifier: GPL-2.0-or-later
#include "serve/telnet_client.h"

#include <array>
#include <libtelnet.h>
#include <sys/socket.h>

namespace {

// What the client agrees to: it will send NAWS and TTYPE, and BINARY; it lets the server
// ECHO, suppress go-ahead and send BINARY.
constexpr std::array<telnet_telopt_t, 6> CLIENT_OPTIONS = {{
    {TELNET_TELOPT_NAWS, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_TTYPE, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
}};

// libtelnet takes a plain C function, so the object travels as the user pointer given to
// telnet_init().
void onEvent(telnet_t* /*telnet*/, telnet_event_t* event, void* self) {
    static_cast<TelnetClient*>(self)->handleEvent(event);
}

} // namespace

// libtelnet keeps both the option table and this pointer, so the table must be static and the
// object must stay at its address, which the deleted copy operations help to ensure.
TelnetClient::TelnetClient(int socket, std::string terminalType, TerminalSize size, DataSink data)
    : socket_(socket), terminalType_(std::move(terminalType)), size_(size), data_(std::move(data)),
      telnet_(telnet_init(CLIENT_OPTIONS.data(), onEvent, 0, this)) {}

TelnetClient::~TelnetClient() {
    telnet_free(telnet_);
}

// The events are raised before telnet_recv() returns, so the data has reached the sink and
// failed() already covers any answers to these bytes.
void TelnetClient::receive(std::string_view bytes) {
    telnet_recv(telnet_, bytes.data(), bytes.size());
}

void TelnetClient::sendRaw(std::string_view bytes) {
    // The answers are a few bytes on a socket that has sent nothing else: they fit.
    const ssize_t sent = send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    // Stays set once true. A short write counts as well as an error: 5 bytes taken out of 9 would
    // leave a broken command in the stream.
    failed_ = failed_ || sent != static_cast<ssize_t>(bytes.size());
}

void TelnetClient::handleEvent(const void* untypedEvent) {
    const auto* event = static_cast<const telnet_event_t*>(untypedEvent);
    switch (event->type) {
    case TELNET_EV_DATA:
        data_({event->data.buffer, event->data.size});
        break;
    case TELNET_EV_SEND:
        sendRaw({event->data.buffer, event->data.size});
        break;
    // libtelnet agrees to the option from CLIENT_OPTIONS by itself; only the size that has to
    // follow is sent here.
    case TELNET_EV_DO:
        if (event->neg.telopt == TELNET_TELOPT_NAWS) {
            // NAWS carries each dimension as two bytes, high one first: 80 columns become 0 and
            // 80, 300 become 1 and 44.
            const auto byte = [](int value, int shift) {
                return static_cast<char>((value >> shift) & 0xFF);
            };
            const std::array<char, 4> naws = {byte(size_.columns, 8), byte(size_.columns, 0),
                                              byte(size_.rows, 8), byte(size_.rows, 0)};
            // libtelnet adds the framing and doubles any 255 among the bytes, then hands the
            // result back as TELNET_EV_SEND, so this method is entered again before the call
            // returns.
            telnet_subnegotiation(telnet_, TELNET_TELOPT_NAWS, naws.data(), naws.size());
        }
        break;
    case TELNET_EV_TTYPE:
        // The event also stands for a terminal type the other side states, which needs no answer.
        if (event->ttype.cmd == TELNET_TTYPE_SEND) {
            telnet_ttype_is(telnet_, terminalType_.c_str());
        }
        break;
    default:
        break;
    }
}
