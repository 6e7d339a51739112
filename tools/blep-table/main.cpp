// SPDX-License-Identifier: GPL-2.0-or-later
// Writes the band-limited step's table as a header, so that the program carries it ready
// made: computed when the program started, it was most of the processor time of its start.
#include "sound/blep_design.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: blep-table HEADER\n";
        return 2;
    }
    const BlepRows rows = designBlepRows();
    std::ostringstream text;
    text << "#pragma once\n\n// Made by blep-table from designBlepRows() "
            "(src/sound/blep_design.h).\n\n"
            "#include \"sound/blep_design.h\"\n\n"
            "inline constexpr BlepRows BLEP_ROWS{{\n";
    for (const BlepRow& row : rows) {
        text << "    {";
        for (std::size_t j = 0; j < row.size(); ++j) {
            // Hexadecimal floating point: each value exactly as computed.
            std::array<char, 32> value{};
            std::snprintf(value.data(), value.size(), "%a", static_cast<double>(row[j]));
            text << (j == 0 ? "" : ", ") << value.data() << 'f';
        }
        text << "},\n";
    }
    text << "}};\n";
    std::ofstream header(argv[1], std::ios::trunc);
    header << text.str();
    if (!header.flush()) {
        std::cerr << "blep-table: " << argv[1] << ": cannot be written\n";
        return 1;
    }
    return 0;
}
