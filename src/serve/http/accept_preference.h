// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <string_view>

// Whether a request's Accept header (its values joined by commas; empty when there was
// none) ranks text/html above text/plain: a browser's does, curl's and wget's "*/*" does
// not. Each type takes the quality of the most specific range that matches it.
bool prefersHtml(std::string_view accept);
