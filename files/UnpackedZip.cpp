#include "files/UnpackedZip.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "files/PackageNames.h"
#include "foundation/Links.h"
#include "platform/base/Encoding.h"
#include "platform/base/FileHandles.h"
#include "platform/base/FileSystem.h"

namespace mv {

namespace {

constexpr uint32_t LocalHeaderSig = 0x04034B50u;
constexpr uint32_t CentralSig = 0x02014B50u;
constexpr uint32_t EndSig = 0x06054B50u;
constexpr uint16_t FlagUtf8Names = 1u << 11;

// Bounds on what one entry may unpack to: a size, and a ratio to its packed size (with room
// for small entries) that documents never come near and archives made to blow up exceed by
// far. The data never unpacks past the size the directory gives, so checking that suffices.
constexpr uint64_t MaxUnpackedSize = 256u << 20;
constexpr uint64_t MaxUnpackRatio = 200;
constexpr uint64_t RatioAllowance = 1u << 20;
// What all entries of one archive together may unpack to, counting every extraction (an
// entry is unpacked afresh each time it is asked for).
constexpr uint64_t MaxTotalUnpacked = 1024u << 20;
// The end record and the longest archive comment after it.
constexpr size_t EndRecordSize = 22;
constexpr size_t MaxCommentSize = 0xFFFF;
// Without ZIP64 no archive is longer than this (4 GB of entries and the records after them).
constexpr uint64_t MaxArchiveSize = (uint64_t(1) << 32) + EndRecordSize + MaxCommentSize;

bool UnpackedSizeAllowed(uint64_t Packed, uint64_t Unpacked) {
    return Unpacked <= MaxUnpackedSize && Unpacked <= Packed * MaxUnpackRatio + RatioAllowance;
}

uint16_t Le16(const uint8_t* P) {
    return uint16_t(P[0] | (P[1] << 8));
}
uint32_t Le32(const uint8_t* P) {
    return uint32_t(P[0]) | (uint32_t(P[1]) << 8) | (uint32_t(P[2]) << 16) | (uint32_t(P[3]) << 24);
}

// The name as a key: "\" becomes "/", letters upper case.
std::string NameKey(std::string_view Name) {
    std::string K(Name);
    for (char& C : K) {
        if (C == '\\')
            C = '/';
        else if (C >= 'a' && C <= 'z')
            C = char(C - 32);
    }
    return K;
}

// An entry's name as UTF-8. Names without the UTF-8 flag are in the OEM code page 437 by the
// format's rule, but many programs write UTF-8 without setting it: a name that is valid UTF-8
// stays as it is.
std::string EntryName(std::string_view Raw, bool Utf8Flag) {
    if (Utf8Flag || std::all_of(Raw.begin(), Raw.end(), [](char C) { return uint8_t(C) < 128; }))
        return std::string(Raw);
    if (platform::WideToUtf8(platform::Utf8ToWide(Raw)) == Raw) return std::string(Raw);
    return platform::WideToUtf8(platform::MultiByteToWide(437, Raw));
}

} // namespace

TUnpackedZip::TUnpackedZip(int Fd, std::string DestFolder) : Folder(std::move(DestFolder)) {
    const int64_t Size = platform::FileHandleSize(Fd);
    if (Size <= 0 || uint64_t(Size) > MaxArchiveSize) return;
    Data.resize(size_t(Size));
    if (!platform::ReadFileAt(Fd, 0, Data.data(), Data.size())) {
        Data.clear();
        return;
    }
    List();
}

TUnpackedZip::TUnpackedZip(std::span<const uint8_t> Bytes, std::string DestFolder)
    : Folder(std::move(DestFolder)), Data(Bytes.begin(), Bytes.end()) {
    List();
}

void TUnpackedZip::List() {
    const size_t Size = Data.size();
    if (Size < EndRecordSize || Le32(Data.data()) != LocalHeaderSig) return;
    // The end record: the last one whose comment runs exactly to the end of the file.
    const uint8_t* End = nullptr;
    const size_t Lowest =
        Size - EndRecordSize > MaxCommentSize ? Size - EndRecordSize - MaxCommentSize : 0;
    for (size_t At = Size - EndRecordSize + 1; At-- > Lowest;) {
        const uint8_t* E = Data.data() + At;
        if (Le32(E) == EndSig && Le16(E + 20) == Size - EndRecordSize - At) {
            End = E;
            break;
        }
    }
    if (!End) return;
    const uint32_t Total = Le16(End + 10);
    size_t Pos = Le32(End + 16);
    for (uint32_t I = 0; I < Total; ++I) {
        if (Pos > Size || Size - Pos < 46) break;
        const uint8_t* C = Data.data() + Pos;
        const uint16_t Method = Le16(C + 10);
        if (Le32(C) != CentralSig || (Le16(C + 8) & 1) || (Method != 0 && Method != 8)) break;
        const uint32_t Packed = Le32(C + 20), Unpacked = Le32(C + 24);
        const size_t Local = Le32(C + 42);
        if (Local > Size || Size - Local < 30) break;
        const uint8_t* L = Data.data() + Local;
        const size_t NameLen = Le16(L + 26), ExtraLen = Le16(L + 28);
        if (Size - Local - 30 < NameLen + ExtraLen) break;
        const size_t DataStart = Local + 30 + NameLen + ExtraLen;
        if (Size - DataStart < Packed) break;
        const std::string Path =
            EntryName(std::string_view(reinterpret_cast<const char*>(L + 30), NameLen),
                      (Le16(C + 8) & FlagUtf8Names) != 0);
        // Folders are not listed, nor are names that would leave the destination folder.
        std::string FullName;
        if (!Path.empty() && Path.back() != '/' && Path.back() != '\\' && Unpacked != 0)
            FullName = ResolvePackageName(Folder, Path);
        if (!FullName.empty()) {
            TPackedFile F;
            F.Name = std::move(FullName);
            F.Crc = Le32(C + 16);
            F.DataStart = DataStart;
            F.PackedSize = Packed;
            F.UnpackedSize = Unpacked;
            F.Deflated = Method == 8;
            Entries.push_back(std::move(F));
        }
        Pos += 46 + size_t(Le16(C + 28)) + Le16(C + 30) + Le16(C + 32);
    }
    std::stable_sort(Entries.begin(), Entries.end(),
                     [](const TPackedFile& A, const TPackedFile& B) {
                         return NameKey(A.Name) < NameKey(B.Name);
                     });
}

const TUnpackedZip::TPackedFile* TUnpackedZip::Find(std::string_view FullName) const {
    const std::string Key = NameKey(FullName);
    auto It = std::lower_bound(
        Entries.begin(), Entries.end(), Key,
        [](const TPackedFile& F, const std::string& K) { return NameKey(F.Name) < K; });
    return It != Entries.end() && NameKey(It->Name) == Key ? &*It : nullptr;
}

template <class TSink>
bool TUnpackedZip::Unpack(const TPackedFile& F, size_t MaxSize, TSink&& Sink) const {
    const uint8_t* Src = Data.data() + F.DataStart;
    const size_t Want = std::min<size_t>(F.UnpackedSize, MaxSize);
    // A part of an entry is always allowed: a probe reads a few bytes of anything.
    const bool Whole = Want == F.UnpackedSize;
    if (Whole && !UnpackedSizeAllowed(F.PackedSize, F.UnpackedSize)) return false;
    if (TotalUnpacked + Want > MaxTotalUnpacked) return false;
    TotalUnpacked += Want;
    if (!F.Deflated) {
        // A stored entry holds exactly its size.
        if (F.PackedSize != F.UnpackedSize) return false;
        if (Whole && crc32(crc32(0, nullptr, 0), Src, uInt(Want)) != F.Crc) return false;
        return Sink(Src, Want);
    }
    z_stream Z{};
    if (inflateInit2(&Z, -15) != Z_OK) return false;
    Z.next_in = const_cast<Bytef*>(Src);
    Z.avail_in = F.PackedSize;
    uint8_t Out[65536];
    size_t Done = 0;
    bool Ok = true;
    uLong Crc = crc32(0, nullptr, 0);
    while (Done < Want) {
        Z.next_out = Out;
        Z.avail_out = uInt(std::min<size_t>(sizeof(Out), Want - Done));
        const int R = inflate(&Z, Z_NO_FLUSH);
        const size_t Got = size_t(Z.next_out - Out);
        Crc = crc32(Crc, Out, uInt(Got));
        if (Got > 0 && !Sink(Out, Got)) {
            Ok = false;
            break;
        }
        Done += Got;
        if (R == Z_STREAM_END) break;
        if (R != Z_OK || (Got == 0 && Z.avail_in == 0)) {
            Ok = false;
            break;
        }
    }
    inflateEnd(&Z);
    // The data must hold the size the directory gives (or the part asked for), and a whole
    // entry the checksum it gives.
    return Ok && Done == Want && (!Whole || Crc == F.Crc);
}

bool TUnpackedZip::ExtractFile(const std::string& FullName) const {
    const TPackedFile* F = Find(FullName);
    if (!F) return false;
    std::string Target = F->Name;
    const std::filesystem::path Parent = std::filesystem::path(Target).parent_path();
    // The folders an archive makes are private, as the folder it is unpacked into is.
    if (!Parent.empty()) ForceDirectoriesWithMode(Parent.string(), 0700);
    std::ofstream Out(Target, std::ios::binary | std::ios::trunc);
    if (!Out) return false;
    const bool Ok = Unpack(*F, SIZE_MAX, [&](const uint8_t* P, size_t N) {
        Out.write(reinterpret_cast<const char*>(P), std::streamsize(N));
        return bool(Out);
    });
    Out.close();
    if (Ok && bool(Out)) return true;
    // Nothing half-written stays behind.
    platform::RemoveFile(Target);
    return false;
}

bool TUnpackedZip::ExtractToMemory(const std::string& FullName, std::vector<uint8_t>& Out,
                                   size_t MaxSize) const {
    Out.clear();
    const TPackedFile* F = Find(FullName);
    if (!F) return false;
    // The data never unpacks past the size the directory gives (nor past MaxSize); a size the
    // limits refuse reserves nothing, as Unpack refuses it before unpacking a byte.
    const size_t Want = std::min<size_t>(F->UnpackedSize, MaxSize);
    if ((Want < F->UnpackedSize || UnpackedSizeAllowed(F->PackedSize, F->UnpackedSize)) &&
        TotalUnpacked + Want <= MaxTotalUnpacked)
        Out.reserve(Want);
    return Unpack(*F, MaxSize, [&](const uint8_t* P, size_t N) {
        Out.insert(Out.end(), P, P + N);
        return true;
    });
}

} // namespace mv
