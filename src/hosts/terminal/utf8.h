// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <string>

// Appends the character's UTF-8 bytes.
void appendUtf8(std::string& out, char32_t character);
