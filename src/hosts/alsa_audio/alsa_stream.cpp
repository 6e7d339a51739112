// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/alsa_audio/alsa_stream.h"

#include "sound/sound_format.h"

#include <algorithm>
#include <alsa/asoundlib.h>

namespace {

void quietAlsaError(const char* /*file*/, int /*line*/, const char* /*function*/, int /*error*/,
                    const char* /*format*/, ...) {}

class AlsaStream final : public SoundStream {
public:
    AlsaStream(snd_pcm_t* pcm, int heldBlocks) : pcm_(pcm), heldBlocks_(heldBlocks) {}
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
            } else if (snd_pcm_recover(pcm_, static_cast<int>(count), 1) < 0) {
                return false;
            }
        }
        return true;
    }

    void drain() override {
        // Ignored: a device that cannot drain is dropped and closed all the same.
        static_cast<void>(snd_pcm_drain(pcm_));
    }

    int heldBlocks() const override { return heldBlocks_; }

private:
    snd_pcm_t* pcm_;
    int heldBlocks_;
};

} // namespace

std::unique_ptr<SoundStream> openAlsaStream(const std::string& pcmName) {
    static_cast<void>(snd_lib_error_set_handler(quietAlsaError));
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, pcmName.c_str(), SND_PCM_STREAM_PLAYBACK, 0) < 0) {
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
    return std::make_unique<AlsaStream>(pcm, std::max(held, 1));
}
