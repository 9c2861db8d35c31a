#include "shell/SoundMixer.h"

#include <algorithm>
#include <chrono>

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
    const TWaveInfo Info = ParseWave(Wave);
    if (!IsPlayableWave(Info) || !EnsureDevice()) return 0;
    TVoice V{0, DecodeWaveFrames(Wave, Info, Rate, MaxVoiceFrames)};
    if (V.Frames.empty()) return 0;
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
                       [Voice](const TVoice& V) { return V.Id == Voice; });
}

void TSoundMixer::Stop(int32_t Voice) {
    std::lock_guard Guard(FLock);
    std::erase_if(FVoices, [Voice](const TVoice& V) { return V.Id == Voice; });
}

void TSoundMixer::Wait(int32_t Voice, int32_t TimeoutMs) {
    std::unique_lock Guard(FLock);
    FDone.wait_for(Guard, std::chrono::milliseconds(TimeoutMs), [&] {
        return std::none_of(FVoices.begin(), FVoices.end(),
                            [Voice](const TVoice& V) { return V.Id == Voice; });
    });
    Guard.unlock();
    // The voice has left the mix; the server's buffer still plays it out.
    std::this_thread::sleep_for(std::chrono::milliseconds(DeviceLatencyMs + 20));
}

void TSoundMixer::Run() {
    std::vector<int32_t> Sum(PeriodFrames * 2);
    std::vector<int16_t> Out(PeriodFrames * 2);
    for (;;) {
        {
            std::unique_lock Guard(FLock);
            FWake.wait(Guard, [this] { return FQuit || !FVoices.empty(); });
            if (FQuit) return;
            std::fill(Sum.begin(), Sum.end(), 0);
            for (TVoice& V : FVoices) {
                const size_t Frames = std::min(PeriodFrames, V.Frames.size() / 2 - V.Pos);
                const int16_t* Src = V.Frames.data() + V.Pos * 2;
                for (size_t I = 0; I < Frames * 2; ++I)
                    Sum[I] += Src[I];
                V.Pos += Frames;
            }
            const size_t Before = FVoices.size();
            std::erase_if(FVoices, [](const TVoice& V) { return V.Pos * 2 >= V.Frames.size(); });
            if (FVoices.size() != Before) FDone.notify_all();
        }
        for (size_t I = 0; I < Out.size(); ++I)
            Out[I] = int16_t(std::clamp(Sum[I], -32768, 32767));
        // Writing paces the loop: it blocks while the server's buffer is full.
        if (!FDevice->Write(Out.data(), PeriodFrames)) {
            std::lock_guard Guard(FLock);
            FVoices.clear();
            FDone.notify_all();
        }
    }
}

} // namespace mv
