// Builds small compound files (512-byte sectors) with streams in the root storage, for the
// tests of the compound-file reader and of format detection. Streams under 4,096 bytes go
// into the mini stream, larger ones into sectors of their own.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace mv::test {

// Builds a compound file in memory, working out the whole layout before any byte is written. Small
// streams are packed into 64-byte mini sectors with their own chain table, then sector counts are
// added up, and the FAT is sized to cover them and itself. Sectors follow in the order FAT,
// directory, mini FAT, mini stream, large streams. Header, tables, contents and directory entries
// are then written at the places the chains recorded, into a buffer whose zero fill serves as
// padding.
struct TCompoundStreamSpec {
    std::u16string Name;
    std::vector<uint8_t> Bytes;
};

// N bytes of a pattern that differs from sector to sector, for stream contents.
inline std::vector<uint8_t> PatternBytes(size_t N, uint8_t Seed) {
    std::vector<uint8_t> B(N);
    // I * 7 alone repeats every 256 bytes, which would make all sectors alike; I >> 9 adds the
    // sector number. Byte 0 is Seed and byte 512 is Seed + 1, so a reader that mixes up
    // neighbouring sectors is caught.
    for (size_t I = 0; I < N; ++I)
        B[I] = uint8_t(Seed + I * 7 + (I >> 9));
    return B;
}

