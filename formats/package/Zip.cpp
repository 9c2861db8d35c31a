#include "formats/package/Zip.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>

#include "document/Services.h"
#include "files/Hooks.h"
#include "foundation/Files.h"
#include "foundation/Links.h"
#include "foundation/MsgBox.h"
#include "platform/base/Encoding.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Locale.h"
#include "platform/base/Streams.h"

namespace mv {

namespace {

constexpr uint32_t LocalHeaderSig = 0x04034B50u;
constexpr uint32_t CentralSig = 0x02014B50u;
constexpr uint32_t EndSig = 0x06054B50u;
constexpr uint16_t VersionNeeded = 20;
constexpr uint16_t FlagUtf8Names = 1u << 11;
constexpr uint16_t MethodStored = 0, MethodDeflated = 8;
constexpr size_t BlockSize = 16384;
constexpr size_t MaxNameLength = 0xFFFF;
constexpr uint32_t MaxEntries = 0xFFFF;
// Windows attribute bits of the central record: an ordinary file, or a read-only one.
constexpr uint32_t AttrReadOnly = 0x01, AttrArchive = 0x20;

void Put16(uint8_t* P, uint32_t V) {
    P[0] = uint8_t(V);
    P[1] = uint8_t(V >> 8);
}
void Put32(uint8_t* P, uint32_t V) {
    Put16(P, V);
    Put16(P + 2, V >> 16);
}

// The MS-DOS time (low half) and date (high half) of a time in seconds since 1970, in local
// time; dates before 1980 become 1980-01-01.
uint32_t DosDateTime(int64_t Seconds) {
    const std::time_t T = std::time_t(Seconds);
    std::tm L{};
    if (!localtime_r(&T, &L) || L.tm_year < 80) return uint32_t(1 | (1 << 5)) << 16;
    const uint32_t Time = uint32_t((L.tm_hour << 11) | (L.tm_min << 5) | (L.tm_sec / 2));
    const uint32_t Date =
        uint32_t((std::min(L.tm_year - 80, 127) << 9) | ((L.tm_mon + 1) << 5) | L.tm_mday);
    return (Date << 16) | Time;
}

bool IsAscii(const std::string& S) {
    return std::all_of(S.begin(), S.end(), [](char C) { return uint8_t(C) < 128; });
}

bool SameNameIgnoreCase(const std::string& A, const std::string& B) {
    return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char X, char Y) {
               return std::tolower(uint8_t(X)) == std::tolower(uint8_t(Y));
           });
}

// Raw deflate (no zlib header or trailer) at zlib's default level with memory level 9; ends
// the stream however the entry ends. The default level packs a large document part within
// about 2 % of the maximum level in half the time, so entries are flagged as normally
// compressed.
class TDeflater {
public:
    bool Init() {
        Ready = deflateInit2(&Z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) == Z_OK;
        return Ready;
    }
    ~TDeflater() {
        if (Ready) deflateEnd(&Z);
    }
    // Feeds Data (Finish: and ends the stream), writing every full output buffer.
    bool Feed(const uint8_t* Data, size_t Size, bool Finish, platform::TStream& Out,
              uint64_t& Written) {
        Z.next_in = const_cast<Bytef*>(Data);
        Z.avail_in = uInt(Size);
        for (;;) {
            Z.next_out = Buffer;
            Z.avail_out = sizeof(Buffer);
            const int R = deflate(&Z, Finish ? Z_FINISH : Z_NO_FLUSH);
            if (R == Z_STREAM_ERROR) return false;
            const size_t Have = sizeof(Buffer) - Z.avail_out;
            if (Have > 0) {
                Out.WriteBuffer(Buffer, int64_t(Have));
                Written += Have;
            }
            if (Finish ? R == Z_STREAM_END : Z.avail_out != 0) return true;
        }
    }

private:
    z_stream Z{};
    bool Ready = false;
    uint8_t Buffer[BlockSize];
};

} // namespace

TZipFile::TZipFile() = default;
TZipFile::~TZipFile() = default;

bool TZipFile::Open(const std::string& ArchiveName) {
    FileName = ArchiveName;
    Count = 0;
    Failed = false;
    Names.clear();
    CentralDir.clear();
    try {
        Stream =
            std::make_unique<platform::TFileStream>(ArchiveName, platform::TFileStream::fmCreate);
    } catch (const platform::EStreamError&) {
        Stream.reset();
        return false;
    }
    return true;
}

