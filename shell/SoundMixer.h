// The program's own mixer: every started sound is a voice that reads its wave (from its own
// copy of the bytes, or from the file) and converts it to 16-bit stereo at the output's rate a
// period at a time; a worker thread adds the voices up period by period and writes the mix to
// the sound server, so several sounds sound at once and a long sound is never held whole.
// Without a sound server nothing starts (the sound manager then plays one sound at a time
// straight to the audio device).
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "shell/SoundManager.h"
#include "shell/WaveFile.h"

namespace mv {

namespace platform {
class TAudioDevice;
}

class TSoundMixer : public TSoundOutput {
public:
    static constexpr uint32_t Rate = 44100;
    // A period of mixing (about 23 ms).
    static constexpr size_t PeriodFrames = 1024;

    using TDeviceFactory = std::function<std::unique_ptr<platform::TAudioDevice>()>;
    // The device is opened on the first sound; the default factory opens the sound server's
    // stream.
    explicit TSoundMixer(TDeviceFactory Factory = {});
    ~TSoundMixer() override;
    TSoundMixer(const TSoundMixer&) = delete;
    TSoundMixer& operator=(const TSoundMixer&) = delete;

    bool Open() override { return EnsureDevice(); }
    int32_t Start(std::span<const uint8_t> Wave) override;
    int32_t StartFile(const std::string& FileName) override;
    bool Playing(int32_t Voice) override;
    void Stop(int32_t Voice) override;
    // False once opening the device failed (the rest of the run is silent).
    bool OutputAvailable() const { return !FDeviceFailed; }

private:
    // One playing sound: its wave and where it has got to.
    struct TAudioStream {
        int32_t Id;
        std::unique_ptr<TWaveResampler> Wave;
    };
    bool EnsureDevice();
    int32_t StartStream(std::unique_ptr<TWaveStream> Wave);
    void Run();

    TDeviceFactory FFactory;
    std::unique_ptr<platform::TAudioDevice> FDevice;
    bool FDeviceFailed = false;
    std::thread FThread;
    std::mutex FLock;
    std::condition_variable FWake;
    std::vector<TAudioStream> FVoices;
    int32_t FNextId = 1;
    bool FQuit = false;
};

} // namespace mv