inline std::vector<uint8_t> BuildCompoundFile(const std::vector<TCompoundStreamSpec>& Streams) {
    constexpr uint32_t S = 512, End = 0xFFFFFFFEu, Free = 0xFFFFFFFFu, FatMark = 0xFFFFFFFDu;
    auto Put32 = [](std::vector<uint8_t>& B, size_t At, uint32_t V) {
        for (int I = 0; I < 4; ++I)
            B[At + I] = uint8_t(V >> (8 * I));
    };
    auto Put16 = [](std::vector<uint8_t>& B, size_t At, uint16_t V) {
        B[At] = uint8_t(V);
        B[At + 1] = uint8_t(V >> 8);
    };
    // Rounds up: 0 bytes take no sector, 512 take one, 513 take two.
    auto Sectors = [](size_t Bytes, size_t Size) { return uint32_t((Bytes + Size - 1) / Size); };

    std::vector<uint8_t> Mini;
    std::vector<uint32_t> MiniStart(Streams.size(), End), BigStart(Streams.size(), End);
    std::vector<uint32_t> MiniFat;
    for (size_t I = 0; I < Streams.size(); ++I) {
        const auto& B = Streams[I].Bytes;
        // An empty stream gets no sector in either place, so both of its starts stay End.
        if (B.size() >= 4096 || B.empty()) continue;
        // Mini is padded to whole 64-byte units after each stream, so this division is exact and
        // First also equals MiniFat.size(). A 100-byte stream at the start takes mini sectors 0
        // and 1 with the entries 1, End; the next stream starts at 2.
        const uint32_t First = uint32_t(Mini.size() / 64), N = Sectors(B.size(), 64);
        MiniStart[I] = First;
        for (uint32_t K = 0; K < N; ++K)
            MiniFat.push_back(K + 1 < N ? First + K + 1 : End);
        Mini.insert(Mini.end(), B.begin(), B.end());
        Mini.resize(size_t(First + N) * 64, 0);
    }
    // One entry more than there are streams, for the root. Entries are 128 bytes, four to a
    // sector, so four streams need two sectors.
    const uint32_t DirSecs = Sectors((Streams.size() + 1) * 128, S);
    const uint32_t MiniFatSecs = Sectors(MiniFat.size() * 4, S);
    const uint32_t MiniSecs = Sectors(Mini.size(), S);
    uint32_t BigSecs = 0;
    for (const auto& St : Streams)
        if (St.Bytes.size() >= 4096) BigSecs += Sectors(St.Bytes.size(), S);
    const uint32_t Others = DirSecs + MiniFatSecs + MiniSecs + BigSecs;
    uint32_t FatSecs = 1;
    // The FAT needs entries for its own sectors too, so it grows until it covers both. With 127
    // other sectors one FAT sector is just enough (128 entries); with 128 others it takes two.
    while (FatSecs * 128 < FatSecs + Others)
        ++FatSecs;
    const uint32_t Total = FatSecs + Others;

    std::vector<uint32_t> Fat(FatSecs * 128, Free);
    uint32_t Next = 0;
    // The FAT takes sectors 0 to FatSecs - 1, which is why the header table below can list plain
    // indexes.
    for (uint32_t I = 0; I < FatSecs; ++I)
        Fat[Next++] = FatMark;
    // Takes the next N sectors as one run, links each to the following one and returns the first.
    // With Next at 1, Chain(2) sets Fat[1] = 2 and Fat[2] = End and returns 1. For N = 0 it takes
    // nothing and returns End. The counts passed must be those summed in Others, or Next would not
    // end at Total.
    auto Chain = [&](uint32_t N) {
        const uint32_t First = N ? Next : End;
        for (uint32_t K = 0; K < N; ++K, ++Next)
            Fat[Next] = K + 1 < N ? Next + 1 : End;
        return First;
    };
    const uint32_t DirStart = Chain(DirSecs);
    const uint32_t MiniFatStart = Chain(MiniFatSecs);
    const uint32_t MiniStreamStart = Chain(MiniSecs);
    for (size_t I = 0; I < Streams.size(); ++I)
        if (Streams[I].Bytes.size() >= 4096)
            BigStart[I] = Chain(Sectors(Streams[I].Bytes.size(), S));

    // One block more than Total, for the header, which is not a numbered sector; SectorAt adds the
    // same 1.
    std::vector<uint8_t> F(size_t(Total + 1) * S, 0);
    const uint8_t Sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::copy(Sig, Sig + 8, F.begin());
    Put16(F, 0x18, 0x3E);
    Put16(F, 0x1A, 3);
    Put16(F, 0x1C, 0xFFFE);
    // Sector sizes are stored as powers of two: 9 for the 512 of S, and 6 below for the 64-byte
    // mini sectors.
    Put16(F, 0x1E, 9);
    Put16(F, 0x20, 6);
    Put32(F, 0x2C, FatSecs);
    Put32(F, 0x30, DirStart);
    // The size from which a stream has sectors of its own. It must agree with the 4096 tests in
    // this function, since a reader uses it to tell which table a start belongs to.
    Put32(F, 0x38, 4096);
    Put32(F, 0x3C, MiniFatSecs ? MiniFatStart : End);
    Put32(F, 0x40, MiniFatSecs);
    Put32(F, 0x44, End);
    for (uint32_t I = 0; I < 109; ++I)
        Put32(F, 0x4C + 4 * I, I < FatSecs ? I : Free);
    auto SectorAt = [&](uint32_t Sec) { return size_t(Sec + 1) * S; };
    // A table sector holds 128 entries of 4 bytes: entry 130 goes to the second FAT sector at
    // offset 8.
    for (size_t I = 0; I < Fat.size(); ++I)
        Put32(F, SectorAt(uint32_t(I / 128)) + (I % 128) * 4, Fat[I]);
    for (size_t I = 0; I < MiniFat.size(); ++I)
        Put32(F, SectorAt(MiniFatStart + uint32_t(I / 128)) + (I % 128) * 4, MiniFat[I]);
    std::copy(Mini.begin(), Mini.end(), F.begin() + std::ptrdiff_t(SectorAt(MiniStreamStart)));
    for (size_t I = 0; I < Streams.size(); ++I)
        if (BigStart[I] != End)
            std::copy(Streams[I].Bytes.begin(), Streams[I].Bytes.end(),
                      F.begin() + std::ptrdiff_t(SectorAt(BigStart[I])));

    // Directory: the root, then the streams as a chain of right siblings.
    auto Entry = [&](size_t Index, const std::u16string& Name, uint8_t Type, uint32_t Right,
                     uint32_t Child, uint32_t Start, uint32_t Size) {
        const size_t At = SectorAt(DirStart + uint32_t(Index / 4)) + (Index % 4) * 128;
        // At most 31 characters fit the 64-byte name field, as the closing zero, already in the
        // buffer, needs the last place.
        for (size_t C = 0; C < Name.size() && C < 31; ++C)
            Put16(F, At + 2 * C, uint16_t(Name[C]));
        // The length counts bytes and includes the closing zero: 22 for the ten characters of
        // "Root Entry".
        Put16(F, At + 0x40, uint16_t((std::min<size_t>(Name.size(), 31) + 1) * 2));
        F[At + 0x42] = Type;
        F[At + 0x43] = 1;
        Put32(F, At + 0x44, Free);
        Put32(F, At + 0x48, Right);
        Put32(F, At + 0x4C, Child);
        Put32(F, At + 0x74, Start);
        Put32(F, At + 0x78, Size);
    };
    // The root's start and size describe the mini stream, and its child is entry 1, the first
    // stream.
    Entry(0, u"Root Entry", 5, Free, Streams.empty() ? Free : 1,
          Mini.empty() ? End : MiniStreamStart, uint32_t(Mini.size()));
    for (size_t I = 0; I < Streams.size(); ++I) {
        const auto& B = Streams[I].Bytes;
        Entry(I + 1, Streams[I].Name, 2, I + 1 < Streams.size() ? uint32_t(I + 2) : Free, Free,
              B.size() >= 4096 ? BigStart[I] : MiniStart[I], uint32_t(B.size()));
    }
    return F;
}

} // namespace mv::test