// "a.txt" taken gives "a (2).txt", then "a (3).txt"; the folder part stays in front.
std::string TZipFile::UniqueName(const std::string& Name) const {
    auto Taken = [&](const std::string& N) {
        return std::any_of(Names.begin(), Names.end(),
                           [&](const std::string& T) { return SameNameIgnoreCase(T, N); });
    };
    if (!Taken(Name)) return Name;
    const size_t Slash = Name.find_last_of("/\\:");
    const size_t Dot = Name.rfind('.');
    const bool HasExt = Dot != std::string::npos && (Slash == std::string::npos || Dot > Slash);
    const std::string Stem = HasExt ? Name.substr(0, Dot) : Name;
    const std::string Ext = HasExt ? Name.substr(Dot) : std::string();
    for (int32_t N = 2;; ++N) {
        std::string Candidate = Stem + " (" + std::to_string(N) + ")" + Ext;
        if (!Taken(Candidate)) return Candidate;
    }
}

bool TZipFile::AddFile(const std::string& Source, const std::string& Name) {
    if (!Stream) {
        Failed = true;
        return false;
    }
    std::unique_ptr<platform::TFileStream> In;
    platform::TFileInfo Info;
    try {
        if (!platform::GetFileInfo(Source, Info) || !Info.IsRegular())
            throw platform::EFOpenError(Source);
        In = std::make_unique<platform::TFileStream>(Source, platform::TFileStream::fmOpenRead);
    } catch (const platform::EStreamError&) {
        if (ShowErrors) ShowErrorMsg("Cannot open file \"" + Source + "\"");
        Failed = true;
        return false;
    }
    const std::string Unique = UniqueName(Name);
    // Names are stored as UTF-8, flagged so when they hold more than ASCII. A name the
    // 16-bit length field cannot hold, and any entry past the count the end record holds,
    // is refused rather than cut.
    if (Unique.empty() || Unique.size() > MaxNameLength || uint32_t(Count) >= MaxEntries) {
        Failed = true;
        return false;
    }
    const uint16_t Flags =
        uint16_t(IsAscii(Unique) ? 0 : FlagUtf8Names);
    const uint16_t Method = Store ? MethodStored : MethodDeflated;
    const uint32_t DosTime = DosDateTime(Info.WriteTime);
    // A write error raises past this function; the archive is then marked failed, so that
    // closing it removes it rather than keeping a damaged entry.
    struct TFailUnlessDone {
        bool& Failed;
        bool Done = false;
        ~TFailUnlessDone() {
            if (!Done) Failed = true;
        }
    } Guard{Failed};
    const int64_t HeaderPos = Stream->Position();
    if (HeaderPos > int64_t(UINT32_MAX)) return false;

    // The fields from the version needed to the name length: the same in both headers.
    uint8_t Fields[24] = {};
    Put16(Fields, VersionNeeded);
    Put16(Fields + 2, Flags);
    Put16(Fields + 4, Method);
    Put32(Fields + 6, DosTime);
    Put16(Fields + 22, uint32_t(Unique.size()));
    uint8_t Local[30] = {};
    Put32(Local, LocalHeaderSig);
    std::copy(std::begin(Fields), std::end(Fields), Local + 4);
    Stream->WriteBuffer(Local, sizeof(Local));
    Stream->WriteBuffer(Unique.data(), int64_t(Unique.size()));

    // The entry's progress over the source's size, ended however the entry ends.
    struct TEntryProgress {
        bool Shown = false;
        ~TEntryProgress() {
            if (Shown) ProgressReport().EndProgress(true);
        }
    } Progress;
    if (ZipShowProgress) {
        ProgressReport().BeginProgress(
            int32_t(std::clamp<int64_t>(Info.Size, 0, INT32_MAX)),
            "Zipping file \"" + LoadHost().ShortenFileName(Unique) + "\" ...");
        Progress.Shown = true;
    }

    bool Ok = true;
    uint32_t Crc = crc32(0, nullptr, 0);
    uint64_t BytesIn = 0, BytesOut = 0;
    TDeflater Deflater;
    if (!Store && !Deflater.Init()) Ok = false;
    std::vector<uint8_t> Block(BlockSize);
    while (Ok) {
        int64_t Got = 0;
        try {
            Got = In->Read(Block.data(), int64_t(Block.size()));
        } catch (const platform::EStreamError&) {
            Got = -1;
        }
        if (Got < 0) {
            Ok = false;
            break;
        }
        if (Got == 0) break;
        Crc = crc32(Crc, Block.data(), uInt(Got));
        BytesIn += uint64_t(Got);
        if (Progress.Shown) ProgressReport().SetProgress(int32_t(std::min<uint64_t>(BytesIn, INT32_MAX)));
        if (Store) {
            Stream->WriteBuffer(Block.data(), Got);
            BytesOut += uint64_t(Got);
        } else if (!Deflater.Feed(Block.data(), size_t(Got), false, *Stream, BytesOut)) {
            Ok = false;
        }
    }
    // The entry is completed with what was read, even after an error.
    if (!Store && !Deflater.Feed(nullptr, 0, true, *Stream, BytesOut)) Ok = false;
    if (BytesIn > UINT32_MAX || BytesOut > UINT32_MAX) Ok = false;

    uint8_t* Sizes = Fields + 10;
    Put32(Sizes, Crc);
    Put32(Sizes + 4, uint32_t(BytesOut));
    Put32(Sizes + 8, uint32_t(BytesIn));
    const int64_t EndPos = Stream->Position();
    Stream->SetPosition(HeaderPos + 14);
    Stream->WriteBuffer(Sizes, 12);
    Stream->SetPosition(EndPos);

    uint8_t Central[46] = {};
    Put32(Central, CentralSig);
    Put16(Central + 4, VersionNeeded); // version made by
    std::copy(std::begin(Fields), std::end(Fields), Central + 6);
    Put32(Central + 38, Info.OwnerMayWrite() ? AttrArchive : AttrArchive | AttrReadOnly);
    Put32(Central + 42, uint32_t(HeaderPos));
    CentralDir.insert(CentralDir.end(), std::begin(Central), std::end(Central));
    CentralDir.insert(CentralDir.end(), Unique.begin(), Unique.end());
    ++Count;

    if (Ok) Names.push_back(Unique);
    Guard.Done = Ok;
    return Ok;
}

