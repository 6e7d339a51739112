// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/alsa_audio/alsa_stream.h"

#include "hosts/common/monotonic_clock.h"
#include "sound/sound_format.h"

#include <algorithm>
#include <alsa/asoundlib.h>
#include <cerrno>
#include <poll.h>
#include <vector>

namespace {

void quietAlsaError(const char* /*file*/, int /*line*/, const char* /*function*/, int /*error*/,
                    const char* /*format*/, ...) {}

// The device is opened non-blocking and waited on with poll, beside the speaker's abandon
// flag: a blocking write to a sound server that has stopped (through ALSA's pulse plugin)
// would wait for good.
class AlsaStream final : public SoundStream {
public:
    AlsaStream(snd_pcm_t* pcm, int heldBlocks, int abandonFd)
        : pcm_(pcm), heldBlocks_(heldBlocks), abandonFd_(abandonFd) {}
    ~AlsaStream() override {
        // Ignored: the device is closed either way.
        static_cast<void>(snd_pcm_drop(pcm_));
        static_cast<void>(snd_pcm_close(pcm_));
    }
    AlsaStream(const AlsaStream&) = delete;
    AlsaStream& operator=(const AlsaStream&) = delete;

    // The whole block, through underruns (the thread woke too late) and a suspended device.
    bool write(std::span<const std::int16_t> block) override {
        std::size_t written = 0;
        while (written < block.size()) {
            const snd_pcm_sframes_t count =
                snd_pcm_writei(pcm_, block.data() + written, block.size() - written);
            if (count >= 0) {
                written += static_cast<std::size_t>(count);
            } else if (count == -EAGAIN) {
                if (!awaitRoom()) {
                    return false;
                }
            } else if (snd_pcm_recover(pcm_, static_cast<int>(count), 1) < 0) {
                return false;
            }
        }
        return true;
    }

    // What the device holds plays out in its own time, which is waited for.
    void drain() override {
        snd_pcm_sframes_t heldFrames = 0;
        if (snd_pcm_delay(pcm_, &heldFrames) < 0 || heldFrames <= 0) {
            return;
        }
        const std::int64_t heldMs = heldFrames * 1000 / SAMPLE_RATE_HZ + 1;
        pollfd abandon{abandonFd_, POLLIN, 0};
        // Ignored: either way the wait is over.
        static_cast<void>(
            poll(&abandon, 1,
                 static_cast<int>(std::min<std::int64_t>(heldMs, SoundStream::DRAIN_PATIENCE_MS))));
    }

    int heldBlocks() const override { return heldBlocks_; }

private:
    // Until the device has room for a write, or reports an error that the write then
    // meets; false once it has taken nothing for the patience, or the speaker gives up.
    bool awaitRoom() {
        const int deviceCount = snd_pcm_poll_descriptors_count(pcm_);
        if (deviceCount <= 0) {
            return false;
        }
        std::vector<pollfd> watched(static_cast<std::size_t>(deviceCount) + 1);
        const std::int64_t deadlineNs = monotonicNs() + WRITE_PATIENCE_MS * NS_PER_MS;
        for (;;) {
            if (snd_pcm_poll_descriptors(pcm_, watched.data(),
                                         static_cast<unsigned>(deviceCount)) != deviceCount) {
                return false;
            }
            watched.back() = {abandonFd_, POLLIN, 0};
            const std::int64_t leftNs = deadlineNs - monotonicNs();
            if (leftNs <= 0 ||
                poll(watched.data(), watched.size(), static_cast<int>(leftNs / NS_PER_MS + 1)) <
                    0 ||
                watched.back().revents != 0) {
                return false;
            }
            unsigned short events = 0;
            if (snd_pcm_poll_descriptors_revents(pcm_, watched.data(),
                                                 static_cast<unsigned>(deviceCount), &events) < 0) {
                return false;
            }
            if ((events & (POLLOUT | POLLERR)) != 0) {
                return true;
            }
        }
    }

    snd_pcm_t* pcm_;
    int heldBlocks_;
    int abandonFd_;
};

} // namespace

std::unique_ptr<SoundStream> openAlsaStream(const std::string& pcmName, int abandonFd) {
    static_cast<void>(snd_lib_error_set_handler(quietAlsaError));
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, pcmName.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
        return nullptr;
    }
    snd_pcm_hw_params_t* hardware = nullptr;
    snd_pcm_hw_params_alloca(&hardware);
    snd_pcm_uframes_t period = SoundStream::BLOCK_SAMPLES;
    snd_pcm_uframes_t buffer =
        snd_pcm_uframes_t{SoundStream::BLOCK_SAMPLES} * SoundStream::BUFFER_BLOCKS;
    // The library converts to whatever the device takes, so the stream is always this.
    const bool set =
        snd_pcm_hw_params_any(pcm, hardware) >= 0 &&
        snd_pcm_hw_params_set_access(pcm, hardware, SND_PCM_ACCESS_RW_INTERLEAVED) >= 0 &&
        snd_pcm_hw_params_set_format(pcm, hardware, SND_PCM_FORMAT_S16) >= 0 &&
        snd_pcm_hw_params_set_channels(pcm, hardware, 1) >= 0 &&
        snd_pcm_hw_params_set_rate(pcm, hardware, SAMPLE_RATE_HZ, 0) >= 0 &&
        snd_pcm_hw_params_set_period_size_near(pcm, hardware, &period, nullptr) >= 0 &&
        snd_pcm_hw_params_set_buffer_size_near(pcm, hardware, &buffer) >= 0 &&
        snd_pcm_hw_params(pcm, hardware) >= 0;
    if (!set) {
        snd_pcm_close(pcm);
        return nullptr;
    }
    // The sizes granted, which are near those asked for.
    static_cast<void>(snd_pcm_hw_params_get_period_size(hardware, &period, nullptr));
    static_cast<void>(snd_pcm_hw_params_get_buffer_size(hardware, &buffer));
    const auto held = static_cast<int>(buffer / std::max<snd_pcm_uframes_t>(period, 1));
    return std::make_unique<AlsaStream>(pcm, std::max(held, 1), abandonFd);
}
