#include "platform/ole/CompoundFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/base/Locale.h"
#include "platform/ole/CompoundFileFormat.h"

namespace mv::platform {

using namespace cfb;

int cfb::CompareEntryNames(std::u16string_view A, std::u16string_view B) {
    if (A.size() != B.size()) return A.size() < B.size() ? -1 : 1;
    for (size_t I = 0; I < A.size(); ++I) {
        const char16_t X = SimpleUpperChar(A[I]), Y = SimpleUpperChar(B[I]);
        if (X != Y) return X < Y ? -1 : 1;
    }
    return 0;
}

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
            if (Count) std::memcpy(Dest, Bytes.data() + Offset, Count);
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

uint64_t TCompoundFile::SectorOffset(uint32_t Sector) const {
    // The header fills the first sector, whatever its size.
    return (uint64_t(Sector) + 1) << SectorShift;
}

bool TCompoundFile::ReadSector(uint32_t Sector, uint8_t* Dest) const {
    if (Sector >= SectorCount) return false;
    const size_t Size = size_t(1) << SectorShift;
    const uint64_t At = SectorOffset(Sector);
    // Some writers cut the file after the last byte in use: the rest of the last sector
    // reads as zeros.
    const size_t Present = size_t(std::min<uint64_t>(Size, FileSize - At));
    std::memset(Dest + Present, 0, Size - Present);
    return Source->ReadAt(At, Dest, Present, FileSize);
}

bool TCompoundFile::FollowChain(const std::vector<uint32_t>& Table, uint32_t Start, size_t Limit,
                                std::vector<uint32_t>& Chain) const {
    Chain.clear();
    uint32_t S = Start;
    // A chain longer than Limit, and so one that loops, fails; a link outside the table too.
    while (S != EndOfChain) {
        if (S >= Table.size() || Chain.size() >= Limit) return false;
        Chain.push_back(S);
        S = Table[S];
    }
    return true;
}

bool TCompoundFile::StreamChain(const std::vector<uint32_t>& Table, uint32_t Start,
                                size_t Needed, std::vector<uint32_t>& Chain, bool Big) const {
    Chain.clear();
    std::vector<bool> Seen(Table.size(), false);
    uint32_t S = Start;
    while (Chain.size() < Needed) {
        if (S >= Table.size() || Seen[S] || (Big && S < Reserved.size() && Reserved[S]))
            return false;
        // A sector in use links on or ends the chain; one marked free or as a table sector
        // belongs to no stream (a damaged table would have its bytes read as the stream's).
        const uint32_t Next = Table[S];
        if (Next == FreeSector || Next == FatSector || Next == DifatSector) return false;
        Seen[S] = true;
        Chain.push_back(S);
        S = Next;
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
    uint8_t H[HeaderSize];
    if (!Source->ReadAt(0, H, sizeof(H), FileSize) || !IsCompoundFileSignature(H)) return false;
    if (Le16(H + HByteOrder) != ByteOrderMark) return false;
    FMajorVersion = Le16(H + HMajorVersion);
    SectorShift = Le16(H + HSectorShift);
    if ((SectorShift != 9 && SectorShift != 12) || Le16(H + HMiniSectorShift) != MiniSectorShift ||
        Le32(H + HMiniCutoff) != MiniStreamCutoff)
        return false;
    const uint32_t Size = 1u << SectorShift;
    const uint32_t PerSector = Size / 4;
    if (FileSize <= Size) return false;
    // Sectors the file holds, the last one perhaps cut short.
    SectorCount = uint32_t(std::min<uint64_t>((FileSize - 1) / Size, MaxRegularSector));

    // The sectors of the allocation table: 109 in the header, the rest in a chain of index
    // sectors whose last entry links to the next. Each table sector covers PerSector sectors,
    // so a file never needs more table sectors than it has sectors.
    const uint32_t FatCount = Le32(H + HFatSectors);
    if (FatCount > SectorCount) return false;
    std::vector<uint32_t> FatSectors;
    FatSectors.reserve(FatCount);
    for (uint32_t I = 0; I < HeaderDifatCount && FatSectors.size() < FatCount; ++I)
        FatSectors.push_back(Le32(H + HDifat + 4 * I));
    uint32_t Difat = Le32(H + HFirstDifatSector);
    std::vector<uint8_t> Buf(Size);
    // An index chain that comes back to a sector it passed would fill the table with the same
    // sectors again: it is refused.
    std::vector<bool> DifatSeen;
    while (FatSectors.size() < FatCount) {
        if (DifatSeen.empty()) DifatSeen.resize(SectorCount);
        if (!ReadSector(Difat, Buf.data()) || DifatSeen[Difat]) return false;
        DifatSeen[Difat] = true;
        for (uint32_t I = 0; I + 1 < PerSector && FatSectors.size() < FatCount; ++I)
            FatSectors.push_back(Le32(Buf.data() + 4 * I));
        Difat = Le32(Buf.data() + 4 * (PerSector - 1));
    }
    Reserved.assign(SectorCount, false);
    for (uint32_t F : FatSectors)
        if (F < SectorCount) Reserved[F] = true;
    for (size_t I = 0; I < DifatSeen.size(); ++I)
        if (DifatSeen[I]) Reserved[I] = true;
    // Entries past the sectors the file holds can never be followed: the table stops there.
    Fat.assign(std::min<size_t>(size_t(FatCount) * PerSector, SectorCount), FreeSector);
    for (size_t I = 0; I < FatSectors.size(); ++I) {
        if (!ReadSector(FatSectors[I], Buf.data())) return false;
        for (uint32_t J = 0; J < PerSector && I * PerSector + J < Fat.size(); ++J)
            Fat[I * PerSector + J] = Le32(Buf.data() + 4 * J);
    }

    // The directory.
    std::vector<uint32_t> Chain;
    std::vector<uint8_t> Dir;
    if (!FollowChain(Fat, Le32(H + HFirstDirSector), SectorCount, Chain) || Chain.empty() ||
        !ReadChain(Chain, Dir))
        return false;
    for (uint32_t D : Chain)
        Reserved[D] = true;
    const size_t EntryCount = Dir.size() / EntrySize;
    FEntries.resize(EntryCount);
    for (size_t I = 0; I < EntryCount; ++I) {
        const uint8_t* E = Dir.data() + I * EntrySize;
        TStorageEntry& Entry = FEntries[I];
        // The name's length counts its terminating zero.
        const uint16_t NameChars = std::min<uint16_t>(Le16(E + ENameLength), 64) / 2;
        for (uint16_t C = 0; C < NameChars; ++C) {
            const char16_t Ch = char16_t(Le16(E + 2 * C));
            if (Ch == 0) break;
            Entry.Name += Ch;
        }
        const uint8_t Type = E[EType];
        // Only the first entry is the root; a root mark elsewhere makes an empty entry.
        const bool Known = Type == 1 || Type == 2 || (Type == 5 && I == 0);
        Entry.Type = Known ? TStorageEntryType(Type) : TStorageEntryType::Empty;
        Entry.Red = E[EColor] == cfb::Red;
        Entry.Left = Le32(E + ELeft);
        Entry.Right = Le32(E + ERight);
        Entry.Child = Le32(E + EChild);
        Entry.StartSector = Le32(E + EStartSector);
        // Version 3 files may leave junk in the size's upper half.
        Entry.Size = SectorShift == 9
                         ? Le32(E + ESize)
                         : uint64_t(Le32(E + ESize)) | (uint64_t(Le32(E + ESize + 4)) << 32);
    }
    if (FEntries.empty() || FEntries[0].Type != TStorageEntryType::Root) return false;
    BuildTree();

    // The mini stream (the root's data) and its allocation table. A file without small
    // streams has neither.
    const TStorageEntry& Root = FEntries[0];
    const uint32_t MiniFatCount = Le32(H + HMiniFatSectors);
    std::vector<uint32_t> MiniFatChain;
    if (MiniFatCount > 0) {
        if (MiniFatCount > SectorCount ||
            !FollowChain(Fat, Le32(H + HFirstMiniFatSector), MiniFatCount, MiniFatChain))
            return false;
        for (uint32_t M : MiniFatChain)
            Reserved[M] = true;
    }
    if (Root.Size > 0) {
        const uint64_t Needed = (Root.Size + Size - 1) / Size;
        if (Needed > SectorCount ||
            !StreamChain(Fat, Root.StartSector, size_t(Needed), Chain, true))
            return false;
        MiniStreamSectors = Chain;
        MiniStreamSize = Root.Size;
    }
    if (MiniFatCount > 0) {
        std::vector<uint8_t> Bytes;
        if (!ReadChain(MiniFatChain, Bytes)) return false;
        // Entries past the mini stream's end lead nowhere.
        MiniFat.resize(
            std::min<size_t>(Bytes.size() / 4, size_t((MiniStreamSize + 63) >> MiniSectorShift)));
        for (size_t I = 0; I < MiniFat.size(); ++I)
            MiniFat[I] = Le32(Bytes.data() + 4 * I);
    }
    return true;
}

void TCompoundFile::BuildTree() {
    // Each storage's children are the in-order walk of its sibling tree. An entry is taken
    // once in the whole directory: a link back to an entry already placed (a loop among
    // siblings, a storage inside itself, two storages sharing an entry) is cut, so that every
    // walk of the tree ends and meets each entry once.
    const size_t N = FEntries.size();
    FKids.assign(N, {});
    FParent.assign(N, NoStream);
    std::vector<uint8_t> Seen(N, 0);
    Seen[RootEntry] = 1;
    std::vector<uint32_t> Storages{RootEntry}, Stack;
    for (size_t Next = 0; Next < Storages.size(); ++Next) {
        const uint32_t Storage = Storages[Next];
        uint32_t Node = FEntries[Storage].Child;
        while (!Stack.empty() || Node < N) {
            while (Node < N && !Seen[Node]) {
                Seen[Node] = 1;
                Stack.push_back(Node);
                Node = FEntries[Node].Left;
            }
            if (Stack.empty()) break;
            Node = Stack.back();
            Stack.pop_back();
            const TStorageEntryType Type = FEntries[Node].Type;
            if (Type != TStorageEntryType::Empty) {
                FKids[Storage].push_back(Node);
                FParent[Node] = Storage;
                if (Type == TStorageEntryType::Storage) Storages.push_back(Node);
            }
            Node = FEntries[Node].Right;
        }
    }
}

int32_t TCompoundFile::FindChild(uint32_t Storage, std::u16string_view Name) const {
    if (Storage >= FKids.size()) return -1;
    for (uint32_t C : FKids[Storage])
        if (CompareEntryNames(FEntries[C].Name, Name) == 0) return int32_t(C);
    return -1;
}

std::vector<uint32_t> TCompoundFile::Children(uint32_t Storage) const {
    return Storage < FKids.size() ? FKids[Storage] : std::vector<uint32_t>{};
}

int32_t TCompoundFile::Parent(uint32_t Entry) const {
    return Entry < FParent.size() && FParent[Entry] != NoStream ? int32_t(FParent[Entry]) : -1;
}

std::unique_ptr<TStorageStream> TCompoundFile::OpenStream(uint32_t Entry) const {
    if (Entry >= FEntries.size() || FEntries[Entry].Type != TStorageEntryType::Stream ||
        FParent[Entry] == NoStream)
        return nullptr;
    const TStorageEntry& E = FEntries[Entry];
    auto S = std::unique_ptr<TStorageStream>(new TStorageStream);
    S->File = this;
    S->FSize = E.Size;
    S->Mini = E.Size < MiniStreamCutoff;
    S->SectorSize = S->Mini ? (1u << MiniSectorShift) : (1u << SectorShift);
    if (E.Size == 0) return S;
    const uint64_t Needed = (E.Size + S->SectorSize - 1) / S->SectorSize;
    const uint64_t Available = S->Mini ? MiniFat.size() : SectorCount;
    if (Needed > Available) return nullptr;
    if (!StreamChain(S->Mini ? MiniFat : Fat, E.StartSector, size_t(Needed), S->Sectors,
                     !S->Mini))
        return nullptr;
    return S;
}

std::unique_ptr<TStorageStream> TCompoundFile::OpenStream(std::u16string_view Name) const {
    return OpenStream(RootEntry, Name);
}

std::unique_ptr<TStorageStream> TCompoundFile::OpenStream(uint32_t Storage,
                                                          std::u16string_view Name) const {
    const int32_t E = FindChild(Storage, Name);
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
        uint64_t FileOffset;
        if (Mini) {
            // A mini sector lies in the mini stream, which lies in the big sectors; it never
            // crosses a big sector, as 64 divides the sector size.
            const uint64_t MiniPos = (uint64_t(Sectors[Index]) << MiniSectorShift) + Within;
            if (MiniPos + N > F.MiniStreamSize) return -1;
            const uint64_t BigIndex = MiniPos >> F.SectorShift;
            if (BigIndex >= F.MiniStreamSectors.size()) return -1;
            FileOffset = F.SectorOffset(F.MiniStreamSectors[BigIndex]) +
                         (MiniPos & ((uint64_t(1) << F.SectorShift) - 1));
        } else {
            if (Sectors[Index] >= F.SectorCount) return -1;
            FileOffset = F.SectorOffset(Sectors[Index]) + Within;
        }
        if (!F.Source->ReadAt(FileOffset, Out + Done, N, F.FileSize)) return -1;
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
