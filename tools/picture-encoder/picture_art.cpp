// SPDX-License-Identifier: GPL-2.0-or-later
#include "picture_art.h"

#include "console/screen_memory.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

namespace {

// Reads an artwork file into rows of cells, each a code page 437 character with its attribute. The
// text is first split into numbered lines, then findSections collects the legend and locates the
// two grids, and last decodeRow joins each character line with its colour line. Since rows are
// decoded only after the whole file has been scanned, legend entries may stand before, between or
// after the grids. Faults are thrown as ArtError with their line number, and readPictureArt puts
// the path in front.
constexpr char REPEAT_COLOUR = '.';

// The block elements an artwork may use, in UTF-8 and in code page 437.
struct Block {
    std::string_view utf8;
    std::uint8_t code;
};
constexpr std::array<Block, 3> BLOCKS{{
    {"\xE2\x96\x88", 219}, // full block
    {"\xE2\x96\x84", 220}, // lower half block
    {"\xE2\x96\x80", 223}, // upper half block
}};

// A line without its line ending, numbered from 1 as in an editor, so that later steps can name it
// in an error.
struct Line {
    int number;
    std::string text;
};

// Empty lines are kept, because they count in the numbering and may be rows of a grid. A newline
// at the very end adds no further line: "a\n\nb\n" gives three.
std::vector<Line> splitLines(std::string_view text) {
    std::vector<Line> lines;
    int number = 1;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string line(text.substr(start, end - start));
        // The file is read in binary mode, so a Windows line ending leaves its carriage return
        // here; kept, it would count as a cell.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back({number++, line});
        start = end + 1;
    }
    return lines;
}

// The code page 437 characters of one grid line, from UTF-8.
std::vector<std::uint8_t> decodeCharacters(const Line& line) {
    std::vector<std::uint8_t> characters;
    const std::string& text = line.text;
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte >= 0x20 && byte < 0x7F) {
            characters.push_back(byte);
            ++at;
            continue;
        }
        const auto block = std::find_if(BLOCKS.begin(), BLOCKS.end(), [&](const Block& candidate) {
            // compare stops at the end of the text, so a block sequence cut short there simply
            // does not match and is reported below.
            return text.compare(at, candidate.utf8.size(), candidate.utf8) == 0;
        });
        if (block != BLOCKS.end()) {
            characters.push_back(block->code);
            at += block->utf8.size();
            continue;
        }
        // The position counts bytes, not cells: after one block of three bytes the next character
        // is at byte 4.
        throw ArtError(line.number, "a character other than printable ASCII, '█', '▄' or '▀' "
                                    "at byte " +
                                        std::to_string(at + 1));
    }
    return characters;
}

// When std::stoi throws, for text without a number or one too large, value stays -1 and the range
// check rejects it. The used length catches trailing text: "12x" uses 2 of 3 characters.
std::uint8_t parseAttribute(const Line& line, const std::string& text) {
    std::size_t used = 0;
    int value = -1;
    try {
        value = std::stoi(text, &used);
    } catch (const std::exception&) {
    }
    if (used != text.size() || value < 0 || value > 127) {
        throw ArtError(line.number, "an attribute is a number from 0 to 127, not '" + text + "'");
    }
    return static_cast<std::uint8_t>(value);
}

using Legend = std::map<char, std::uint8_t>;

// Expects the keyword to have been read from words already, and leaves a description after the
// attribute unread. A missing letter or attribute comes out as an empty string, which the checks
// reject.
void addColour(const Line& line, std::istringstream& words, Legend& legend) {
    std::string letter;
    std::string attribute;
    words >> letter >> attribute;
    if (letter.size() != 1 || letter[0] == REPEAT_COLOUR || letter[0] == ' ') {
        throw ArtError(line.number, "a colour's name is one character other than '.'");
    }
    // emplace keeps an existing entry and returns false in second, which is how a repeated name is
    // noticed.
    if (!legend.emplace(letter[0], parseAttribute(line, attribute)).second) {
        throw ArtError(line.number, "the colour '" + letter + "' is named twice");
    }
}

