// SPDX-License-Identifier: GPL-2.0-or-later
#include "video/descriptor_io.h"

#include <cerrno>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

// Lets FFmpeg read, write and seek in a file through a descriptor that the caller opened. Each
// AVIOContext carries a FileView, and the callbacks readPacket, writePacket and seekTo work at
// that view's position. DescriptorIo opens the writing view when it is made, attach hands it to a
// format context, and openAgain adds another view when the muxer asks for the file once more. The
// views share the descriptor and the record of the first write error, but not their positions.
constexpr int BUFFER_BYTES = 1 << 16;

// One view of the file with a position of its own: the writer's, or a reader's beside it.
struct FileView {
    DescriptorIo* owner;
    off_t position = 0;
};

int readPacket(void* opaque, std::uint8_t* buffer, int size) {
    auto* view = static_cast<FileView*>(opaque);
    ssize_t count = 0;
    do {
        // pread takes the position as an argument and leaves the descriptor's own offset alone, so
        // one view's reading does not disturb another's writing.
        count = pread(view->owner->descriptor(), buffer, static_cast<std::size_t>(size),
                      view->position);
    } while (count < 0 && errno == EINTR);
    if (count < 0) {
        return AVERROR(errno);
    }
    // FFmpeg expects the end of the file as an error code of its own, not as a count of 0.
    if (count == 0) {
        return AVERROR_EOF;
    }
    view->position += count;
    return static_cast<int>(count);
}

int writePacket(void* opaque, std::uint8_t* buffer, int size) {
    auto* view = static_cast<FileView*>(opaque);
    int written = 0;
    // pwrite may take less than it is given: if it takes 40,000 of 65,536 bytes, the next turn
    // writes the other 25,536 from there.
    while (written < size) {
        const ssize_t count = pwrite(view->owner->descriptor(), buffer + written,
                                     static_cast<std::size_t>(size - written), view->position);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            // A count of 0 sets no errno, so EIO stands for it; going round again could loop
            // without end.
            const int error = count < 0 ? errno : EIO;
            view->owner->noteWriteError(error);
            return AVERROR(error);
        }
        written += static_cast<int>(count);
        view->position += count;
    }
    return size;
}

std::int64_t seekTo(void* opaque, std::int64_t offset, int whence) {
    auto* view = static_cast<FileView*>(opaque);
    struct stat status {};
    // FFmpeg may add AVSEEK_FORCE to whence as a flag, and it has to come off before the cases can
    // match.
    switch (whence & ~AVSEEK_FORCE) {
    // A question about the size, not a move: the position stays as it is.
    case AVSEEK_SIZE:
        if (fstat(view->owner->descriptor(), &status) != 0) {
            return AVERROR(errno);
        }
        return status.st_size;
    case SEEK_SET:
        // No system call is needed, since the next pread or pwrite takes the position from the
        // view.
        view->position = offset;
        return view->position;
    case SEEK_CUR:
        view->position += offset;
        return view->position;
    case SEEK_END:
        if (fstat(view->owner->descriptor(), &status) != 0) {
            return AVERROR(errno);
        }
        view->position = status.st_size + offset;
        return view->position;
    default:
        return AVERROR(EINVAL);
    }
}

AVIOContext* openView(DescriptorIo* owner, bool writing) {
    auto* buffer = static_cast<unsigned char*>(av_malloc(BUFFER_BYTES));
    auto* view = new FileView{owner};
    AVIOContext* io = buffer ? avio_alloc_context(buffer, BUFFER_BYTES, writing ? 1 : 0, view,
                                                  readPacket, writePacket, seekTo)
                             : nullptr;
    // Without a context nobody else holds the buffer and the view, so both are freed here;
    // otherwise they live until closeView.
    if (!io) {
        av_free(buffer);
        delete view;
    }
    return io;
}

void closeView(AVIOContext* io) {
    if (!io) {
        return;
    }
    // The flush calls writePacket, which needs the view, so it comes before the delete. The buffer
    // is freed through the context because FFmpeg may have replaced the one openView gave it.
    avio_flush(io);
    delete static_cast<FileView*>(io->opaque);
    av_freep(&io->buffer);
    avio_context_free(&io);
}

// The MP4 muxer opens the file it wrote once more, by its name, to move its index to the
// front; here that is a second view of the same descriptor.
int openAgain(AVFormatContext* context, AVIOContext** io, const char*, int flags, AVDictionary**) {
    // The name FFmpeg passes is ignored; the owner comes from the pointer that attach stored.
    auto* owner = static_cast<DescriptorIo*>(context->opaque);
    *io = openView(owner, (flags & AVIO_FLAG_WRITE) != 0);
    return *io ? 0 : AVERROR(ENOMEM);
}

int closeAgain(AVFormatContext*, AVIOContext* io) {
    closeView(io);
    return 0;
}

} // namespace

DescriptorIo::DescriptorIo(int descriptor) : descriptor_(descriptor) {
    io_ = openView(this, true);
    if (!io_) {
        throw std::runtime_error("out of memory");
    }
}

DescriptorIo::~DescriptorIo() {
    // This writes out what is still buffered, so the descriptor must still be open; closing it
    // stays with the caller.
    closeView(io_);
}

void DescriptorIo::attach(AVFormatContext* context) {
    context->pb = io_;
    // Tells FFmpeg that pb belongs to the caller and is not its own to close.
    context->flags |= AVFMT_FLAG_CUSTOM_IO;
    context->opaque = this;
    context->io_open = openAgain;
    context->io_close2 = closeAgain;
}

void DescriptorIo::noteWriteError(int error) {
    // Later errors do not replace the first: ENOSPC followed by EIO stays ENOSPC.
    if (writeError_ == 0) {
        writeError_ = error;
    }
}
