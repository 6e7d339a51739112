// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "output_file.h"

#include <memory>
#include <string>
#include <vector>

// All the output files of one run: each opened before the run, so that a path that cannot
// be written costs nothing, and all put in place after it, or none.
class CaptureFiles {
public:
    // The option that names the file goes into the message when two options name one
    // file. Throws OutputError.
    OutputFile& open(const std::string& option, const std::string& path);

    // Every file gets its whole content; or, throwing OutputError, none of the files that
    // replace one is left, and every file that was there before holds what it held. What was
    // sent to a device, FIFO or socket cannot be called back: those are sent before anything
    // is placed, so that a failure there places nothing. A file replaced is swapped with its
    // temporary file, so that it can be swapped back; on a file system that cannot swap
    // (renameat2's RENAME_EXCHANGE) it is renamed over, and a later failure cannot undo that.
    void place();

private:
    struct Named {
        std::string option;
        std::unique_ptr<OutputFile> file;
    };
    std::vector<Named> files_;
};
