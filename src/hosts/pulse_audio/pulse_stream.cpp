// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/pulse_audio/pulse_stream.h"

#include "hosts/common/monotonic_clock.h"
#include "sound/sound_format.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <pulse/pulseaudio.h>

namespace {

constexpr std::uint32_t BLOCK_BYTES = SoundStream::BLOCK_SAMPLES * sizeof(std::int16_t);
constexpr std::int64_t WRITE_PATIENCE_NS = SoundStream::WRITE_PATIENCE_MS * NS_PER_MS;
constexpr std::int64_t DRAIN_PATIENCE_NS = SoundStream::DRAIN_PATIENCE_MS * NS_PER_MS;

class PulseStream final : public SoundStream {
public:
    // The main loop watches the speaker's abandon flag beside the server's socket, so that
    // whatever it waits for ends once the flag is raised.
    explicit PulseStream(int abandonFd) : mainloop_(pa_mainloop_new()) {
        pa_mainloop_api* api = pa_mainloop_get_api(mainloop_);
        abandonWatch_ = api->io_new(
            api, abandonFd, PA_IO_EVENT_INPUT,
            [](pa_mainloop_api*, pa_io_event*, int, pa_io_event_flags_t, void* abandoned) {
                *static_cast<bool*>(abandoned) = true;
            },
            &abandoned_);
    }
    ~PulseStream() override {
        if (stream_ != nullptr) {
            // Ignored: the stream is let go of either way.
            static_cast<void>(pa_stream_disconnect(stream_));
            pa_stream_unref(stream_);
        }
        if (context_ != nullptr) {
            pa_context_disconnect(context_);
            pa_context_unref(context_);
        }
        pa_mainloop_get_api(mainloop_)->io_free(abandonWatch_);
        pa_mainloop_free(mainloop_);
    }
    PulseStream(const PulseStream&) = delete;
    PulseStream& operator=(const PulseStream&) = delete;

    bool connect(const PulseClient& client);
    bool write(std::span<const std::int16_t> block) override;
    void drain() override;
    // What the stream holds, and the block the server's output takes from it as it starts.
    int heldBlocks() const override {
        const pa_buffer_attr* granted = pa_stream_get_buffer_attr(stream_);
        const int streamBlocks =
            granted == nullptr ? BUFFER_BLOCKS : static_cast<int>(granted->tlength / BLOCK_BYTES);
        return std::max(streamBlocks, 1) + 1;
    }

private:
    bool failed() const {
        return abandoned_ || !PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)) ||
               (stream_ != nullptr && !PA_STREAM_IS_GOOD(pa_stream_get_state(stream_)));
    }
    // Runs the main loop until done() holds, for patienceNs at most (forever without);
    // false when it does not come to hold, or the server has failed.
    template <typename Done>
    bool runUntil(Done done, std::optional<std::int64_t> patienceNs);

    pa_mainloop* mainloop_;
    pa_io_event* abandonWatch_;
    bool abandoned_ = false;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
};

template <typename Done>
bool PulseStream::runUntil(Done done, std::optional<std::int64_t> patienceNs) {
    const std::optional<std::int64_t> deadlineNs =
        patienceNs ? std::optional(monotonicNs() + *patienceNs) : std::nullopt;
    while (!done()) {
        if (failed()) {
            return false;
        }
        int timeoutUs = -1;
        if (deadlineNs) {
            const std::int64_t leftNs = *deadlineNs - monotonicNs();
            if (leftNs <= 0) {
                return false;
            }
            timeoutUs = static_cast<int>(std::min<std::int64_t>(leftNs / 1000 + 1, INT_MAX));
        }
        if (pa_mainloop_prepare(mainloop_, timeoutUs) < 0 || pa_mainloop_poll(mainloop_) < 0 ||
            pa_mainloop_dispatch(mainloop_) < 0) {
            return false;
        }
    }
    return !failed();
}

bool PulseStream::connect(const PulseClient& client) {
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, client.applicationName.c_str());
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ICON_NAME, client.iconName.c_str());
    pa_proplist_sets(properties, PA_PROP_MEDIA_ROLE, "game");
    context_ = pa_context_new_with_proplist(pa_mainloop_get_api(mainloop_), nullptr, properties);
    pa_proplist_free(properties);
    if (context_ == nullptr ||
        pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
        !runUntil([this] { return pa_context_get_state(context_) == PA_CONTEXT_READY; },
                  std::nullopt)) {
        return false;
    }
    const pa_sample_spec format{PA_SAMPLE_S16NE, SAMPLE_RATE_HZ, 1};
    stream_ = pa_stream_new(context_, client.applicationName.c_str(), &format, nullptr);
    if (stream_ == nullptr) {
        return false;
    }
    // Early requests: the server's output takes a block at a time, as a sound card with
    // periods of a block would, and asks for the next block each time it has taken one; the
    // stream then holds a block more than asked. It starts playing once the first block is
    // in.
    // (Asked for the least latency instead, the server would run its output every half
    // millisecond, at twice its processor time.)
    pa_buffer_attr buffer{};
    buffer.maxlength = UINT32_MAX;
    buffer.tlength = BLOCK_BYTES * SoundStream::BUFFER_BLOCKS;
    buffer.prebuf = BLOCK_BYTES;
    buffer.minreq = BLOCK_BYTES;
    buffer.fragsize = UINT32_MAX;
    return pa_stream_connect_playback(stream_, nullptr, &buffer, PA_STREAM_EARLY_REQUESTS, nullptr,
                                      nullptr) >= 0 &&
           runUntil([this] { return pa_stream_get_state(stream_) == PA_STREAM_READY; },
                    std::nullopt);
}

// What is written goes to the server from the main loop, as the next write waits for room
// or the drain for the end.
bool PulseStream::write(std::span<const std::int16_t> block) {
    const std::size_t bytes = block.size_bytes();
    const bool room = runUntil(
        [this, bytes] {
            const std::size_t writable = pa_stream_writable_size(stream_);
            return writable != static_cast<std::size_t>(-1) && writable >= bytes;
        },
        WRITE_PATIENCE_NS);
    return room && pa_stream_write(stream_, block.data(), bytes, nullptr, 0, PA_SEEK_RELATIVE) >= 0;
}

void PulseStream::drain() {
    bool drained = false;
    pa_operation* operation = pa_stream_drain(
        stream_, [](pa_stream*, int, void* done) { *static_cast<bool*>(done) = true; }, &drained);
    if (operation == nullptr) {
        return;
    }
    // Ignored: the stream is closed after it whether or not it was played out.
    static_cast<void>(runUntil([&drained] { return drained; }, DRAIN_PATIENCE_NS));
    if (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) {
        // So that its callback, which would be told of a flag gone by then, never comes.
        pa_operation_cancel(operation);
    }
    pa_operation_unref(operation);
}

} // namespace

std::unique_ptr<SoundStream> openPulseStream(const PulseClient& client, int abandonFd) {
    auto stream = std::make_unique<PulseStream>(abandonFd);
    if (!stream->connect(client)) {
        return nullptr;
    }
    return stream;
}
