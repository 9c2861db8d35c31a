// The desktop's audio output: one playback stream of 16-bit stereo frames to the sound server.
// The program mixes its own sounds and writes the mix here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace mv::platform {

class TAudioDevice {
public:
    virtual ~TAudioDevice() = default;
    // Queues interleaved stereo frames; blocks while the server's buffer is full. False when
    // the server went away.
    virtual bool Write(const int16_t* Frames, size_t FrameCount) = 0;
};

// A playback stream at Rate frames a second with about LatencyMs of buffer; null when no
// sound server answers (no output: the program stays silent).
std::unique_ptr<TAudioDevice> OpenAudioDevice(const std::string& AppName, uint32_t Rate,
                                              uint32_t LatencyMs);

} // namespace mv::platform
