// The desktop's audio output: playback streams of 16-bit stereo frames. The program mixes its
// own sounds and writes the mix to the sound server's stream; when no server answers, single
// sounds go straight to the system's audio device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace mv::platform {

class TAudioDevice {
public:
    virtual ~TAudioDevice() = default;
    // Queues interleaved stereo frames; blocks while the output's buffer is full. False when
    // the output went away.
    virtual bool Write(const int16_t* Frames, size_t FrameCount) = 0;
    // Returns once everything written has been heard.
    virtual void Drain() {}
};

// A playback stream at Rate frames a second with about LatencyMs of buffer; null when no
// sound server answers.
std::unique_ptr<TAudioDevice> OpenAudioDevice(const std::string& AppName, uint32_t Rate,
                                              uint32_t LatencyMs);

// The system's audio device "default" (or the named one): null when it is missing or busy.
// Opening never waits for a busy device. Closing drops what was not heard yet.
constexpr const char* DefaultSystemAudioDevice = "default";
std::unique_ptr<TAudioDevice> OpenSystemAudioDevice(const std::string& Device, uint32_t Rate,
                                                    uint32_t LatencyMs);

} // namespace mv::platform
