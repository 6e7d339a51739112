// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "capture_output.h"
#include "output_file.h"

#include <string>

// Every speaker change, one a line: "MS HZ" or "MS off".
class TonesOutput final : public CaptureOutput {
public:
    explicit TonesOutput(OutputFile& file) : file_(file) {}

    void onTone(const ToneChange& tone) override;
    void finish(std::int64_t endMs) override;

private:
    OutputFile& file_;
    std::string pending_; // lines not yet written, a block at a time
};

std::string toneLine(const ToneChange& tone);
