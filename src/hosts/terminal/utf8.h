#pragma once

#include <string>

// Appends the character's UTF-8 bytes.
void appendUtf8(std::string& out, char32_t character);
