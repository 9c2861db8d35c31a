#include "files/UnpackedZip.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/base/FileHandles.h"

namespace mv {

namespace {

constexpr uint32_t LocalHeaderSig = 0x04034B50u;
constexpr uint32_t CentralSig = 0x02014B50u;
constexpr uint32_t EndSig = 0x06054B50u;

// Bounds on what one entry may unpack to: a size, and a ratio to its packed size (with room
// for small entries) that documents never come near and archives made to blow up exceed by
// far. The data never unpacks past the size the directory gives, so checking that suffices.
constexpr uint64_t MaxUnpackedSize = 256u << 20;
constexpr uint64_t MaxUnpackRatio = 200;
constexpr uint64_t RatioAllowance = 1u << 20;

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

// Names that would leave the destination folder (absolute, or with a ".." step) are not
// listed: an archive must not write outside the folder it is unpacked into.
bool IsSafeEntryPath(std::string_view Path) {
    if (Path.empty() || Path.front() == '/') return false;
    size_t Start = 0;
    while (Start <= Path.size()) {
        size_t End = Path.find('/', Start);
        if (End == std::string_view::npos) End = Path.size();
        if (Path.substr(Start, End - Start) == "..") return false;
        Start = End + 1;
    }
    return Path.find('\0') == std::string_view::npos;
}

} // namespace

TUnpackedZip::TUnpackedZip(int Fd, std::string DestFolder) : Folder(std::move(DestFolder)) {
    const int64_t Size = platform::FileHandleSize(Fd);
    if (Size <= 0) return;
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
    if (Size < 22 || Le32(Data.data()) != LocalHeaderSig) return;
    const uint8_t* End = Data.data() + Size - 22;
    if (Le32(End) != EndSig || Le16(End + 20) != 0) return; // a comment: no entries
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
        std::string Path(reinterpret_cast<const char*>(L + 30), NameLen);
        std::replace(Path.begin(), Path.end(), '\\', '/');
        if (!Path.empty() && Path.back() != '/' && Unpacked != 0 && IsSafeEntryPath(Path)) {
            TPackedFile F;
            F.Name = Folder + Path;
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
    if (Want == F.UnpackedSize && !UnpackedSizeAllowed(F.PackedSize, F.UnpackedSize))
        return false;
    if (!F.Deflated) {
        const size_t N = std::min<size_t>(F.PackedSize, MaxSize);
        return Sink(Src, N);
    }
    z_stream Z{};
    if (inflateInit2(&Z, -15) != Z_OK) return false;
    Z.next_in = const_cast<Bytef*>(Src);
    Z.avail_in = F.PackedSize;
    uint8_t Out[65536];
    size_t Done = 0;
    bool Ok = true;
    while (Done < Want) {
        Z.next_out = Out;
        Z.avail_out = uInt(std::min<size_t>(sizeof(Out), Want - Done));
        const int R = inflate(&Z, Z_NO_FLUSH);
        const size_t Got = size_t(Z.next_out - Out);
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
    // The data must hold the size the directory gives (or the part asked for).
    return Ok && Done == Want;
}

bool TUnpackedZip::ExtractFile(const std::string& FullName) const {
    const TPackedFile* F = Find(FullName);
    if (!F) return false;
    std::string Target = F->Name;
    const std::filesystem::path Parent = std::filesystem::path(Target).parent_path();
    std::error_code Ec;
    if (!Parent.empty()) std::filesystem::create_directories(Parent, Ec);
    std::ofstream Out(Target, std::ios::binary | std::ios::trunc);
    if (!Out) return false;
    const bool Ok = Unpack(*F, SIZE_MAX, [&](const uint8_t* P, size_t N) {
        Out.write(reinterpret_cast<const char*>(P), std::streamsize(N));
        return bool(Out);
    });
    Out.close();
    return Ok && bool(Out);
}

bool TUnpackedZip::ExtractToMemory(const std::string& FullName, std::vector<uint8_t>& Out,
                                   size_t MaxSize) const {
    Out.clear();
    const TPackedFile* F = Find(FullName);
    if (!F) return false;
    return Unpack(*F, MaxSize, [&](const uint8_t* P, size_t N) {
        Out.insert(Out.end(), P, P + N);
        return true;
    });
}

} // namespace mv
