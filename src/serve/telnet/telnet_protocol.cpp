// SPDX-License-Identifier: GPL-2.0-or-later
#include "serve/telnet/telnet_protocol.h"

#include <array>
#include <libtelnet.h>
#include <new>
#include <utility>

namespace {

// What the server agrees to when the client asks first; the rest it refuses.
constexpr std::array<telnet_telopt_t, 6> OPTIONS = {{
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_NAWS, TELNET_WONT, TELNET_DO},
    {TELNET_TELOPT_TTYPE, TELNET_WONT, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
}};

constexpr std::size_t NAWS_BYTES = 4;
constexpr char CARRIAGE_RETURN = '\r';
constexpr char CTRL_C = '\x03';

void onEvent(telnet_t* /*telnet*/, telnet_event_t* event, void* self) {
    static_cast<TelnetProtocol*>(self)->handle(*event);
}

int bigEndian16(std::string_view bytes, std::size_t at) {
    return (static_cast<unsigned char>(bytes[at]) << 8) | static_cast<unsigned char>(bytes[at + 1]);
}

} // namespace

TelnetProtocol::TelnetProtocol() : telnet_(telnet_init(OPTIONS.data(), onEvent, 0, this)) {
    if (telnet_ == nullptr) {
        throw std::bad_alloc();
    }
    telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_ECHO);
    telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
    telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_NAWS);
    telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_TTYPE);
    telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_BINARY);
    telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_BINARY);
}

TelnetProtocol::~TelnetProtocol() {
    telnet_free(telnet_);
}

void TelnetProtocol::receive(std::span<const std::uint8_t> bytes) {
    if (!failed_) {
        telnet_recv(telnet_, reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
}

void TelnetProtocol::send(std::string_view data) {
    // Without binary, a carriage return goes as the protocol's CR NUL.
    if (binaryOut_) {
        telnet_send(telnet_, data.data(), data.size());
    } else {
        // Its formatting translates CR and LF; the data holds no NUL to end the string.
        static_cast<void>(
            telnet_printf(telnet_, "%.*s", static_cast<int>(data.size()), data.data()));
    }
}

std::string TelnetProtocol::takeOutgoing() {
    return std::exchange(outgoing_, {});
}

std::string TelnetProtocol::takeKeyBytes() {
    return std::exchange(keyBytes_, {});
}

std::optional<TerminalSize> TelnetProtocol::takeSize() {
    return std::exchange(size_, std::nullopt);
}

void TelnetProtocol::handle(const telnet_event_t& event) {
    switch (event.type) {
    case TELNET_EV_DATA:
        takeData({event.data.buffer, event.data.size});
        break;
    case TELNET_EV_SEND:
        outgoing_.append(event.data.buffer, event.data.size);
        break;
    case TELNET_EV_IAC:
        // A client in line mode sends Ctrl-C as the interrupt command.
        if (event.iac.cmd == TELNET_IP) {
            keyBytes_ += CTRL_C;
        }
        break;
    case TELNET_EV_WILL:
        if (event.neg.telopt == TELNET_TELOPT_TTYPE) {
            telnet_ttype_send(telnet_);
        }
        break;
    case TELNET_EV_DO:
        binaryOut_ = binaryOut_ || event.neg.telopt == TELNET_TELOPT_BINARY;
        break;
    case TELNET_EV_DONT:
        binaryOut_ = binaryOut_ && event.neg.telopt != TELNET_TELOPT_BINARY;
        break;
    case TELNET_EV_SUBNEGOTIATION:
        takeSubnegotiation(event.sub.telopt, {event.sub.buffer, event.sub.size});
        break;
    case TELNET_EV_TTYPE:
        if (event.ttype.cmd == TELNET_TTYPE_IS && event.ttype.name != nullptr) {
            takeType(event.ttype.name);
        }
        break;
    case TELNET_EV_ERROR:
        failed_ = true;
        break;
    default:
        break;
    }
}

// Enter comes as CR LF or CR NUL; the key decoder takes it as the CR alone.
void TelnetProtocol::takeData(std::string_view data) {
    for (const char byte : data) {
        if (afterCarriageReturn_ && (byte == '\n' || byte == '\0')) {
            afterCarriageReturn_ = false;
            continue;
        }
        afterCarriageReturn_ = byte == CARRIAGE_RETURN;
        keyBytes_ += byte;
    }
}

void TelnetProtocol::takeSubnegotiation(unsigned char option, std::string_view data) {
    if (option != TELNET_TELOPT_NAWS || data.size() != NAWS_BYTES) {
        return;
    }
    size_ = TerminalSize{bigEndian16(data, 0), bigEndian16(data, 2)};
    sizeAnswered_ = true;
}

// Kept to printable ASCII, as it goes into the log and is matched against names.
void TelnetProtocol::takeType(std::string_view name) {
    if (typeAnswered_) {
        return;
    }
    type_.clear();
    for (const char byte : name.substr(0, MAX_TYPE_BYTES)) {
        type_ += byte > ' ' && byte < '\x7f' ? byte : '?';
    }
    typeAnswered_ = true;
}
