// ZIP archives made by hand for the readers' tests, with the fields a crafted package lies
// about (the test programs that include it link zlib).
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace mv::test {

inline void Put16(std::string& S, uint32_t V) {
    S += char(V & 0xFF);
    S += char((V >> 8) & 0xFF);
}
inline void Put32(std::string& S, uint32_t V) {
    Put16(S, V & 0xFFFF);
    Put16(S, V >> 16);
}

// Raw deflate data of the bytes (as a ZIP entry holds it).
inline std::string RawDeflate(const std::string& Data) {
    z_stream Z{};
    deflateInit2(&Z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    std::string Out(deflateBound(&Z, uLong(Data.size())), '\0');
    Z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Data.data()));
    Z.avail_in = uInt(Data.size());
    Z.next_out = reinterpret_cast<Bytef*>(Out.data());
    Z.avail_out = uInt(Out.size());
    deflate(&Z, Z_FINISH);
    Out.resize(Z.total_out);
    deflateEnd(&Z);
    return Out;
}

inline uint32_t Crc(const std::string& Data) {
    return uint32_t(crc32(0, reinterpret_cast<const Bytef*>(Data.data()), uInt(Data.size())));
}

// One entry of an archive made by hand.
struct TRawEntry {
    std::string Name;
    std::string Data;
    bool Deflate = false;
    uint16_t Flags = 0;
    int64_t DeclaredSize = -1; // the uncompressed size the headers give; -1 the real one
    int64_t DeclaredCrc = -1;
};

inline std::string RawZip(const std::vector<TRawEntry>& Entries, const std::string& Comment = {}) {
    std::string Z, Central;
    for (const auto& E : Entries) {
        const std::string Packed = E.Deflate ? RawDeflate(E.Data) : E.Data;
        const uint32_t Size =
            E.DeclaredSize < 0 ? uint32_t(E.Data.size()) : uint32_t(E.DeclaredSize);
        const uint32_t C = E.DeclaredCrc < 0 ? Crc(E.Data) : uint32_t(E.DeclaredCrc);
        const uint32_t Offset = uint32_t(Z.size());
        const uint16_t Method = E.Deflate ? 8 : 0;
        Put32(Z, 0x04034B50), Put16(Z, 20), Put16(Z, E.Flags), Put16(Z, Method), Put32(Z, 0);
        Put32(Z, C), Put32(Z, uint32_t(Packed.size())), Put32(Z, Size);
        Put16(Z, uint32_t(E.Name.size())), Put16(Z, 0);
        Z += E.Name + Packed;
        Put32(Central, 0x02014B50), Put16(Central, 20), Put16(Central, 20);
        Put16(Central, E.Flags), Put16(Central, Method), Put32(Central, 0), Put32(Central, C);
        Put32(Central, uint32_t(Packed.size())), Put32(Central, Size);
        Put16(Central, uint32_t(E.Name.size())), Put16(Central, 0), Put16(Central, 0);
        Put16(Central, 0), Put16(Central, 0), Put32(Central, 0), Put32(Central, Offset);
        Central += E.Name;
    }
    const uint32_t CentralAt = uint32_t(Z.size());
    Z += Central;
    Put32(Z, 0x06054B50), Put16(Z, 0), Put16(Z, 0);
    Put16(Z, uint32_t(Entries.size())), Put16(Z, uint32_t(Entries.size()));
    Put32(Z, uint32_t(Central.size())), Put32(Z, CentralAt), Put16(Z, uint32_t(Comment.size()));
    return Z + Comment;
}

} // namespace mv::test
