// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "serve/loop/event_loop.h"

#include <cstdint>
#include <optional>
#include <string>

// From a connection's fiber: reads the PROXY protocol's header a load balancer puts first,
// and nothing after it, by untilNs. The client's address it names; the connection's own
// (ownAddress) where it names none, as the balancer's health checks send; nothing when no
// valid header came in time.
std::optional<std::string> readProxyPreamble(EventLoop& loop, int descriptor,
                                             const std::string& ownAddress, std::int64_t untilNs);
