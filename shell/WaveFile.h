// RIFF WAVE files: where the sound data lies and what format it has, and the samples turned
// into the mixer's format (16-bit stereo at the output's rate).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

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

// The formats the mixer plays: integer PCM of 8, 16, 24 or 32 bits and 32-bit floating point,
// one or two channels (more are mixed down to two).
bool IsPlayableWave(const TWaveInfo& Info);

// The data as interleaved 16-bit stereo frames at Rate, resampled linearly; empty for a wave
// the mixer cannot play. At most MaxFrames frames (longer sounds are cut).
std::vector<int16_t> DecodeWaveFrames(std::span<const uint8_t> Bytes, const TWaveInfo& Info,
                                      uint32_t Rate, size_t MaxFrames);

} // namespace mv
