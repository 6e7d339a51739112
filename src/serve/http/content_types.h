// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <string_view>

// The Content-Type a file of the web page is sent with, by its name's extension; a
// browser compiles WebAssembly as it arrives only when it comes as application/wasm.
std::string_view contentTypeFor(std::string_view fileName);
