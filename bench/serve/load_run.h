// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "serve/load_plan.h"
#include "serve/viewer_record.h"

#include <sys/socket.h>
#include <vector>

// Which viewers read how: the sampled, slow and stalled ones spread evenly over the
// arrivals, so that each kind arrives throughout.
std::vector<ViewerKind> spreadKinds(const LoadPlan& plan);

// Opens the plan's connections to the server as they are due, plays a telnet client on
// each, reads as each viewer's kind reads, and closes each after its watching time; returns
// when every viewer is closed. The viewers are shared out among the plan's threads, each
// with an epoll set of its own.
std::vector<ViewerRecord> runLoad(const LoadPlan& plan, const sockaddr_storage& server,
                                  socklen_t serverLength);
