/*
 * Builds a compound file in memory and writes it out front to back, without going back to patch
 * earlier bytes. Callers add storages and streams as nodes held in one list, where a node's index
 * is also its directory entry number, and fill the streams' byte buffers. Plan then fixes the size
 * and place of each region and the tree links of each entry. Commit emits the regions in exactly
 * that order through a sink, so the two must change together. CommitToBytes and SaveToFile are
 * Commit with a sink for a buffer or a file.
 */
#include "platform/ole/CompoundFileWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "platform/base/SafeSave.h"
#include "platform/ole/CompoundFileFormat.h"

namespace mv::platform {

using namespace cfb;

// The position may lie past the current end: nothing grows here, and a later Write fills the gap
// with zeros. Keeping it at or below MaxSize is what lets Write subtract it from MaxSize without
// wrapping.
bool TStorageWriteStream::Seek(uint64_t Offset) {
    if (Offset > MaxSize) return false;
    FPosition = Offset;
    return true;
}

// Cuts the stream or extends it with zeros. The position stays where it was, even when the cut
// leaves it past the end.
bool TStorageWriteStream::SetSize(uint64_t Size) {
    if (Size > MaxSize) return false;
    try {
        // When memory runs out, the resize leaves the old bytes as they were, so a false result
        // means an unchanged stream.
        FBytes.resize(size_t(Size), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Overwrites from the position on and grows the stream only when the end passes its size. A failed
// write changes neither the bytes nor the position.
bool TStorageWriteStream::Write(const void* Data, size_t Count) {
    if (Count == 0) return true;
    // Written as a subtraction because the sum of position and Count could overflow.
    if (Count > MaxSize - FPosition) return false;
    const uint64_t End = FPosition + Count;
    if (End > FBytes.size() && !SetSize(End)) return false;
    std::memcpy(FBytes.data() + FPosition, Data, Count);
    FPosition = End;
    return true;
}

struct TCompoundFileWriter::TNode {
    std::u16string Name;
    TStorageEntryType Type = TStorageEntryType::Empty;
    // Indexes into Nodes in order of creation; Plan sorts a copy by name.
    std::vector<uint32_t> Kids;                  // storages: the entries inside
    // Held by pointer so that the address CreateStream hands out survives when Nodes grows and
    // moves its elements.
    std::unique_ptr<TStorageWriteStream> Stream; // streams: the bytes
};

// Where everything goes: sector counts of each region in file order, and each entry's
// directory fields.
struct TCompoundFileWriter::TLayout {
    uint32_t PerSector = 0; // allocation-table entries per sector
    uint32_t FatSecs = 0, DifatSecs = 0, DirSecs = 0, MiniFatSecs = 0, MiniSecs = 0;
    // Sector numbers count from the sector after the header, which is number 0, so Total leaves
    // the header out.
    uint32_t FirstDir = 0, FirstMiniFat = 0, FirstMini = 0, Total = 0;
    uint64_t MiniSectors = 0; // 64-byte sectors in use
    struct TEntry {
        uint32_t Left = NoStream, Right = NoStream, Child = NoStream;
        uint8_t Color = Black;
        // A mini sector number when Mini is set, otherwise a sector number. An empty stream keeps
        // EndOfChain.
        uint32_t Start = EndOfChain;
        uint64_t Size = 0;
        bool Mini = false;
    };
    std::vector<TEntry> Entries;
    std::vector<uint32_t> BigOrder; // streams in sectors of their own, in file order
};

// Version 4 gives 4,096-byte sectors; any other value gives 512-byte ones, and Commit then writes
// version 3. The root is made here so that it is node 0, the entry number a reader expects.
TCompoundFileWriter::TCompoundFileWriter(uint16_t MajorVersion)
    : SectorShift(MajorVersion == 4 ? 12 : 9) {
    Nodes.emplace_back();
    Nodes[0].Name = u"Root Entry";
    Nodes[0].Type = TStorageEntryType::Root;
}

TCompoundFileWriter::~TCompoundFileWriter() = default;

// Besides the four barred characters, a zero unit is refused because it would end the name early
// when the entry is read back.
bool TCompoundFileWriter::IsValidName(std::u16string_view Name) {
    if (Name.empty() || Name.size() > MaxNameLength) return false;
    return std::none_of(Name.begin(), Name.end(), [](char16_t C) {
        return C == u'/' || C == u'\\' || C == u':' || C == u'!' || C == 0;
    });
}

// Compares names without regard to case, so AddEntry refuses "DATA" beside "Data" in one storage.
int32_t TCompoundFileWriter::FindChild(uint32_t Storage, std::u16string_view Name) const {
    if (Storage >= Nodes.size()) return -1;
    for (uint32_t K : Nodes[Storage].Kids)
        if (CompareEntryNames(Nodes[K].Name, Name) == 0) return int32_t(K);
    return -1;
}

// Common path of CreateStorage and CreateStream: gives the new entry's number, or -1 when the
// parent is no storage, the name is invalid or taken, or the entries have run out.
int32_t TCompoundFileWriter::AddEntry(uint32_t Storage, std::u16string_view Name,
                                      TStorageEntryType Type) {
    // Entry numbers stay well below the directory's special values.
    if (Storage >= Nodes.size() || Nodes[Storage].Type == TStorageEntryType::Stream ||
        !IsValidName(Name) || FindChild(Storage, Name) >= 0 || Nodes.size() >= 0x7FFFFFFFu)
        return -1;
    const uint32_t Id = uint32_t(Nodes.size());
    TNode N;
    N.Name = Name;
    N.Type = Type;
    if (Type == TStorageEntryType::Stream) N.Stream = std::make_unique<TStorageWriteStream>();
    Nodes.push_back(std::move(N));
    // The parent is looked up by index again, since the push above may have moved all nodes.
    Nodes[Storage].Kids.push_back(Id);
    return int32_t(Id);
}

int32_t TCompoundFileWriter::CreateStorage(uint32_t Storage, std::u16string_view Name) {
    return AddEntry(Storage, Name, TStorageEntryType::Storage);
}

TStorageWriteStream* TCompoundFileWriter::CreateStream(uint32_t Storage, std::u16string_view Name) {
    const int32_t Id = AddEntry(Storage, Name, TStorageEntryType::Stream);
    return Id < 0 ? nullptr : Nodes[size_t(Id)].Stream.get();
}

// Null for storages and the root, which have no bytes of their own, and for numbers out of range.
TStorageWriteStream* TCompoundFileWriter::Stream(uint32_t Entry) const {
    return Entry < Nodes.size() ? Nodes[Entry].Stream.get() : nullptr;
}

namespace {

uint64_t CeilDiv(uint64_t A, uint64_t B) {
    return (A + B - 1) / B;
}

} // namespace

// Computes the whole layout without writing, so that each table can name sectors that come later
// in the file. False when the sector numbers or the mini stream would pass their limits.
bool TCompoundFileWriter::Plan(TLayout& L) const {
    const uint32_t S = 1u << SectorShift;
    L.PerSector = S / 4;
    L.Entries.assign(Nodes.size(), {});

    // The tree of each storage: the entries sorted laid out as a balanced search tree. Such a
    // tree has every empty link at one of two depths, so colouring the nodes below the last
    // full level red (they have no children) and the rest black makes a valid red-black tree,
    // as readers that insert into it expect.
    for (size_t I = 0; I < Nodes.size(); ++I) {
        std::vector<uint32_t> Sorted = Nodes[I].Kids;
        if (Sorted.empty()) continue;
        // AddEntry keeps names within a storage distinct under this same comparison, so the order
        // has no ties.
        std::sort(Sorted.begin(), Sorted.end(), [&](uint32_t A, uint32_t B) {
            return CompareEntryNames(Nodes[A].Name, Nodes[B].Name) < 0;
        });
        // Counts the levels that are completely filled. With 5 entries, 1 and 3 fit but 7 does
        // not, giving 2: depths 0 and 1 are black and the two nodes at depth 2 are red. With 7
        // entries all are black.
        uint32_t FullLevels = 0;
        while ((uint64_t(2) << FullLevels) - 1 <= Sorted.size())
            ++FullLevels;
        struct TRange {
            size_t Lo, Hi;
            uint32_t Depth;
            // Points into L.Entries, which must not be resized while ranges are pending.
            uint32_t* Link; // where the subtree's root is to be recorded
        };
        std::vector<TRange> Work{{0, Sorted.size(), 0, &L.Entries[I].Child}};
        while (!Work.empty()) {
            const TRange R = Work.back();
            Work.pop_back();
            if (R.Lo >= R.Hi) continue;
            const size_t Mid = R.Lo + (R.Hi - R.Lo) / 2;
            const uint32_t Node = Sorted[Mid];
            *R.Link = Node;
            L.Entries[Node].Color = R.Depth >= FullLevels ? Red : Black;
            Work.push_back({R.Lo, Mid, R.Depth + 1, &L.Entries[Node].Left});
            Work.push_back({Mid + 1, R.Hi, R.Depth + 1, &L.Entries[Node].Right});
        }
    }

    // Small streams go into the mini stream, in entry order; the others into sectors.
    uint64_t BigSecs = 0;
    for (size_t I = 0; I < Nodes.size(); ++I) {
        if (!Nodes[I].Stream) continue;
        TLayout::TEntry& E = L.Entries[I];
        E.Size = Nodes[I].Stream->Size();
        if (E.Size == 0) continue;
        // Readers pick the table from the size alone, so this test must match theirs: 4,095 bytes
        // go to the mini stream, 4,096 to sectors.
        if (E.Size < MiniStreamCutoff) {
            E.Mini = true;
            // The number of mini sectors given out so far is the next free one: after a first
            // stream of 100 bytes, which takes two, the next starts at 2.
            E.Start = uint32_t(L.MiniSectors);
            L.MiniSectors += CeilDiv(E.Size, 64);
        } else {
            L.BigOrder.push_back(uint32_t(I));
            BigSecs += CeilDiv(E.Size, S);
        }
    }
    const uint64_t DirSecs = CeilDiv(uint64_t(Nodes.size()) * EntrySize, S);
    const uint64_t MiniFatSecs = CeilDiv(L.MiniSectors * 4, S);
    const uint64_t MiniSecs = CeilDiv(L.MiniSectors * 64, S);
    const uint64_t Others = DirSecs + MiniFatSecs + MiniSecs + BigSecs;
    if (Others >= MaxRegularSector || L.MiniSectors * 64 > TStorageWriteStream::MaxSize)
        return false;
    // The allocation table covers itself and its index sectors too.
    uint64_t Fat = 0, Difat = 0;
    // Every table sector added needs an entry itself, so the count grows until it fits. With
    // 512-byte sectors and 128 others, one table sector has 128 entries for 129 sectors; two have
    // 256 for 130. The 110th table sector brings in the first index sector.
    while (Fat * L.PerSector < Fat + Difat + Others) {
        ++Fat;
        Difat = Fat > HeaderDifatCount ? CeilDiv(Fat - HeaderDifatCount, L.PerSector - 1) : 0;
    }
    const uint64_t Total = Fat + Difat + Others;
    if (Total >= MaxRegularSector) return false;
    L.FatSecs = uint32_t(Fat);
    L.DifatSecs = uint32_t(Difat);
    L.DirSecs = uint32_t(DirSecs);
    L.MiniFatSecs = uint32_t(MiniFatSecs);
    L.MiniSecs = uint32_t(MiniSecs);
    L.Total = uint32_t(Total);
    // The table sectors come first, as numbers 0 to FatSecs - 1, then the index sectors; Commit
    // relies on this when it writes plain counters as sector numbers.
    L.FirstDir = L.FatSecs + L.DifatSecs;
    L.FirstMiniFat = L.FirstDir + L.DirSecs;
    L.FirstMini = L.FirstMiniFat + L.MiniFatSecs;
    uint32_t Next = L.FirstMini + L.MiniSecs;
    for (uint32_t I : L.BigOrder) {
        L.Entries[I].Start = Next;
        Next += uint32_t(CeilDiv(L.Entries[I].Size, S));
    }
    // The root entry carries the mini stream. Its size counts whole mini sectors, padding
    // included; with no small streams it stays 0 with no start.
    if (L.MiniSecs) {
        L.Entries[RootEntry].Start = L.FirstMini;
        L.Entries[RootEntry].Size = L.MiniSectors * 64;
    }
    return true;
}

// Passes the file to Sink piece by piece in file order and stops at the first false. The nodes are
// not changed, so it can be called again.
bool TCompoundFileWriter::Commit(const std::function<bool(std::span<const uint8_t>)>& Sink) const {
    TLayout L;
    if (!Plan(L)) return false;
    const uint32_t S = 1u << SectorShift;
    std::vector<uint8_t> Buf(S, 0);
    // Clears the buffer even after a failed write: the code below counts on zeros in every byte it
    // does not set, and WritePadded takes its padding from here.
    auto Flush = [&](std::vector<uint8_t>& B) {
        const bool Ok = Sink(B);
        std::fill(B.begin(), B.end(), 0);
        return Ok;
    };
    // Writes a table of 32-bit entries over whole sectors, the rest of the last one free.
    auto WriteTable = [&](const std::vector<uint32_t>& Table, uint32_t Sectors) {
        for (uint32_t Sec = 0; Sec < Sectors; ++Sec) {
            for (uint32_t J = 0; J < L.PerSector; ++J) {
                const size_t K = size_t(Sec) * L.PerSector + J;
                Put32(Buf.data() + 4 * J, K < Table.size() ? Table[K] : FreeSector);
            }
            if (!Flush(Buf)) return false;
        }
        return true;
    };
    // A stream's bytes, the last sector filled up with zeros.
    auto WritePadded = [&](std::span<const uint8_t> Bytes, uint64_t Unit) {
        if (!Bytes.empty() && !Sink(Bytes)) return false;
        // Always less than Unit, so the padding fits in Buf, which is one sector long.
        const size_t Pad = size_t(CeilDiv(Bytes.size(), Unit) * Unit - Bytes.size());
        return Pad == 0 || Sink(std::span<const uint8_t>(Buf.data(), Pad));
    };

    // The header, alone in the first sector.
    uint8_t* H = Buf.data();
    std::memcpy(H, Signature, sizeof(Signature));
    Put16(H + HMinorVersion, MinorVersion);
    Put16(H + HMajorVersion, SectorShift == 12 ? 4 : 3);
    Put16(H + HByteOrder, ByteOrderMark);
    Put16(H + HSectorShift, uint16_t(SectorShift));
    Put16(H + HMiniSectorShift, MiniSectorShift);
    Put32(H + HDirSectors, SectorShift == 12 ? L.DirSecs : 0);
    Put32(H + HFatSectors, L.FatSecs);
    Put32(H + HFirstDirSector, L.FirstDir);
    Put32(H + HMiniCutoff, MiniStreamCutoff);
    Put32(H + HFirstMiniFatSector, L.MiniFatSecs ? L.FirstMiniFat : EndOfChain);
    Put32(H + HMiniFatSectors, L.MiniFatSecs);
    Put32(H + HFirstDifatSector, L.DifatSecs ? L.FatSecs : EndOfChain);
    Put32(H + HDifatSectors, L.DifatSecs);
    for (uint32_t I = 0; I < HeaderDifatCount; ++I)
        Put32(H + HDifat + 4 * I, I < L.FatSecs ? I : FreeSector);
    // A whole sector goes out, so with 4,096-byte sectors zeros follow the 512 header bytes.
    if (!Flush(Buf)) return false;

    // The allocation table: its own sectors, the index sectors, then one chain per region.
    std::vector<uint32_t> Fat;
    Fat.reserve(L.Total);
    Fat.insert(Fat.end(), L.FatSecs, FatSector);
    Fat.insert(Fat.end(), L.DifatSecs, DifatSector);
    // Appends a chain of N neighbouring sectors. Fat.size() is the number of the sector being
    // described: with 4 entries present, a chain of 3 adds 5, 6 and EndOfChain. A region of no
    // sectors adds nothing.
    auto Chain = [&Fat](uint64_t N) {
        for (uint64_t K = 0; K < N; ++K)
            Fat.push_back(K + 1 < N ? uint32_t(Fat.size() + 1) : EndOfChain);
    };
    Chain(L.DirSecs);
    Chain(L.MiniFatSecs);
    Chain(L.MiniSecs);
    for (uint32_t I : L.BigOrder)
        Chain(CeilDiv(L.Entries[I].Size, S));
    if (!WriteTable(Fat, L.FatSecs)) return false;

    // The index sectors: the table sectors past the header's 109, the last entry of each
    // linking to the next.
    for (uint32_t D = 0; D < L.DifatSecs; ++D) {
        for (uint32_t J = 0; J + 1 < L.PerSector; ++J) {
            // With 512-byte sectors an index sector lists 127 table sectors, so the second one
            // starts at 109 + 127 = 236.
            const uint64_t K = HeaderDifatCount + uint64_t(D) * (L.PerSector - 1) + J;
            Put32(Buf.data() + 4 * J, K < L.FatSecs ? uint32_t(K) : FreeSector);
        }
        Put32(Buf.data() + 4 * (L.PerSector - 1),
              D + 1 < L.DifatSecs ? L.FatSecs + D + 1 : EndOfChain);
        if (!Flush(Buf)) return false;
    }

    // The directory, entry number = node number; the last sector's unused entries empty.
    const uint32_t PerDirSector = S / EntrySize;
    for (uint64_t I = 0; I < uint64_t(L.DirSecs) * PerDirSector; ++I) {
        uint8_t* E = Buf.data() + (I % PerDirSector) * EntrySize;
        Put32(E + ELeft, NoStream);
        Put32(E + ERight, NoStream);
        Put32(E + EChild, NoStream);
        if (I < Nodes.size()) {
            const TNode& N = Nodes[I];
            const TLayout::TEntry& P = L.Entries[I];
            for (size_t C = 0; C < N.Name.size(); ++C)
                Put16(E + 2 * C, uint16_t(N.Name[C]));
            // In bytes, with the terminating zero that the cleared buffer supplies: "Root Entry"
            // gives 22. The longest name, 31 units, gives 64 and ends just before this field.
            Put16(E + ENameLength, uint16_t((N.Name.size() + 1) * 2));
            E[EType] = uint8_t(N.Type);
            E[EColor] = P.Color;
            Put32(E + ELeft, P.Left);
            Put32(E + ERight, P.Right);
            Put32(E + EChild, P.Child);
            Put32(E + EStartSector, N.Type == TStorageEntryType::Storage ? 0 : P.Start);
            Put32(E + ESize, uint32_t(P.Size));
            Put32(E + ESize + 4, uint32_t(P.Size >> 32));
        }
        // The loop runs over whole sectors, so the last one is flushed too and Buf is clear again.
        if ((I + 1) % PerDirSector == 0 && !Flush(Buf)) return false;
    }

    // The mini allocation table and the mini stream.
    std::vector<uint32_t> MiniFat;
    MiniFat.reserve(size_t(L.MiniSectors));
    // Must visit the streams in the order Plan did, as their start numbers are positions in this
    // table; the loop writing their bytes below does the same.
    for (size_t I = 0; I < Nodes.size(); ++I)
        if (L.Entries[I].Mini) {
            const uint64_t N = CeilDiv(L.Entries[I].Size, 64);
            for (uint64_t K = 0; K < N; ++K)
                MiniFat.push_back(K + 1 < N ? uint32_t(MiniFat.size() + 1) : EndOfChain);
        }
    if (!WriteTable(MiniFat, L.MiniFatSecs)) return false;
    for (size_t I = 0; I < Nodes.size(); ++I)
        if (L.Entries[I].Mini && !WritePadded(Nodes[I].Stream->Bytes(), 64)) return false;
    // Zeros up to the end of the last big sector: three mini sectors take 192 bytes and leave 320
    // of a 512-byte sector.
    const uint64_t MiniTail = uint64_t(L.MiniSecs) * S - L.MiniSectors * 64;
    if (MiniTail && !Sink(std::span<const uint8_t>(Buf.data(), size_t(MiniTail)))) return false;

    // The large streams.
    for (uint32_t I : L.BigOrder)
        if (!WritePadded(Nodes[I].Stream->Bytes(), S)) return false;
    return true;
}

// An empty result means failure, as a successful one holds at least the header.
std::vector<uint8_t> TCompoundFileWriter::CommitToBytes() const {
    std::vector<uint8_t> Out;
    const bool Ok = Commit([&Out](std::span<const uint8_t> Piece) {
        Out.insert(Out.end(), Piece.begin(), Piece.end());
        return true;
    });
    if (!Ok) Out.clear();
    return Out;
}

int TCompoundFileWriter::SaveToFile(const std::string& Path) const {
    TSafeFile File;
    if (const int Error = File.Open(Path)) return Error;
    // Pieces are gathered into larger writes.
    std::vector<uint8_t> Pending;
    int Error = 0;
    auto Drain = [&] {
        if (!Pending.empty() && Error == 0) Error = File.Write(Pending.data(), Pending.size());
        Pending.clear();
        return Error == 0;
    };
    const bool Ok = Commit([&](std::span<const uint8_t> Piece) {
        // Draining first keeps the file in order: when a piece of 1 MiB or more is written
        // directly below, nothing gathered before it is still waiting.
        if (Pending.size() + Piece.size() > (1u << 20) && !Drain()) return false;
        if (Piece.size() >= (1u << 20)) {
            Error = File.Write(Piece.data(), Piece.size());
            return Error == 0;
        }
        Pending.insert(Pending.end(), Piece.begin(), Piece.end());
        return true;
    });
    // A failure without a write error comes from Plan refusing the layout, and is reported as
    // EFBIG. File.Commit is reached only once every piece has been written.
    if (!Ok || !Drain()) return Error ? Error : EFBIG;
    return File.Commit();
}

} // namespace mv::platform