// The legend, and the index of the first line of each grid.
struct ArtSections {
    Legend legend;
    std::size_t charactersAt = 0;
    std::size_t coloursAt = 0;
};

ArtSections findSections(const std::vector<Line>& lines) {
    ArtSections sections;
    std::optional<std::size_t> charactersAt;
    std::optional<std::size_t> coloursAt;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const Line& line = lines[index];
        if (line.text.empty() || line.text[0] == '#') {
            continue;
        }
        std::istringstream words(line.text);
        std::string keyword;
        words >> keyword;
        if (keyword == "colour") {
            addColour(line, words, sections.legend);
        } else if (keyword == "characters" || keyword == "colours") {
            (keyword == "characters" ? charactersAt : coloursAt) = index + 1;
            // The last grid row is at index + 19, which must be a valid index: a keyword at index
            // 10 needs at least 30 lines. parsePictureArt relies on this when it indexes the
            // lines.
            if (index + ART_ROW_COUNT >= lines.size()) {
                throw ArtError(line.number, keyword + " needs " + std::to_string(ART_ROW_COUNT) +
                                                " lines after it");
            }
            // Skips the grid, so that its rows are not taken for comments, blank lines or
            // keywords. The loop's own increment then moves on to the line after it.
            index += ART_ROW_COUNT;
        } else {
            throw ArtError(line.number, "expected 'colour', 'characters' or 'colours'");
        }
    }
    if (!charactersAt || !coloursAt) {
        throw ArtError(static_cast<int>(lines.size()), "the file needs both grids");
    }
    sections.charactersAt = *charactersAt;
    sections.coloursAt = *coloursAt;
    return sections;
}

// One row's cells; previous is the colour of the cell written before, carried from row to
// row.
ArtRow decodeRow(const Line& characterLine, const Line& colourLine, const Legend& legend,
                 std::uint8_t& previous) {
    std::vector<std::uint8_t> characters = decodeCharacters(characterLine);
    // A colour takes one byte, so this line's size is the row's number of cells. The character
    // line has to be decoded before the two can be compared, as a block takes three bytes.
    const std::string& colours = colourLine.text;
    if (colours.size() > static_cast<std::size_t>(SCREEN_COLUMNS)) {
        throw ArtError(colourLine.number, "a row holds at most 80 cells");
    }
    if (characters.size() > colours.size()) {
        throw ArtError(characterLine.number, "more characters than its colour line has cells");
    }
    characters.resize(colours.size(), ' ');
    ArtRow row;
    for (std::size_t column = 0; column < colours.size(); ++column) {
        // With a as 7 and b as 15, the colours "a..b" give 7, 7, 7, 15. A row that starts with '.'
        // takes up the last colour of the rows above, and an empty row leaves previous as it was.
        if (colours[column] != REPEAT_COLOUR) {
            const auto entry = legend.find(colours[column]);
            if (entry == legend.end()) {
                throw ArtError(colourLine.number,
                               std::string("the colour '") + colours[column] + "' is not named");
            }
            previous = entry->second;
        }
        row.push_back({characters[column], previous});
    }
    return row;
}

} // namespace

PictureArt parsePictureArt(std::string_view text) {
    const std::vector<Line> lines = splitLines(text);
    const ArtSections sections = findSections(lines);
    PictureArt art;
    std::uint8_t previous = ART_COLOUR_BEFORE_FIRST;
    // Rows must be decoded from top to bottom, because previous passes from each one to the next.
    for (std::size_t row = 0; row < art.size(); ++row) {
        art[row] = decodeRow(lines[sections.charactersAt + row], lines[sections.coloursAt + row],
                             sections.legend, previous);
    }
    return art;
}

PictureArt readPictureArt(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw UserError(path + ": cannot be read");
    }
    std::ostringstream content;
    content << file.rdbuf();
    try {
        return parsePictureArt(content.str());
    } catch (const ArtError& error) {
        throw UserError(path + ": " + error.what());
    }
}
