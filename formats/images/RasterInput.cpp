/*
 * Sizes the buffer from the stream's remaining length, then trims it to the count that Read
 * returned.
 */
#include "formats/images/RasterInput.h"

namespace mv {

std::vector<uint8_t> ReadRestOfStream(platform::TStream& Stream) {
    const int64_t Left = Stream.Size() - Stream.Position();
    std::vector<uint8_t> Bytes;
    if (Left <= 0) return Bytes;
    Bytes.resize(size_t(Left));
    Bytes.resize(size_t(Stream.Read(Bytes.data(), Left)));
    return Bytes;
}

} // namespace mv
