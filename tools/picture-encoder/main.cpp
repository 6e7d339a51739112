// SPDX-License-Identifier: GPL-2.0-or-later
// Turns the artwork files of the two built-in pictures into their crunched streams: a
// header of constants for the program and each stream as a raw file (the decoder's fuzzing
// starts from them).
#include "crunch_encoder.h"
#include "picture_art.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

// One built-in picture on its way through the program: the constant's name and the artwork path
// are known at the start, and the stream is filled in later. main parses and crunches each artwork
// in turn and writes its raw stream, then passes both pictures to headerText for the header. The
// header comes last because it needs the finished streams, and so an error in either artwork
// leaves an existing header untouched. Failures arrive as UserError and end the program with 1,
// wrong usage with 2.
struct Picture {
    std::string name;
    std::string artPath;
    std::vector<std::uint8_t> stream;
};

std::string headerText(const std::vector<Picture>& pictures) {
    std::ostringstream text;
    text << "#pragma once\n\n// Made by picture-encoder from";
    for (const Picture& picture : pictures) {
        text << ' ' << std::filesystem::path(picture.artPath).filename().string();
    }
    text << "; edit those.\n\n#include <array>\n#include <cstdint>\n";
    for (const Picture& picture : pictures) {
        text << "\ninline constexpr std::array<std::uint8_t, " << picture.stream.size() << "> "
             << picture.name << "{";
        for (std::size_t index = 0; index < picture.stream.size(); ++index) {
            // Without the conversion to int a std::uint8_t would be printed as a character. A new
            // line starts at index 0, 20, 40 and so on.
            text << (index % 20 == 0 ? "\n    " : " ") << int{picture.stream[index]} << ',';
        }
        text << "\n};\n";
        // The driver passes the length as a 16-bit count.
        text << "static_assert(" << picture.name << ".size() <= 65535);\n";
    }
    return text.str();
}

void writeFile(const std::filesystem::path& path, const std::string& content) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << content;
    // One check covers opening, writing and flushing, since a stream that has failed stays failed.
    // The flush brings out errors that buffering would hide until the destructor, which cannot
    // report them.
    if (!file.flush()) {
        throw UserError(path.string() + ": cannot be written");
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: picture-encoder HEADER STREAM_DIR PICTURE_ONE_ART PICTURE_TWO_ART\n";
        return 2;
    }
    try {
        std::vector<Picture> pictures{{"PICTURE_ONE", argv[3], {}}, {"PICTURE_TWO", argv[4], {}}};
        const std::filesystem::path streamDir = argv[2];
        std::error_code failure;
        // A directory that already exists is no error here. The overload with an error code is
        // used because the handler below catches only UserError, not the exception of the
        // filesystem library.
        std::filesystem::create_directories(streamDir, failure);
        if (failure) {
            throw UserError(streamDir.string() + ": " + failure.message());
        }
        for (Picture& picture : pictures) {
            picture.stream = crunchPicture(readPictureArt(picture.artPath));
            // The file is named after the artwork without its directory and extension, so
            // art/one.txt gives one.bin.
            writeFile(streamDir / (std::filesystem::path(picture.artPath).stem().string() + ".bin"),
                      std::string(picture.stream.begin(), picture.stream.end()));
        }
        writeFile(argv[1], headerText(pictures));
    } catch (const UserError& error) {
        std::cerr << "picture-encoder: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
