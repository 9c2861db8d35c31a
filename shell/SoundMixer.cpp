/*
 * Mixes the started sounds into one stereo stream for the audio device. Start and StartFile both
 * end in StartStream, which parses the wave, opens the device and starts the worker thread when
 * first needed, then adds a voice. Run, on that thread, takes a period from each voice, sums,
 * clamps and writes it. FLock guards the voices, the id counter and FQuit, which callers and
 * worker share; FDevice is set before the thread starts, so Run reads it unlocked.
 */
#include "shell/SoundMixer.h"

#include <algorithm>

#include "platform/sound/AudioDevice.h"
#include "shell/WaveFile.h"

namespace mv {

namespace {

// About four periods of buffer at the server: short enough that a sound starts at once.
constexpr uint32_t DeviceLatencyMs = 100;

} // namespace

TSoundMixer::TSoundMixer(TDeviceFactory Factory) : FFactory(std::move(Factory)) {
    if (!FFactory)
        FFactory = [] { return platform::OpenAudioDevice("Mervolin", Rate, DeviceLatencyMs); };
}

TSoundMixer::~TSoundMixer() {
    {
        // Set under the lock, so the worker cannot miss it between testing its wait condition and
        // falling asleep; the join below would then never return.
        std::lock_guard Guard(FLock);
        FQuit = true;
    }
    FWake.notify_all();
    if (FThread.joinable()) FThread.join();
}

bool TSoundMixer::EnsureDevice() {
    if (FDevice) return true;
    if (FDeviceFailed) return false;
    FDevice = FFactory();
    if (!FDevice) {
        FDeviceFailed = true;
        return false;
    }
    FThread = std::thread([this] { Run(); });
    return true;
}

int32_t TSoundMixer::Start(std::span<const uint8_t> Wave) {
    return StartStream(
        std::make_unique<TWaveStream>(std::make_unique<platform::TMemoryStream>(Wave)));
}

int32_t TSoundMixer::StartFile(const std::string& FileName) {
    return StartStream(std::make_unique<TWaveFileStream>(FileName));
}

int32_t TSoundMixer::StartStream(std::unique_ptr<TWaveStream> Wave) {
    // Tested in this order so that a wave that cannot be played does not open the device.
    if (!Wave->Parse() || !IsPlayableWave(Wave->Info()) || !EnsureDevice()) return 0;
    TAudioStream V{0, std::make_unique<TWaveResampler>(std::move(Wave), Rate)};
    if (V.Wave->Finished()) return 0;
    std::lock_guard Guard(FLock);
    V.Id = FNextId++;
    if (FNextId <= 0) FNextId = 1;
    FVoices.push_back(std::move(V));
    FWake.notify_all();
    return FVoices.back().Id;
}

bool TSoundMixer::Playing(int32_t Voice) {
    std::lock_guard Guard(FLock);
    return std::any_of(FVoices.begin(), FVoices.end(),
                       [Voice](const TAudioStream& V) { return V.Id == Voice; });
}

void TSoundMixer::Stop(int32_t Voice) {
    std::lock_guard Guard(FLock);
    std::erase_if(FVoices, [Voice](const TAudioStream& V) { return V.Id == Voice; });
}

void TSoundMixer::Run() {
    std::vector<int32_t> Sum(PeriodFrames * 2);
    std::vector<int16_t> Out(PeriodFrames * 2), Piece(PeriodFrames * 2);
    for (;;) {
        {
            std::unique_lock Guard(FLock);
            FWake.wait(Guard, [this] { return FQuit || !FVoices.empty(); });
            if (FQuit) return;
            std::fill(Sum.begin(), Sum.end(), 0);
            bool Ended = false;
            for (TAudioStream& V : FVoices) {
                const size_t Frames = V.Wave->Read(Piece.data(), PeriodFrames);
                // A wave ending within the period gives fewer frames; it adds nothing to the rest
                // of Sum.
                for (size_t I = 0; I < Frames * 2; ++I)
                    Sum[I] += Piece[I];
                Ended = Ended || V.Wave->Finished();
            }
            if (Ended)
                std::erase_if(FVoices, [](const TAudioStream& V) { return V.Wave->Finished(); });
        }
        // Two voices at 30000 add up to 60000, which becomes 32767. The lock is free from here on,
        // so Start and Stop do not wait for a blocking write.
        for (size_t I = 0; I < Out.size(); ++I)
            Out[I] = int16_t(std::clamp(Sum[I], -32768, 32767));
        // Writing paces the loop: it blocks while the server's buffer is full.
        if (!FDevice->Write(Out.data(), PeriodFrames)) {
            std::lock_guard Guard(FLock);
            FVoices.clear();
        }
    }
}

} // namespace mv
