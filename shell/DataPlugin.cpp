/*
 * Opens a binary file that starts with a four-byte kind tag, walks the chain of named records
 * after it and keeps a directory of where each record's data lies. The data itself stays in the
 * stream until an element is read. Elements, directory and plugin share that one stream through
 * ReadAt, which checks the range, so an element is usable only while its plugin lives.
 */
#include "shell/DataPlugin.h"

#include <filesystem>

#include "foundation/MsgBox.h"
#include "foundation/Settings.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Streams.h"

namespace mv {

namespace {

bool IsFile(const std::string& Path) {
    platform::TFileInfo Info;
    return !Path.empty() && platform::GetFileInfo(Path, Info) && Info.IsRegular();
}

// Little-endian on any host; the bytes are joined unsigned so that the top one can be shifted into
// the sign bit.
int32_t ReadInt32(const uint8_t* P) {
    return int32_t(uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 |
                   uint32_t(P[3]) << 24);
}

} // namespace

// ---- TDPElement ------------------------------------------------------------------------------

std::string TDPElement::AsString() const {
    std::string S(size_t(DataSize()), '\0');
    if (Read(S.data()) != DataSize()) S.clear();
    return S;
}

// Buffer must have room for DataSize() bytes. Zero means an empty element as well as a failed
// read.
int64_t TDPElement::Read(void* Buffer) const {
    if (!Plugin || DataSize() <= 0) return 0;
    return Plugin->ReadAt(Start, Buffer, DataSize()) ? DataSize() : 0;
}

// ---- TDPElementList --------------------------------------------------------------------------

TDPElementList::TDPElementList(int64_t Start, int64_t End, TDataPlugin& Plugin) {
    // An empty range is valid and gives an empty directory, as for a file that holds only its tag.
    if (Start < 0 || End < Start || End > Plugin.FileSize()) return;
    int64_t Pos = Start;
    while (Pos < End) {
        // The record header: N, the flags byte and the name length.
        uint8_t Head[6];
        if (End - Pos < 6 || !Plugin.ReadAt(Pos, Head, 6)) return;
        // N counts what follows its own four bytes: flags, name length, name and data. With Pos 4,
        // N 10 and L 3, the name starts at 10, the data runs from 13 to 18, and the next record
        // begins at 18.
        const int64_t N = ReadInt32(Head);
        const uint8_t L = Head[5];
        // A record holds at least its flags, name length and name, and lies inside the
        // directory; anything else would read outside it or loop.
        if (N < 2 + int64_t(L) || N > End - Pos - 4) return;
        TDPElement E;
        E.Flags = Head[4];
        E.Name.resize(L);
        if (L && !Plugin.ReadAt(Pos + 6, E.Name.data(), L)) return;
        E.Start = Pos + 6 + L;
        E.End = Pos + 4 + N;
        E.Plugin = &Plugin;
        FElements.push_back(std::move(E));
        Pos += 4 + N;
    }
    FValid = Pos == End;
    if (!FValid) FElements.clear();
}

// Names are compared exactly, and the first of several equal ones is returned.
const TDPElement* TDPElementList::Find(const std::string& Name) const {
    for (const TDPElement& E : FElements)
        if (E.Name == Name) return &E;
    return nullptr;
}

// Default stands in only for a missing element; one that is present but cannot be read gives an
// empty string.
std::string TDPElementList::Text(const std::string& Name, const std::string& Default) const {
    const TDPElement* E = Find(Name);
    return E ? E->AsString() : Default;
}

// ---- TDataPlugin -----------------------------------------------------------------------------

TDataPlugin::TDataPlugin() = default;
TDataPlugin::~TDataPlugin() = default;

bool TDataPlugin::Open(const std::string& FileName, uint32_t Kind) {
    FFileName = FileName;
    std::unique_ptr<platform::TStream> Stream;
    // Only a failure to open can be retried; wrong contents are reported once, after the loop.
    for (;;) {
        try {
            Stream = std::make_unique<platform::TFileStream>(std::filesystem::path(FileName),
                                                             platform::TFileStream::fmOpenRead);
            break;
        } catch (const platform::EStreamError&) {
            const TModalResult R = ShowMsgDlg(FillPattern("Cannot open file \"%s\"", {FileName}),
                                              mtError, ButtonSet(mbRetry) | ButtonSet(mbCancel));
            if (R != mrRetry) return false;
        }
    }
    if (OpenStream(std::move(Stream), Kind)) return true;
    ShowMsgDlg(FillPattern("File \"%s\" is not a valid data plugin", {FileName}), mtError,
               mbOKOnly);
    return false;
}

bool TDataPlugin::OpenStream(std::unique_ptr<platform::TStream> Stream, uint32_t Kind) {
    // The old directory goes first, since its elements would otherwise read from the new stream.
    FElements.reset();
    FStream = std::move(Stream);
    if (!FStream) return false;
    try {
        // The size must be known before the first ReadAt, which checks its range against it.
        FSize = FStream->Size();
        uint8_t Tag[4];
        if (!ReadAt(0, Tag, 4) || uint32_t(ReadInt32(Tag)) != Kind) return false;
        auto List = std::make_unique<TDPElementList>(4, FSize, *this);
        if (!List->Valid()) return false;
        FElements = std::move(List);
        return true;
    } catch (const platform::EStreamError&) {
        return false;
    }
}

bool TDataPlugin::ReadAt(int64_t Offset, void* Buffer, int64_t Count) {
    // Comparing with FSize - Offset rather than adding Offset and Count keeps large values from
    // overflowing.
    if (!FStream || Offset < 0 || Count < 0 || Count > FSize - Offset) return false;
    try {
        // Each read sets its own position, so elements can be read in any order; a short read
        // counts as failure.
        FStream->SetPosition(Offset);
        return FStream->Read(Buffer, Count) == Count;
    } catch (const platform::EStreamError&) {
        return false;
    }
}

// The name as given wins, then the same bare name appended directly to ProgramFolder. If neither
// is a file, the name comes back unchanged.
std::string ResolveDataFile(const std::string& FileName) {
    if (IsFile(FileName)) return FileName;
    const std::string Bare = std::filesystem::path(FileName).filename().string();
    if (!Bare.empty() && !ProgramFolder.empty() && IsFile(ProgramFolder + Bare))
        return ProgramFolder + Bare;
    return FileName;
}

} // namespace mv
