/*
 * Reads RIFF wave data and turns it into 16-bit stereo frames at a requested rate. ParseChunks
 * finds the format and the sample data; TWaveStream then presents just the sample data as a
 * stream, with positions counted from its start. TWaveResampler pulls frames from that stream
 * through a sliding window and interpolates between neighbours. A wave has to be parsed before it
 * is given to the resampler, which takes its format and length once, on construction.
 */
#include "shell/WaveFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

namespace mv {

namespace {

uint32_t Get32(const uint8_t* P) {
    return uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24;
}
uint16_t Get16(const uint8_t* P) {
    return uint16_t(P[0] | P[1] << 8);
}

// Bytes the caller keeps alive, read as a stream without a copy.
class TByteView : public platform::TStream {
public:
    explicit TByteView(std::span<const uint8_t> Bytes) : FBytes(Bytes) {}
    int64_t Read(void* Buffer, int64_t Count) override {
        // Limits the read to what is left. Count must not be negative, since std::clamp needs its
        // upper bound at or above the lower one.
        const int64_t N = std::clamp<int64_t>(int64_t(FBytes.size()) - FPos, 0, Count);
        if (N > 0) std::memcpy(Buffer, FBytes.data() + FPos, size_t(N));
        FPos += N;
        return N;
    }
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t Offset, platform::TSeekOrigin Origin) override {
        const int64_t Base = Origin == platform::TSeekOrigin::soBeginning ? 0
                             : Origin == platform::TSeekOrigin::soCurrent ? FPos
                                                                          : int64_t(FBytes.size());
        FPos = std::clamp<int64_t>(Base + Offset, 0, int64_t(FBytes.size()));
        return FPos;
    }
    int64_t Size() override { return int64_t(FBytes.size()); }
    void SetSize(int64_t) override {}

private:
    std::span<const uint8_t> FBytes;
    int64_t FPos = 0;
};

// Reads exactly Count bytes at Offset; false at the end of the source.
bool ReadAt(platform::TStream& S, uint64_t Offset, void* Buffer, size_t Count) {
    S.Seek(int64_t(Offset), platform::TSeekOrigin::soBeginning);
    return S.Read(Buffer, int64_t(Count)) == int64_t(Count);
}

// The chunk walk: the 12-byte header, then 8-byte chunk headers, each chunk skipped by its size
// and its pad byte; a zero identifier or the end of the source ends the walk.
TWaveInfo ParseChunks(platform::TStream& S) {
    TWaveInfo Info;
    const int64_t SourceSize = S.Size();
    if (SourceSize < 12) return Info;
    const uint64_t Total = uint64_t(SourceSize);
    uint8_t Head[12];
    if (!ReadAt(S, 0, Head, 12) || std::memcmp(Head, "RIFF", 4) != 0 ||
        std::memcmp(Head + 8, "WAVE", 4) != 0)
        return Info;
    uint64_t Pos = 12;
    bool HasDataChunk = false;
    // Pos stays at or below Total, because the walk stops unless the next skip is smaller than
    // what is left; the unsigned difference therefore cannot wrap.
    while (Total - Pos >= 8) {
        uint8_t Chunk[8] = {};
        if (!ReadAt(S, Pos, Chunk, 8)) break;
        const uint64_t Size = Get32(Chunk + 4);
        Pos += 8;
        const uint64_t Left = Total - Pos;
        if (std::memcmp(Chunk, "\0\0\0\0", 4) == 0) break;
        if (std::memcmp(Chunk, "fmt ", 4) == 0) {
            uint8_t F[16];
            // A format chunk shorter than 16 bytes makes the whole file unusable, even if sample
            // data was already found.
            if (Size < 16 || Left < 16 || !ReadAt(S, Pos, F, 16)) return TWaveInfo{};
            Info.Format = {Get16(F),     Get16(F + 2),  Get32(F + 4),
                           Get32(F + 8), Get16(F + 12), Get16(F + 14)};
            Info.HasFormat = true;
        } else if (std::memcmp(Chunk, "data", 4) == 0 && !HasDataChunk) {
            // The first data chunk counts, and the walk goes on after it, so a format chunk may
            // also follow the data.
            HasDataChunk = true;
            Info.DataOffset = size_t(Pos);
            // A chunk that claims more than the source holds is cut: 1000 bytes claimed with 400
            // left gives 400.
            Info.DataSize = size_t(std::min(Size, Left));
        }
        // The next chunk starts after this one's pad byte when its size is odd.
        const uint64_t Skip = Size + (Size & 1);
        if (Skip >= Left) break;
        Pos += Skip;
    }
    // Samples cannot be decoded without a format, so their size is set to zero.
    if (!Info.HasFormat) Info.DataSize = 0;
    return Info;
}

// One sample of a channel as a value in -1 .. 1.
float SampleAt(const uint8_t* P, const TWaveFormat& F) {
    switch (F.BitsPerSample) {
    case 8:
        // 8-bit samples are unsigned with silence at 128: 0 gives -1 and 255 gives about 0.992.
        return (float(P[0]) - 128.0f) / 128.0f;
    case 16:
        return float(int16_t(Get16(P))) / 32768.0f;
    case 24: {
        // The three bytes go into the upper part of the integer, so that the shift back by 8
        // extends the sign: FF FF FF becomes -1, not 16777215.
        int32_t V = int32_t(uint32_t(P[0]) << 8 | uint32_t(P[1]) << 16 | uint32_t(P[2]) << 24);
        return float(V >> 8) / 8388608.0f;
    }
    case 32:
        if (F.FormatTag == 3) {
            float V;
            std::memcpy(&V, P, 4);
            // Float samples may hold NaN or infinities, which become silence here; lround in
            // ToInt16 has no usable result for NaN.
            return std::isfinite(V) ? std::clamp(V, -1.0f, 1.0f) : 0.0f;
        }
        return float(int32_t(Get32(P))) / 2147483648.0f;
    default:
        return 0.0f;
    }
}

int16_t ToInt16(float V) {
    // Scaling by 32767 keeps both ends within int16_t: 1 gives 32767 and -1 gives -32767.
    return int16_t(std::lround(std::clamp(V, -1.0f, 1.0f) * 32767.0f));
}

// Input frames read from the wave at a time.
constexpr uint64_t WindowFrames = 4096;

} // namespace

