// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "serve/load_plan.h"
#include "serve/server_process.h"
#include "serve/viewer_record.h"

#include <cstdint>
#include <vector>

// Which viewers read how: the sampled, slow and stalled ones spread evenly over the
// arrivals, so that each kind arrives throughout.
std::vector<ViewerKind> spreadKinds(const LoadPlan& plan);

// The SSH viewers begin to arrive this long after the others' time is up: the others' last
// negotiations are over before the first login, and the last of the others has left this
// long before the first SSH viewer is closed, so that the server's cost of each kind can be
// read from a window of its own.
inline constexpr std::int64_t SSH_AFTER_OTHERS_MS = 2000;

// When the viewer of that index connects, from the run's start: the telnet ones evenly over
// the plan's arrival time, then after SSH_AFTER_OTHERS_MS the SSH ones over theirs.
std::int64_t arrivalNs(const LoadPlan& plan, int index);

// Opens the plan's connections to the server as they are due, plays a telnet or (at the
// ssh address) an SSH client on each, reads as each viewer's kind reads, and closes each after its
// watching time; returns when every viewer is closed. The viewers are shared out among the plan's
// threads, each with an epoll set of its own.
std::vector<ViewerRecord> runLoad(const LoadPlan& plan, const ServerAddress& telnet,
                                  const ServerAddress& ssh);
