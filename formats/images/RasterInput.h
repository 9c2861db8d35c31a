// What the raster readers of formats/ share: the rest of a stream read into memory once, and a
// cursor over those bytes whose every read is checked, so that a file that ends early becomes
// one EReadError instead of a read past the buffer.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/Streams.h"

namespace mv {

// The bytes from the stream's position to its end (the stream ends up at its end).
std::vector<uint8_t> ReadRestOfStream(platform::TStream& Stream);

class TByteCursor {
public:
    TByteCursor(const uint8_t* Data, size_t Size) : FData(Data), FSize(Size) {}
    explicit TByteCursor(const std::vector<uint8_t>& Bytes)
        : TByteCursor(Bytes.data(), Bytes.size()) {}

    size_t Left() const { return FSize - FPos; }
    size_t Position() const { return FPos; }
    uint8_t Byte() {
        if (FPos >= FSize) throw platform::EReadError();
        return FData[FPos++];
    }
    uint16_t Word() {
        const uint8_t Lo = Byte();
        return uint16_t(Lo | (Byte() << 8));
    }
    // Count bytes in place (valid while the buffer lives).
    const uint8_t* Take(size_t Count) {
        if (Count > Left()) throw platform::EReadError();
        const uint8_t* P = FData + FPos;
        FPos += Count;
        return P;
    }
    void Skip(size_t Count) { Take(Count); }

private:
    const uint8_t* FData;
    size_t FSize;
    size_t FPos = 0;
};

} // namespace mv
