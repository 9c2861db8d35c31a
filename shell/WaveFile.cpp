#include "shell/WaveFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace mv {

namespace {

uint32_t Get32(const uint8_t* P) {
    return uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24;
}
uint16_t Get16(const uint8_t* P) {
    return uint16_t(P[0] | P[1] << 8);
}

// One sample of a channel as a value in -1 .. 1.
float SampleAt(const uint8_t* P, const TWaveFormat& F) {
    switch (F.BitsPerSample) {
    case 8:
        return (float(P[0]) - 128.0f) / 128.0f;
    case 16:
        return float(int16_t(Get16(P))) / 32768.0f;
    case 24: {
        int32_t V = int32_t(uint32_t(P[0]) << 8 | uint32_t(P[1]) << 16 | uint32_t(P[2]) << 24);
        return float(V >> 8) / 8388608.0f;
    }
    case 32:
        if (F.FormatTag == 3) {
            float V;
            std::memcpy(&V, P, 4);
            return std::isfinite(V) ? std::clamp(V, -1.0f, 1.0f) : 0.0f;
        }
        return float(int32_t(Get32(P))) / 2147483648.0f;
    default:
        return 0.0f;
    }
}

int16_t ToInt16(float V) {
    return int16_t(std::lround(std::clamp(V, -1.0f, 1.0f) * 32767.0f));
}

} // namespace

TWaveInfo ParseWave(std::span<const uint8_t> Bytes) {
    TWaveInfo Info;
    if (Bytes.size() < 12 || std::memcmp(Bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(Bytes.data() + 8, "WAVE", 4) != 0)
        return Info;
    size_t Pos = 12;
    bool HasDataChunk = false;
    while (Bytes.size() - Pos >= 8) {
        const uint8_t* Head = Bytes.data() + Pos;
        const size_t Size = Get32(Head + 4);
        Pos += 8;
        const size_t Left = Bytes.size() - Pos;
        if (std::memcmp(Head, "\0\0\0\0", 4) == 0) break;
        if (std::memcmp(Head, "fmt ", 4) == 0) {
            if (Size < 16 || Left < 16) return TWaveInfo{};
            const uint8_t* F = Bytes.data() + Pos;
            Info.Format = {Get16(F),     Get16(F + 2),  Get32(F + 4),
                           Get32(F + 8), Get16(F + 12), Get16(F + 14)};
            Info.HasFormat = true;
        } else if (std::memcmp(Head, "data", 4) == 0 && !HasDataChunk) {
            HasDataChunk = true;
            Info.DataOffset = Pos;
            Info.DataSize = std::min(Size, Left);
        }
        // The next chunk starts after this one's pad byte when its size is odd.
        const size_t Skip = Size + (Size & 1);
        if (Skip >= Left) break;
        Pos += Skip;
    }
    if (!Info.HasFormat) Info.DataSize = 0;
    return Info;
}

bool IsPlayableWave(const TWaveInfo& Info) {
    const TWaveFormat& F = Info.Format;
    if (!Info.HasData() || F.Channels == 0 || F.SamplesPerSec == 0 || F.SamplesPerSec > 384000)
        return false;
    const bool Pcm = F.FormatTag == 1 || F.FormatTag == 0xFFFE; // 0xFFFE: extensible
    const bool Float = F.FormatTag == 3 && F.BitsPerSample == 32;
    const bool Bits = F.BitsPerSample == 8 || F.BitsPerSample == 16 || F.BitsPerSample == 24 ||
                      F.BitsPerSample == 32;
    return (Pcm && Bits) || Float;
}

std::vector<int16_t> DecodeWaveFrames(std::span<const uint8_t> Bytes, const TWaveInfo& Info,
                                      uint32_t Rate, size_t MaxFrames) {
    std::vector<int16_t> Out;
    if (!IsPlayableWave(Info) || Rate == 0 || Info.DataOffset > Bytes.size() ||
        Info.DataSize > Bytes.size() - Info.DataOffset)
        return Out;
    const TWaveFormat& F = Info.Format;
    const size_t SampleBytes = F.BitsPerSample / 8;
    // The block alignment of the file is not trusted: a frame is channels x sample size.
    const size_t FrameBytes = SampleBytes * F.Channels;
    const size_t InFrames = Info.DataSize / FrameBytes;
    if (InFrames == 0) return Out;
    const uint8_t* Data = Bytes.data() + Info.DataOffset;
    const double Step = double(F.SamplesPerSec) / Rate;
    const size_t OutFrames =
        std::min(MaxFrames, size_t(std::floor(double(InFrames - 1) / Step)) + 1);
    Out.resize(OutFrames * 2);
    auto Channel = [&](size_t Frame, unsigned C) {
        return SampleAt(Data + Frame * FrameBytes + size_t(C) * SampleBytes, F);
    };
    for (size_t I = 0; I < OutFrames; ++I) {
        const double Where = I * Step;
        const size_t A = std::min(size_t(Where), InFrames - 1);
        const size_t B = std::min(A + 1, InFrames - 1);
        const float T = float(Where - double(A));
        for (unsigned C = 0; C < 2; ++C) {
            const unsigned Src = F.Channels == 1 ? 0 : C;
            const float V = Channel(A, Src) * (1 - T) + Channel(B, Src) * T;
            Out[I * 2 + C] = ToInt16(V);
        }
    }
    return Out;
}

} // namespace mv
