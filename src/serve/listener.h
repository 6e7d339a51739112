// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "console/user_error.h"
#include "serve/endpoint.h"

#include <string_view>

// A port the server cannot listen on; what() names it and says why.
struct ListenError : UserError {
    using UserError::UserError;
};

// A listening TCP socket on the endpoint, non-blocking: "cannot listen for telnet on
// 127.0.0.1:2323: address already in use". Throws ListenError.
int listenOn(const Endpoint& endpoint, std::string_view protocol);

// Where the listening socket listens: the port the system chose for port 0.
Endpoint listeningEndpoint(int listener);
