// RIFF WAVE sounds: where the sound data lies and what format it has (TWaveStream, a view of
// the "data" chunk of a wave held in another stream, or in a file with TWaveFileStream), and
// the samples turned into the mixer's format (16-bit stereo at the output's rate) a piece at a
// time, so that a long wave is never held whole.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/base/Streams.h"

namespace mv {

// The "fmt " chunk's fields the program uses.
struct TWaveFormat {
    uint16_t FormatTag = 0; // 1 integer PCM, 3 floating point
    uint16_t Channels = 0;
    uint32_t SamplesPerSec = 0;
    uint32_t AvgBytesPerSec = 0;
    uint16_t BlockAlign = 0;
    uint16_t BitsPerSample = 0;
};

// A parsed wave: the format and the data chunk's range within the bytes. A wave without a
// "RIFF"/"WAVE" header, without a format chunk or without data has no data (size 0).
struct TWaveInfo {
    TWaveFormat Format;
    bool HasFormat = false;
    size_t DataOffset = 0;
    size_t DataSize = 0;
    bool HasData() const { return HasFormat && DataSize > 0; }
};

// Reads the chunk structure. Chunks may come in any order (data before fmt); a chunk of odd
// size is followed by a pad byte; a data chunk that claims more than the bytes hold is cut to
// what is there.
TWaveInfo ParseWave(std::span<const uint8_t> Bytes);

// A view of the data chunk of a wave held in a source stream (owned): reads and seeks stay
// within the data.
class TWaveStream {
public:
    explicit TWaveStream(std::unique_ptr<platform::TStream> Source);
    virtual ~TWaveStream();
    TWaveStream(const TWaveStream&) = delete;
    TWaveStream& operator=(const TWaveStream&) = delete;

    // Reads the RIFF structure (as ParseWave); false when the wave has no data.
    bool Parse();
    const TWaveInfo& Info() const { return FInfo; }
    int64_t Size() const { return int64_t(FInfo.DataSize); }
    int64_t Position() const { return FPosition; }
    // Reads up to Count bytes of the data from the current position; the count read.
    int64_t Read(void* Buffer, int64_t Count);
    // Moves within the data (clamped to 0 .. Size); the new position.
    int64_t Seek(int64_t Offset, platform::TSeekOrigin Origin);

private:
    std::unique_ptr<platform::TStream> FSource;
    TWaveInfo FInfo;
    int64_t FPosition = 0;
};

// The same over a file it opens itself for reading. A file that cannot be opened gives a wave
// without data (Opened() false).
class TWaveFileStream : public TWaveStream {
public:
    explicit TWaveFileStream(const std::string& FileName);
    bool Opened() const { return FOpened; }

private:
    bool FOpened = false;
};

// The formats the mixer plays: integer PCM of 8, 16, 24 or 32 bits and 32-bit floating point,
// one or two channels (more are mixed down to two).
bool IsPlayableWave(const TWaveInfo& Info);

// Turns a parsed wave into interleaved 16-bit stereo frames at Rate, resampled linearly, a
// piece at a time.
class TWaveResampler {
public:
    // The wave must be playable (IsPlayableWave of its info).
    TWaveResampler(std::unique_ptr<TWaveStream> Wave, uint32_t Rate);
    // Writes up to Frames frames to Out (2 values each); the count written, 0 at the end.
    size_t Read(int16_t* Out, size_t Frames);
    bool Finished() const { return FNext >= FOutFrames; }
    uint64_t TotalFrames() const { return FOutFrames; }

private:
    bool Load(uint64_t First);
    float Sample(uint64_t Frame, unsigned Channel) const;

    std::unique_ptr<TWaveStream> FWave;
    TWaveFormat FFormat;
    size_t FSampleBytes, FFrameBytes;
    uint64_t FInFrames, FOutFrames, FNext = 0;
    double FStep;
    // A window of the input: frames FFirst .. FFirst + count.
    std::vector<uint8_t> FWindow;
    uint64_t FFirst = 0, FWindowFrames = 0;
};

// The whole wave at once: at most MaxFrames frames (for short sounds and tests).
std::vector<int16_t> DecodeWaveFrames(std::span<const uint8_t> Bytes, const TWaveInfo& Info,
                                      uint32_t Rate, size_t MaxFrames);

} // namespace mv