TWaveInfo ParseWave(std::span<const uint8_t> Bytes) {
    TByteView View(Bytes);
    return ParseChunks(View);
}

// ---- TWaveStream -----------------------------------------------------------------------------

TWaveStream::TWaveStream(std::unique_ptr<platform::TStream> Source) : FSource(std::move(Source)) {}
TWaveStream::~TWaveStream() = default;

bool TWaveStream::Parse() {
    // Without a source the information is empty, and the result tells whether there is anything to
    // play.
    FInfo = FSource ? ParseChunks(*FSource) : TWaveInfo{};
    FPosition = 0;
    return FInfo.HasData();
}

int64_t TWaveStream::Read(void* Buffer, int64_t Count) {
    const int64_t N = std::clamp<int64_t>(Size() - FPosition, 0, Count);
    if (N <= 0 || !FSource) return 0;
    // The source is positioned before each read, because FPosition is kept apart from it and
    // ParseChunks leaves it elsewhere.
    FSource->Seek(int64_t(FInfo.DataOffset) + FPosition, platform::TSeekOrigin::soBeginning);
    const int64_t Got = std::max<int64_t>(FSource->Read(Buffer, N), 0);
    FPosition += Got;
    return Got;
}

int64_t TWaveStream::Seek(int64_t Offset, platform::TSeekOrigin Origin) {
    const int64_t Base = Origin == platform::TSeekOrigin::soBeginning ? 0
                         : Origin == platform::TSeekOrigin::soCurrent ? FPosition
                                                                      : Size();
    FPosition = std::clamp<int64_t>(Base + Offset, 0, Size());
    return FPosition;
}

namespace {

std::unique_ptr<platform::TStream> OpenWaveFile(const std::string& FileName, bool& Opened) {
    try {
        auto F = std::make_unique<platform::TFileStream>(std::filesystem::path(FileName),
                                                         platform::TFileStream::fmOpenRead);
        Opened = true;
        return F;
    } catch (const platform::EStreamError&) {
        Opened = false;
        // An empty stream stands in for a file that does not open, so the wave still has a source,
        // and parsing it finds nothing.
        return std::make_unique<platform::TMemoryStream>();
    }
}

} // namespace

TWaveFileStream::TWaveFileStream(const std::string& FileName)
    : TWaveStream(OpenWaveFile(FileName, FOpened)) {}

// ---- Formats and resampling ------------------------------------------------------------------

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

