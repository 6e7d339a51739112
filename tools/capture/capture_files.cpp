// SPDX-License-Identifier: GPL-2.0-or-later
#include "capture_files.h"

#include "partial_files.h"

// Collects the output files of a run and puts them in place together. A new file is compared with
// the held ones by identity, not by the text of its path. Placing starts after settling has
// succeeded for all of them, and a failure undoes the files already placed, last first.
OutputFile& CaptureFiles::open(const std::string& option, const std::string& path) {
    auto file = std::make_unique<OutputFile>(path);
    for (const Named& named : files_) {
        if (named.file->identity() == file->identity()) {
            throw OutputError(path, named.option == option
                                        ? "named twice by " + option
                                        : "named by both " + named.option + " and " + option);
        }
    }
    files_.push_back({option, std::move(file)});
    return *files_.back().file;
}

void CaptureFiles::place() {
    // Files that are not sent straight settle first, so a failure among them throws before the
    // others settle.
    for (const bool straight : {false, true}) {
        for (const Named& named : files_) {
            if (named.file->sentStraight() == straight) {
                named.file->settle();
            }
        }
    }
    {
        const EndingSignalsHeld held;
        std::size_t placed = 0;
        try {
            for (; placed < files_.size(); ++placed) {
                files_[placed].file->place();
            }
        } catch (const OutputError&) {
            // The file whose place() threw is not counted in placed, so only the ones before it
            // are undone.
            while (placed > 0) {
                files_[--placed].file->unplace();
            }
            throw;
        }
    }
    for (const Named& named : files_) {
        named.file->dropPrevious();
    }
}
