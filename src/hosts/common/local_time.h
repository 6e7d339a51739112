// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "console/console_host.h"

// The local time of day, to the hundredth of a second.
TimeOfDay localTimeOfDay();
