#include "platform/ole/CompoundFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/base/Locale.h"

namespace mv::platform {

namespace {

constexpr uint8_t Signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr uint32_t EndOfChain = 0xFFFFFFFEu;
constexpr uint32_t NoStream = 0xFFFFFFFFu;
constexpr uint32_t HeaderDifatCount = 109;
constexpr uint32_t EntrySize = 128;

uint16_t Le16(const uint8_t* P) {
    return uint16_t(P[0] | (P[1] << 8));
}
uint32_t Le32(const uint8_t* P) {
    return uint32_t(P[0]) | (uint32_t(P[1]) << 8) | (uint32_t(P[2]) << 16) | (uint32_t(P[3]) << 24);
}

bool NamesEqual(std::u16string_view A, std::u16string_view B) {
    if (A.size() != B.size()) return false;
    for (size_t I = 0; I < A.size(); ++I)
        if (SimpleUpperChar(A[I]) != SimpleUpperChar(B[I])) return false;
    return true;
}

} // namespace

bool IsCompoundFileSignature(std::span<const uint8_t> Head) {
    return Head.size() >= sizeof(Signature) &&
           std::memcmp(Head.data(), Signature, sizeof(Signature)) == 0;
}

bool IsStorageFile(const std::string& FileName) {
    const int Fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (Fd < 0) return false;
    uint8_t Head[8];
    const bool Ok = ::pread(Fd, Head, sizeof(Head), 0) == ssize_t(sizeof(Head)) &&
                    IsCompoundFileSignature(Head);
    ::close(Fd);
    return Ok;
}

// Where the bytes come from: an open file or a buffer.
struct TCompoundFile::TSource {
    int Fd = -1;
    std::vector<uint8_t> Bytes;
    ~TSource() {
        if (Fd >= 0) ::close(Fd);
    }
    bool ReadAt(uint64_t Offset, uint8_t* Dest, size_t Count, uint64_t Size) const {
        if (Offset > Size || Count > Size - Offset) return false;
        if (Fd < 0) {
            std::memcpy(Dest, Bytes.data() + Offset, Count);
            return true;
        }
        while (Count > 0) {
            const ssize_t R = ::pread(Fd, Dest, Count, off_t(Offset));
            if (R <= 0) return false;
            Dest += R;
            Offset += uint64_t(R);
            Count -= size_t(R);
        }
        return true;
    }
};

TCompoundFile::TCompoundFile() = default;
TCompoundFile::~TCompoundFile() = default;

std::unique_ptr<TCompoundFile> TCompoundFile::OpenFile(const std::string& FileName) {
    std::unique_ptr<TCompoundFile> F(new TCompoundFile);
    F->Source = std::make_unique<TSource>();
    F->Source->Fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (F->Source->Fd < 0) return nullptr;
    struct stat St {};
    if (::fstat(F->Source->Fd, &St) != 0 || !S_ISREG(St.st_mode)) return nullptr;
    F->FileSize = uint64_t(St.st_size);
    if (!F->Load()) return nullptr;
    return F;
}

std::unique_ptr<TCompoundFile> TCompoundFile::OpenBytes(std::span<const uint8_t> Bytes) {
    std::unique_ptr<TCompoundFile> F(new TCompoundFile);
    F->Source = std::make_unique<TSource>();
    F->Source->Bytes.assign(Bytes.begin(), Bytes.end());
    F->FileSize = Bytes.size();
    if (!F->Load()) return nullptr;
    return F;
}

bool TCompoundFile::ReadSector(uint32_t Sector, uint8_t* Dest) const {
    if (Sector >= SectorCount) return false;
    const uint64_t Size = uint64_t(1) << SectorShift;
    return Source->ReadAt((uint64_t(Sector) + 1) << SectorShift, Dest, size_t(Size), FileSize);
}

bool TCompoundFile::FollowChain(const std::vector<uint32_t>& Table, uint32_t Start, size_t Limit,
                                std::vector<uint32_t>& Chain) const {
    Chain.clear();
    uint32_t S = Start;
    while (S != EndOfChain) {
        if (S >= Table.size() || Chain.size() >= Limit) return false;
        Chain.push_back(S);
        S = Table[S];
    }
    return true;
}

bool TCompoundFile::ReadChain(const std::vector<uint32_t>& Chain, std::vector<uint8_t>& Out) const {
    const size_t Size = size_t(1) << SectorShift;
    Out.resize(Chain.size() * Size);
    for (size_t I = 0; I < Chain.size(); ++I)
        if (!ReadSector(Chain[I], Out.data() + I * Size)) return false;
    return true;
}

bool TCompoundFile::Load() {
    uint8_t H[512];
    if (!Source->ReadAt(0, H, sizeof(H), FileSize) || !IsCompoundFileSignature(H)) return false;
    if (Le16(H + 0x1C) != 0xFFFE) return false;
    const uint16_t Major = Le16(H + 0x1A);
    SectorShift = Le16(H + 0x1E);
    MiniSectorShift = Le16(H + 0x20);
    if ((SectorShift != 9 && SectorShift != 12) || MiniSectorShift != 6) return false;
    const uint32_t Size = 1u << SectorShift;
    const uint32_t PerSector = Size / 4;
    if (FileSize < Size) return false;
    SectorCount = uint32_t(std::min<uint64_t>((FileSize - 1) / Size, 0xFFFFFFF0u));
    MiniCutoff = Le32(H + 0x38);

    // The sectors of the allocation table: 109 in the header, the rest in a chain of
    // index sectors whose last entry links to the next.
    const uint32_t FatCount = Le32(H + 0x2C);
    if (FatCount > SectorCount) return false;
    std::vector<uint32_t> FatSectors;
    for (uint32_t I = 0; I < HeaderDifatCount && FatSectors.size() < FatCount; ++I)
        FatSectors.push_back(Le32(H + 0x4C + 4 * I));
    uint32_t Difat = Le32(H + 0x44);
    std::vector<uint8_t> Buf(Size);
    for (uint32_t Steps = 0; FatSectors.size() < FatCount; ++Steps) {
        if (Steps > SectorCount || !ReadSector(Difat, Buf.data())) return false;
        for (uint32_t I = 0; I + 1 < PerSector && FatSectors.size() < FatCount; ++I)
            FatSectors.push_back(Le32(Buf.data() + 4 * I));
        Difat = Le32(Buf.data() + 4 * (PerSector - 1));
    }
    Fat.assign(size_t(FatCount) * PerSector, 0xFFFFFFFFu);
    for (size_t I = 0; I < FatSectors.size(); ++I) {
        if (!ReadSector(FatSectors[I], Buf.data())) return false;
        for (uint32_t J = 0; J < PerSector; ++J)
            Fat[I * PerSector + J] = Le32(Buf.data() + 4 * J);
    }

    // The directory.
    std::vector<uint32_t> Chain;
    std::vector<uint8_t> Dir;
    if (!FollowChain(Fat, Le32(H + 0x30), SectorCount, Chain) || Chain.empty() ||
        !ReadChain(Chain, Dir))
        return false;
    const size_t EntryCount = Dir.size() / EntrySize;
    FEntries.resize(EntryCount);
    for (size_t I = 0; I < EntryCount; ++I) {
        const uint8_t* E = Dir.data() + I * EntrySize;
        TStorageEntry& Entry = FEntries[I];
        // The name's length counts its terminating zero.
        const uint16_t NameChars = std::min<uint16_t>(Le16(E + 0x40), 64) / 2;
        for (uint16_t C = 0; C < NameChars; ++C) {
            const char16_t Ch = char16_t(Le16(E + 2 * C));
            if (Ch == 0) break;
            Entry.Name += Ch;
        }
        const uint8_t Type = E[0x42];
        Entry.Type = (Type == 1 || Type == 2 || Type == 5) ? TStorageEntryType(Type)
                                                           : TStorageEntryType::Empty;
        Entry.Left = Le32(E + 0x44);
        Entry.Right = Le32(E + 0x48);
        Entry.Child = Le32(E + 0x4C);
        Entry.StartSector = Le32(E + 0x74);
        Entry.Size = Major == 3 ? Le32(E + 0x78)
                                : uint64_t(Le32(E + 0x78)) | (uint64_t(Le32(E + 0x7C)) << 32);
    }
    if (FEntries.empty() || FEntries[0].Type != TStorageEntryType::Root) return false;

    // The mini stream (the root's data) and its allocation table. A file without small
    // streams has neither.
    const TStorageEntry& Root = FEntries[0];
    if (Root.Size > 0) {
        const uint64_t Needed = (Root.Size + Size - 1) / Size;
        if (Needed > SectorCount || !FollowChain(Fat, Root.StartSector, size_t(Needed), Chain) ||
            Chain.size() < Needed)
            return false;
        MiniStreamSectors = Chain;
        MiniStreamSize = Root.Size;
    }
    const uint32_t MiniFatCount = Le32(H + 0x40);
    if (MiniFatCount > 0) {
        std::vector<uint8_t> Bytes;
        if (MiniFatCount > SectorCount || !FollowChain(Fat, Le32(H + 0x3C), MiniFatCount, Chain) ||
            !ReadChain(Chain, Bytes))
            return false;
        MiniFat.resize(Bytes.size() / 4);
        for (size_t I = 0; I < MiniFat.size(); ++I)
            MiniFat[I] = Le32(Bytes.data() + 4 * I);
    }
    return true;
}

int32_t TCompoundFile::FindChild(uint32_t Storage, std::u16string_view Name) const {
    for (uint32_t C : Children(Storage))
        if (NamesEqual(FEntries[C].Name, Name)) return int32_t(C);
    return -1;
}

std::vector<uint32_t> TCompoundFile::Children(uint32_t Storage) const {
    std::vector<uint32_t> Result;
    if (Storage >= FEntries.size() || FEntries[Storage].Type == TStorageEntryType::Stream)
        return Result;
    // In-order walk of the sibling tree; every entry is visited once at most, so a damaged
    // tree that loops ends.
    std::vector<uint8_t> Seen(FEntries.size(), 0);
    Seen[Storage] = 1;
    std::vector<uint32_t> Stack;
    uint32_t Node = FEntries[Storage].Child;
    while (!Stack.empty() || Node < FEntries.size()) {
        while (Node < FEntries.size() && !Seen[Node]) {
            Seen[Node] = 1;
            Stack.push_back(Node);
            Node = FEntries[Node].Left;
        }
        if (Stack.empty()) break;
        Node = Stack.back();
        Stack.pop_back();
        if (FEntries[Node].Type != TStorageEntryType::Empty) Result.push_back(Node);
        Node = FEntries[Node].Right;
    }
    return Result;
}

std::unique_ptr<TStorageStream> TCompoundFile::OpenStream(uint32_t Entry) const {
    if (Entry >= FEntries.size() || FEntries[Entry].Type != TStorageEntryType::Stream)
        return nullptr;
    const TStorageEntry& E = FEntries[Entry];
    auto S = std::unique_ptr<TStorageStream>(new TStorageStream);
    S->File = this;
    S->FSize = E.Size;
    S->Mini = E.Size < MiniCutoff;
    S->SectorSize = S->Mini ? (1u << MiniSectorShift) : (1u << SectorShift);
    if (E.Size == 0) return S;
    const uint64_t Needed = (E.Size + S->SectorSize - 1) / S->SectorSize;
    const uint64_t Available =
        S->Mini ? std::min<uint64_t>(MiniFat.size(), MiniStreamSize / S->SectorSize + 1)
                : SectorCount;
    if (Needed > Available) return nullptr;
    if (!FollowChain(S->Mini ? MiniFat : Fat, E.StartSector, size_t(Needed), S->Sectors) ||
        S->Sectors.size() < Needed)
        return nullptr;
    return S;
}

std::unique_ptr<TStorageStream> TCompoundFile::OpenStream(std::u16string_view Name) const {
    const int32_t E = FindChild(RootEntry, Name);
    return E < 0 ? nullptr : OpenStream(uint32_t(E));
}

int64_t TStorageStream::ReadAt(uint64_t Offset, void* Dest, size_t Count) const {
    if (Offset >= FSize) return 0;
    Count = size_t(std::min<uint64_t>(Count, FSize - Offset));
    uint8_t* Out = static_cast<uint8_t*>(Dest);
    const TCompoundFile& F = *File;
    size_t Done = 0;
    while (Done < Count) {
        const uint64_t Pos = Offset + Done;
        const uint64_t Index = Pos / SectorSize;
        const uint32_t Within = uint32_t(Pos % SectorSize);
        const size_t N = std::min<size_t>(Count - Done, SectorSize - Within);
        if (Index >= Sectors.size()) return -1;
        if (Mini) {
            // A mini sector lies in the mini stream, which lies in the big sectors.
            const uint64_t MiniPos = uint64_t(Sectors[Index]) * SectorSize + Within;
            if (MiniPos + N > F.MiniStreamSize) return -1;
            const uint32_t Big = 1u << F.SectorShift;
            const uint64_t BigIndex = MiniPos / Big;
            if (BigIndex >= F.MiniStreamSectors.size()) return -1;
            const uint64_t FileOffset =
                ((uint64_t(F.MiniStreamSectors[BigIndex]) + 1) << F.SectorShift) + MiniPos % Big;
            // A mini sector never crosses a big sector: 64 divides the sector size.
            if (!F.Source->ReadAt(FileOffset, Out + Done, N, F.FileSize)) return -1;
        } else {
            const uint64_t FileOffset = ((uint64_t(Sectors[Index]) + 1) << F.SectorShift) + Within;
            if (Sectors[Index] >= F.SectorCount ||
                !F.Source->ReadAt(FileOffset, Out + Done, N, F.FileSize))
                return -1;
        }
        Done += N;
    }
    return int64_t(Done);
}

bool TStorageStream::ReadAll(std::vector<uint8_t>& Out, uint64_t MaxSize) const {
    const uint64_t N = std::min(FSize, MaxSize);
    Out.resize(size_t(N));
    return N == 0 || ReadAt(0, Out.data(), size_t(N)) == int64_t(N);
}

} // namespace mv::platform
