// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

struct AVFormatContext;
struct AVIOContext;

// FFmpeg's output on an open file descriptor of a regular file, so that the muxer writes
// into a file the caller made (and renames into place once it is whole). The muxer may
// seek, and may read back what it wrote, as the MP4 muxer does to put its index first.
class DescriptorIo {
public:
    // Throws std::runtime_error when FFmpeg has no memory for it.
    explicit DescriptorIo(int descriptor);
    ~DescriptorIo();
    DescriptorIo(const DescriptorIo&) = delete;
    DescriptorIo& operator=(const DescriptorIo&) = delete;

    // Makes the context write through this, and open its second reading of the file here.
    void attach(AVFormatContext* context);
    // The first write error, as an errno value; 0 when none.
    int writeError() const { return writeError_; }

    // For FFmpeg's callbacks.
    int descriptor() const { return descriptor_; }
    void noteWriteError(int error);

private:
    int descriptor_;
    int writeError_ = 0;
    AVIOContext* io_ = nullptr;
};