TWaveResampler::TWaveResampler(std::unique_ptr<TWaveStream> Wave, uint32_t Rate)
    : FWave(std::move(Wave)), FFormat(FWave->Info().Format) {
    // The block alignment of the file is not trusted: a frame is channels x sample size.
    FSampleBytes = std::max<size_t>(FFormat.BitsPerSample / 8, 1);
    FFrameBytes = FSampleBytes * std::max<size_t>(FFormat.Channels, 1);
    // An incomplete frame at the end of the data is dropped by the division.
    FInFrames = uint64_t(FWave->Size()) / FFrameBytes;
    // Input frames per output frame: 44100 played at 22050 gives 2, while a rate of 0 gives 0 and
    // so no output.
    FStep = Rate ? double(FFormat.SamplesPerSec) / Rate : 0;
    // The last output frame must not lie beyond the last input frame. Ten input frames with a step
    // of 2 give floor(9 / 2) + 1 = 5, at positions 0, 2, 4, 6 and 8.
    FOutFrames =
        FInFrames == 0 || FStep <= 0 ? 0 : uint64_t(std::floor(double(FInFrames - 1) / FStep)) + 1;
}

bool TWaveResampler::Load(uint64_t First) {
    FFirst = First;
    // First has to be below FInFrames, or the unsigned difference would wrap.
    FWindowFrames = std::min(WindowFrames, FInFrames - First);
    FWindow.resize(size_t(FWindowFrames * FFrameBytes));
    FWave->Seek(int64_t(First * FFrameBytes), platform::TSeekOrigin::soBeginning);
    const int64_t Got = FWave->Read(FWindow.data(), int64_t(FWindow.size()));
    // A file cut short while it plays ends the sound there.
    FWindowFrames = uint64_t(std::max<int64_t>(Got, 0)) / FFrameBytes;
    return FWindowFrames > 0;
}

float TWaveResampler::Sample(uint64_t Frame, unsigned Channel) const {
    // Frame is counted from the start of the wave and must lie in the loaded window; Read makes
    // sure of that before it calls.
    return SampleAt(FWindow.data() + size_t(Frame - FFirst) * FFrameBytes +
                        size_t(Channel) * FSampleBytes,
                    FFormat);
}

size_t TWaveResampler::Read(int16_t* Out, size_t Frames) {
    size_t Done = 0;
    while (Done < Frames && FNext < FOutFrames) {
        // The position is computed anew from the frame number, so rounding errors do not add up
        // over a long sound.
        const double Where = double(FNext) * FStep;
        const uint64_t A = std::min(uint64_t(Where), FInFrames - 1);
        // At the end of the wave the last frame is blended with itself.
        const uint64_t B = std::min(A + 1, FInFrames - 1);
        // Both neighbours must be in the window. With frames 0 to 4095 loaded, A = 4095 needs B =
        // 4096, so a new window starts at 4095 and the two overlap.
        if (A < FFirst || B >= FFirst + FWindowFrames) {
            if (!Load(A) || B >= FFirst + FWindowFrames) {
                FNext = FOutFrames; // the data ended early
                break;
            }
        }
        const float T = float(Where - double(A));
        for (unsigned C = 0; C < 2; ++C) {
            // Mono goes to both outputs; of more than two channels the first two are used.
            const unsigned Src = FFormat.Channels == 1 ? 0 : C;
            // Linear interpolation: position 2.25 takes 0.75 of frame 2 and 0.25 of frame 3.
            Out[Done * 2 + C] = ToInt16(Sample(A, Src) * (1 - T) + Sample(B, Src) * T);
        }
        ++Done;
        ++FNext;
    }
    return Done;
}

std::vector<int16_t> DecodeWaveFrames(std::span<const uint8_t> Bytes, const TWaveInfo& Info,
                                      uint32_t Rate, size_t MaxFrames) {
    std::vector<int16_t> Out;
    if (!IsPlayableWave(Info) || Rate == 0) return Out;
    auto Wave = std::make_unique<TWaveStream>(std::make_unique<TByteView>(Bytes));
    // The stream parses the bytes again, since the resampler works from the stream's own
    // information; the Info passed in serves as an early check.
    if (!Wave->Parse() || !IsPlayableWave(Wave->Info())) return Out;
    TWaveResampler R(std::move(Wave), Rate);
    Out.resize(size_t(std::min<uint64_t>(MaxFrames, R.TotalFrames())) * 2);
    // Sized for the expected frames first, then cut to those really read, two values a frame.
    Out.resize(R.Read(Out.data(), Out.size() / 2) * 2);
    return Out;
}

} // namespace mv