bool TZipFile::Close() {
    if (!Stream) return false;
    bool Ok = true;
    try {
        const int64_t DirPos = Stream->Position();
        Stream->WriteBuffer(CentralDir.data(), int64_t(CentralDir.size()));
        uint8_t End[22] = {};
        Put32(End, EndSig);
        Put16(End + 8, uint32_t(Count));
        Put16(End + 10, uint32_t(Count));
        Put32(End + 12, uint32_t(CentralDir.size()));
        Put32(End + 16, uint32_t(DirPos));
        Stream->WriteBuffer(End, sizeof(End));
        if (DirPos > int64_t(UINT32_MAX)) Ok = false;
    } catch (const platform::EStreamError&) {
        Ok = false;
    }
    Stream.reset();
    if (!Ok || Failed) {
        WipeFile(FileName);
        return false;
    }
    return true;
}

bool ZipFolder(const std::string& Folder, const std::string& ArchiveName,
               const std::string& ZipMediaType, bool ZipShowProgress) {
    TZipFile Zip;
    Zip.ShowErrors = true;
    Zip.ZipShowProgress = ZipShowProgress;
    if (!Zip.Open(ArchiveName)) return false;
    bool Ok = true;
    try {
        if (!ZipMediaType.empty()) {
            const std::string Temp = GetTempFileNameOfKind(0);
            Ok = !Temp.empty() && SaveStringToFile(Temp, ZipMediaType);
            if (Ok) {
                Zip.Store = true;
                Ok = Zip.AddFile(Temp, "mimetype");
                Zip.Store = false;
            }
            if (!Temp.empty()) WipeFile(Temp);
        }
        namespace fs = std::filesystem;
        std::vector<std::string> Files;
        std::error_code Ec;
        for (fs::recursive_directory_iterator It(Folder, Ec), End; Ok && !Ec && It != End;
             It.increment(Ec)) {
            if (It->is_regular_file(Ec) && !It->is_symlink(Ec))
                Files.push_back(fs::relative(It->path(), Folder, Ec).generic_string());
        }
        if (Ec) Ok = false;
        // In the user's order of the paths, case ignored (names that differ in case alone keep
        // their byte order, so the archive's order never depends on the listing's).
        const uint32_t Lcid = platform::UserDefaultLcid();
        std::vector<std::pair<std::string, std::string>> Keyed;
        Keyed.reserve(Files.size());
        for (std::string& F : Files)
            Keyed.emplace_back(platform::CollationKey(Lcid, platform::NORM_IGNORECASE,
                                                      platform::Utf8ToWide(F)),
                               std::move(F));
        std::sort(Keyed.begin(), Keyed.end());
        Files.clear();
        for (auto& K : Keyed)
            Files.push_back(std::move(K.second));
        for (const std::string& Rel : Files) {
            if (!Ok) break;
            Ok = Zip.AddFile((fs::path(Folder) / Rel).string(), Rel);
        }
    } catch (const platform::EStreamError&) {
        Ok = false;
    }
    if (!Ok) Zip.Failed = true;
    return Zip.Close() && Ok;
}

} // namespace mv
