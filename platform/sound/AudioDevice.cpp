#include "platform/sound/AudioDevice.h"

#ifdef MV_HAVE_PULSE
#include <pulse/error.h>
#include <pulse/simple.h>
#endif

namespace mv::platform {

#ifdef MV_HAVE_PULSE

namespace {

class TPulseDevice : public TAudioDevice {
public:
    explicit TPulseDevice(pa_simple* S) : FStream(S) {}
    ~TPulseDevice() override { pa_simple_free(FStream); }
    TPulseDevice(const TPulseDevice&) = delete;
    TPulseDevice& operator=(const TPulseDevice&) = delete;

    bool Write(const int16_t* Frames, size_t FrameCount) override {
        int Error = 0;
        return pa_simple_write(FStream, Frames, FrameCount * 2 * sizeof(int16_t), &Error) == 0;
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
    Attr.tlength = uint32_t(uint64_t(Rate) * LatencyMs / 1000 * 4);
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

} // namespace mv::platform
