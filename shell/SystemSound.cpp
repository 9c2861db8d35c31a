#include "shell/SystemSound.h"

#include "platform/sound/AudioDevice.h"
#include "shell/WaveFile.h"

namespace mv {

namespace {

// Enough buffer at the device that a busy main thread never lets it run dry.
constexpr uint32_t SystemDeviceLatencyMs = 200;

// The wave a request names: the file, or its own copy of the bytes (an asynchronous sound
// outlives the caller's buffer). Null when there is no wave to play.
std::unique_ptr<TWaveStream> RequestedWave(const std::string& FileName,
                                           std::span<const uint8_t> Data, uint32_t Flags) {
    std::unique_ptr<TWaveStream> Wave;
    if (Flags & spFileName)
        Wave = std::make_unique<TWaveFileStream>(FileName);
    else if (Flags & spMemory)
        Wave = std::make_unique<TWaveStream>(std::make_unique<platform::TMemoryStream>(Data));
    if (!Wave || !Wave->Parse() || !IsPlayableWave(Wave->Info())) return nullptr;
    return Wave;
}

} // namespace

TSystemSoundPlayer::TSystemSoundPlayer(TDeviceFactory Factory) : FFactory(std::move(Factory)) {
    if (!FFactory)
        FFactory = [] {
            return platform::OpenSystemAudioDevice(platform::DefaultSystemAudioDevice, Rate,
                                                   SystemDeviceLatencyMs);
        };
}

TSystemSoundPlayer::~TSystemSoundPlayer() {
    Stop();
}

void TSystemSoundPlayer::Stop() {
    FStop = true;
    if (FThread.joinable()) FThread.join();
    FStop = false;
}

bool TSystemSoundPlayer::PlaySound(const std::string& FileName, std::span<const uint8_t> Data,
                                   uint32_t Flags) {
    // A request without a sound stops the one playing.
    if (!(Flags & (spFileName | spMemory))) {
        Stop();
        return true;
    }
    // Asked not to cut a sound off: refused while one plays.
    if ((Flags & spNoStop) && FBusy) return false;
    // The program never falls back to a default sound: a wave that cannot be read is silence.
    std::unique_ptr<TWaveStream> Wave = RequestedWave(FileName, Data, Flags);
    if (!Wave) return false;
    Stop();
    std::unique_ptr<platform::TAudioDevice> Device = FFactory();
    if (!Device) return false;
    FBusy = true;
    auto Resampler = std::make_shared<TWaveResampler>(std::move(Wave), Rate);
    std::shared_ptr<platform::TAudioDevice> Out(std::move(Device));
    FThread = std::thread([this, Resampler, Out] {
        std::vector<int16_t> Piece(PeriodFrames * 2);
        bool Ok = true;
        while (Ok && !FStop && !Resampler->Finished()) {
            const size_t N = Resampler->Read(Piece.data(), PeriodFrames);
            Ok = N > 0 && Out->Write(Piece.data(), N);
        }
        if (Ok && !FStop) Out->Drain();
        FBusy = false;
    });
    if (!(Flags & spAsync)) FThread.join();
    return true;
}

} // namespace mv
