// The program's own mixer: every started sound is a voice, converted to 16-bit stereo at the
// output's rate when it starts; a worker thread adds the voices up period by period and writes
// the mix to the audio device, so several sounds sound at once. Without a device (no sound
// server) nothing starts and the program is silent.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "shell/SoundManager.h"

namespace mv {

namespace platform {
class TAudioDevice;
}

class TSoundMixer : public TSoundOutput {
public:
    static constexpr uint32_t Rate = 44100;
    // A period of mixing (about 23 ms), and the longest sound kept (the rest is cut).
    static constexpr size_t PeriodFrames = 1024;
    static constexpr size_t MaxVoiceFrames = size_t(Rate) * 120;

    using TDeviceFactory = std::function<std::unique_ptr<platform::TAudioDevice>()>;
    // The device is opened on the first sound; the default factory opens the sound server's
    // stream.
    explicit TSoundMixer(TDeviceFactory Factory = {});
    ~TSoundMixer() override;
    TSoundMixer(const TSoundMixer&) = delete;
    TSoundMixer& operator=(const TSoundMixer&) = delete;

    int32_t Start(std::span<const uint8_t> Wave) override;
    bool Playing(int32_t Voice) override;
    void Stop(int32_t Voice) override;
    void Wait(int32_t Voice, int32_t TimeoutMs) override;
    // False once opening the device failed (the rest of the run is silent).
    bool OutputAvailable() const { return !FDeviceFailed; }

private:
    struct TVoice {
        int32_t Id;
        std::vector<int16_t> Frames; // interleaved stereo
        size_t Pos = 0;              // next frame to mix
    };
    bool EnsureDevice();
    void Run();

    TDeviceFactory FFactory;
    std::unique_ptr<platform::TAudioDevice> FDevice;
    bool FDeviceFailed = false;
    std::thread FThread;
    std::mutex FLock;
    std::condition_variable FWake, FDone;
    std::vector<TVoice> FVoices;
    int32_t FNextId = 1;
    bool FQuit = false;
};

} // namespace mv
