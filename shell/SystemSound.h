// The single-sound way of playing: one sound at a time straight to the system's audio device,
// the way sounds go when the mixer has no sound server, while a sound must be heard to its end
// before the caller goes on (the exit sound), and after the mixer refused a sound.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "shell/SoundManager.h"

namespace mv {

namespace platform {
class TAudioDevice;
}

class TSystemSoundPlayer : public TSystemSoundOutput {
public:
    static constexpr uint32_t Rate = 44100;
    static constexpr size_t PeriodFrames = 1024;

    using TDeviceFactory = std::function<std::unique_ptr<platform::TAudioDevice>()>;
    // The device is opened for each sound; the default factory opens the system's default
    // audio device.
    explicit TSystemSoundPlayer(TDeviceFactory Factory = {});
    ~TSystemSoundPlayer() override;
    TSystemSoundPlayer(const TSystemSoundPlayer&) = delete;
    TSystemSoundPlayer& operator=(const TSystemSoundPlayer&) = delete;

    bool PlaySound(const std::string& FileName, std::span<const uint8_t> Data,
                   uint32_t Flags) override;
    bool Playing() const { return FBusy; }

private:
    void Stop();

    TDeviceFactory FFactory;
    std::thread FThread;
    std::atomic<bool> FBusy{false}, FStop{false};
};

} // namespace mv
