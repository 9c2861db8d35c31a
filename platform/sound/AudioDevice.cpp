/*
 * Opens playback streams of interleaved 16-bit stereo frames, through PulseAudio or directly
 * through ALSA. Each of the two is compiled in by its own macro, and without it the matching open
 * function just returns null, so callers need no conditions of their own. A successful open hands
 * the library's handle to a device object, which releases it in its destructor. Sound still queued
 * then may go unheard, so Drain has to come before destruction when the end matters.
 */
#include "platform/sound/AudioDevice.h"

#ifdef MV_HAVE_PULSE
#include <pulse/error.h>
#include <pulse/simple.h>
#endif
#ifdef MV_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

namespace mv::platform {

#ifdef MV_HAVE_PULSE

namespace {

class TPulseDevice : public TAudioDevice {
public:
    // Takes over the stream; copying is disabled because a second owner would free it twice.
    explicit TPulseDevice(pa_simple* S) : FStream(S) {}
    ~TPulseDevice() override { pa_simple_free(FStream); }
    TPulseDevice(const TPulseDevice&) = delete;
    TPulseDevice& operator=(const TPulseDevice&) = delete;

    bool Write(const int16_t* Frames, size_t FrameCount) override {
        int Error = 0;
        // The library counts bytes, not frames: a frame is two 16-bit samples, so 441 frames make
        // 1,764 bytes.
        return pa_simple_write(FStream, Frames, FrameCount * 2 * sizeof(int16_t), &Error) == 0;
    }
    void Drain() override {
        int Error = 0;
        pa_simple_drain(FStream, &Error);
    }

private:
    pa_simple* FStream;
};

} // namespace

std::unique_ptr<TAudioDevice> OpenAudioDevice(const std::string& AppName, uint32_t Rate,
                                              uint32_t LatencyMs) {
    pa_sample_spec Spec{};
    Spec.format = PA_SAMPLE_S16LE;
    Spec.rate = Rate;
    Spec.channels = 2;
    // A short target length keeps a sound's start and its reported end close to what is heard.
    pa_buffer_attr Attr;
    Attr.maxlength = uint32_t(-1);
    // Bytes wanted in the server's buffer. At 44,100 frames a second and 50 ms this is 2,205
    // frames, or 8,820 bytes. The product is formed in 64 bits so it cannot overflow, and
    // multiplying by 4 last keeps the length at whole frames.
    Attr.tlength = uint32_t(uint64_t(Rate) * LatencyMs / 1000 * 4);
    // The value -1 leaves a setting to the server's default.
    Attr.prebuf = uint32_t(-1);
    Attr.minreq = uint32_t(-1);
    Attr.fragsize = uint32_t(-1);
    int Error = 0;
    pa_simple* S = pa_simple_new(nullptr, AppName.c_str(), PA_STREAM_PLAYBACK, nullptr,
                                 "Sound events", &Spec, nullptr, &Attr, &Error);
    if (!S) return nullptr;
    return std::make_unique<TPulseDevice>(S);
}

#else

std::unique_ptr<TAudioDevice> OpenAudioDevice(const std::string&, uint32_t, uint32_t) {
    return nullptr;
}

#endif

#ifdef MV_HAVE_ALSA

namespace {

// Library messages about missing cards would land on the terminal of every run without sound.
void QuietAlsaError(const char*, int, const char*, int, const char*, ...) {}

class TAlsaDevice : public TAudioDevice {
public:
    explicit TAlsaDevice(snd_pcm_t* Pcm) : FPcm(Pcm) {}
    ~TAlsaDevice() override {
        snd_pcm_drop(FPcm);
        snd_pcm_close(FPcm);
    }
    TAlsaDevice(const TAlsaDevice&) = delete;
    TAlsaDevice& operator=(const TAlsaDevice&) = delete;

    bool Write(const int16_t* Frames, size_t FrameCount) override {
        while (FrameCount > 0) {
            snd_pcm_sframes_t N = snd_pcm_writei(FPcm, Frames, FrameCount);
            // After a successful recovery N is 0, so nothing is advanced and the loop writes the
            // same frames again.
            if (N < 0) N = snd_pcm_recover(FPcm, int(N), 1); // an underrun restarts the stream
            if (N < 0) return false;
            // A write may take fewer frames than offered; the pointer moves two samples for each
            // one taken.
            Frames += size_t(N) * 2;
            FrameCount -= size_t(N);
        }
        return true;
    }
    void Drain() override { snd_pcm_drain(FPcm); }

private:
    snd_pcm_t* FPcm;
};

} // namespace

std::unique_ptr<TAudioDevice> OpenSystemAudioDevice(const std::string& Device, uint32_t Rate,
                                                    uint32_t LatencyMs) {
    // The handler applies to the whole process and must be set before the open, which is what
    // reports missing cards.
    snd_lib_error_set_handler(QuietAlsaError);
    snd_pcm_t* Pcm = nullptr;
    if (snd_pcm_open(&Pcm, Device.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0)
        return nullptr;
    // Opened without waiting for a busy device; writes then wait for room as usual.
    if (snd_pcm_nonblock(Pcm, 0) < 0 ||
        snd_pcm_set_params(Pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 2, Rate, 1,
                           LatencyMs * 1000) < 0) {
        // No device object owns the handle yet, so it has to be closed here.
        snd_pcm_close(Pcm);
        return nullptr;
    }
    return std::make_unique<TAlsaDevice>(Pcm);
}

#else

std::unique_ptr<TAudioDevice> OpenSystemAudioDevice(const std::string&, uint32_t, uint32_t) {
    return nullptr;
}

#endif

} // namespace mv::platform
