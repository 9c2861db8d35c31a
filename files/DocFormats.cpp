#include "files/DocFormats.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "files/LoadDocument.h"
#include "files/UnpackedZip.h"
#include "foundation/Files.h"
#include "platform/ole/CompoundFile.h"

namespace mv {

const TDocFormatInfo DocFormats[DocFormatCount] = {
    {"Rich Text Format", "rtf", "Rich Text Format (*.rtf)|*.rtf", true},
    {"MS Word DOC", "doc", "MS Word DOC (*.doc)|*.doc", true},
    {"MS Word DOCX", "docx", "MS Word DOCX (*.docx)|*.docx", true},
    {"OpenDocument ODF", "odt", "OpenDocument ODF (*.odt)|*.odt", false},
    {"Encrypted Document", "cod", "Encrypted Documents (*.cod)|*.cod", true},
    {"Windows Write", "wri", "Windows Write (*.wri)|*.wri", false},
    {"Plain Text", "txt", "Text Files (*.txt)|*.txt", true},
};

const char* DocFormatName(int32_t Format) {
    if (Format < 0) return "";
    return DocFormats[Format < DocFormatCount ? Format : DocFormatCount - 1].Name;
}

namespace {

constexpr size_t WordHeadSize = 1536;
constexpr uint32_t ZipLocalHeader = 0x04034B50u;
constexpr int64_t EncryptedMinSize = 10 + 32 + 16 + 1;

uint16_t Le16(const uint8_t* P) {
    return uint16_t(P[0] | (P[1] << 8));
}

// The first block's valid bytes.
std::span<const uint8_t> FirstBlock(const TDocLoadState& State) {
    if (!State.Buffer || State.End <= 0) return {};
    return {State.Buffer, size_t(State.End)};
}

bool ProbeRtf(const TDocLoadState& State) {
    const auto B = FirstBlock(State);
    if (State.FileSize < 6 || B.size() < 5 || B[0] != '{' || B[1] != '\\') return false;
    for (int I = 0; I < 3; ++I) {
        uint8_t C = B[size_t(2 + I)];
        if (C >= 'A' && C <= 'Z') C = uint8_t(C + 32);
        if (C != uint8_t("rtf"[I])) return false;
    }
    return true;
}

bool ProbeEncrypted(const TDocLoadState& State) {
    const auto B = FirstBlock(State);
    return State.FileSize >= EncryptedMinSize && B.size() >= 10 &&
           std::memcmp(B.data(), EncryptedSignature, 10) == 0;
}

bool ProbeWrite(const TDocLoadState& State) {
    const auto B = FirstBlock(State);
    if (State.FileSize <= 0 || State.FileSize % 128 != 0 || B.size() < 98) return false;
    const uint16_t Id = Le16(B.data());
    if ((Id != 0xBE31 && Id != 0xBE32) || Le16(B.data() + 4) != 0xAB00) return false;
    if (Le16(B.data() + 96) != 0) return true;
    // Some writers leave the page count 0 (the reader then takes it from the file's size):
    // such a file is Write when the rest of the header is, the reserved words 0 and the text
    // and the paragraph properties where Write puts them.
    for (const size_t At : {2u, 6u, 8u, 10u, 12u})
        if (Le16(B.data() + At) != 0) return false;
    const uint32_t TextEnd = uint32_t(Le16(B.data() + 14)) | uint32_t(Le16(B.data() + 16)) << 16;
    const int64_t Pages = State.FileSize / 128;
    const int64_t ParPage = Le16(B.data() + 18);
    return TextEnd >= 128 && TextEnd <= State.FileSize && ParPage >= (TextEnd + 127) / 128 &&
           ParPage < Pages;
}

// The first bytes of a package entry, at most MaxSize: enough for the entries the probes
// read, and an entry made to unpack to gigabytes costs no more than that.
bool ExtractedFile(TDocLoadState& State, const char* Entry, std::string& Content,
                   size_t MaxSize) {
    if (!OpenZipProbe(State)) return false;
    std::vector<uint8_t> Bytes;
    if (!State.ZipArchive->ExtractToMemory(State.UnzipFolder + Entry, Bytes, MaxSize))
        return false;
    Content.assign(Bytes.begin(), Bytes.end());
    return true;
}

} // namespace

bool ProbeWordDocument(TDocLoadState& State) {
    if (State.WordProbe != TWordProbe::NotRun) return State.WordProbe == TWordProbe::Matched;
    State.WordProbe = TWordProbe::NotMatched;
    // The storage reads the file through a descriptor of its own; the document's handle
    // stays open (a shared lock does not keep a second reader out).
    if (!platform::IsCompoundFileSignature(FirstBlock(State)) || State.ReadFileName.empty())
        return false;
    std::shared_ptr<platform::TCompoundFile> Storage =
        platform::TCompoundFile::OpenFile(State.ReadFileName);
    if (!Storage) return false;
    std::shared_ptr<platform::TStorageStream> Stream = Storage->OpenStream(u"WordDocument");
    if (!Stream) return false;
    std::vector<uint8_t> Head(WordHeadSize);
    if (Stream->ReadAt(0, Head.data(), Head.size()) != int64_t(Head.size())) return false;
    const uint16_t Ident = Le16(Head.data()), Version = Le16(Head.data() + 2);
    if ((Ident != 0xA5DC && Ident != 0xA5EC) || Version < 101) return false;
    State.WordStorage = Storage;
    State.WordStream = Stream;
    State.WordStreamHead = std::move(Head);
    State.WordProbe = TWordProbe::Matched;
    return true;
}

bool IsEncryptedOfficePackage(const TDocLoadState& State) {
    if (!platform::IsCompoundFileSignature(FirstBlock(State)) || State.ReadFileName.empty())
        return false;
    const std::unique_ptr<platform::TCompoundFile> Storage =
        platform::TCompoundFile::OpenFile(State.ReadFileName);
    return Storage && Storage->OpenStream(u"EncryptedPackage") &&
           !Storage->OpenStream(u"WordDocument");
}

std::string EncryptedWordDocumentMessage(const std::string& FileName) {
    return "Document \"" + FileName +
           "\" cannot be opened because Mervolin does not support MS Word encrypted documents";
}

void ReleaseWordProbe(TDocLoadState& State) {
    State.WordStream.reset();
    State.WordStorage.reset();
    State.WordStreamHead.clear();
}

bool OpenZipProbe(TDocLoadState& State) {
    if (State.ZipArchive) return true;
    const auto B = FirstBlock(State);
    if (B.size() < 4 || (uint32_t(B[0]) | (uint32_t(B[1]) << 8) | (uint32_t(B[2]) << 16) |
                         (uint32_t(B[3]) << 24)) != ZipLocalHeader)
        return false;
    const bool FromFile = State.Options && State.Options->Source == 0;
    if (FromFile ? State.FileHandle < 0 : !State.Options || !State.Options->Buffer) return false;
    std::string Folder;
    CreateTempSubfolder(Folder);
    if (Folder.empty()) return false;
    if (Folder.back() != '/') Folder += '/';
    State.UnzipFolder = Folder;
    if (FromFile)
        State.ZipArchive = std::make_unique<TUnpackedZip>(State.FileHandle, Folder);
    else
        State.ZipArchive = std::make_unique<TUnpackedZip>(
            std::span<const uint8_t>(State.Options->Buffer, size_t(State.Options->Size)), Folder);
    return true;
}

bool ProbeDocx(TDocLoadState& State) {
    std::string Types;
    if (!ExtractedFile(State, "[Content_Types].xml", Types, 64 << 10)) return false;
    return Types.find("application/vnd.openxmlformats-officedocument.wordprocessingml."
                      "document.main+xml") != std::string::npos ||
           Types.find("application/vnd.openxmlformats-officedocument.wordprocessingml."
                      "template.main+xml") != std::string::npos;
}

bool ProbeOdt(TDocLoadState& State) {
    std::string Mime;
    return ExtractedFile(State, "mimetype", Mime, 4 << 10) &&
           Mime == "application/vnd.oasis.opendocument.text";
}

bool ProbeFormat(int32_t Format, TDocLoadState& State) {
    switch (Format) {
    case dfmtRtf:
        return ProbeRtf(State);
    case dfmtWord97:
        return ProbeWordDocument(State);
    case dfmtDocx:
        return ProbeDocx(State);
    case dfmtOdt:
        return ProbeOdt(State);
    case dfmtEncrypted:
        return ProbeEncrypted(State);
    case dfmtWrite:
        return ProbeWrite(State);
    default:
        return true;
    }
}

bool IsDamagedOrUnknownDocument(const TDocLoadState& State, std::string_view FileName) {
    const auto B = FirstBlock(State);
    if (B.size() >= 10) {
        int32_t Same = 0;
        for (size_t I = 0; I < 10; ++I)
            Same += B[I] == uint8_t(EncryptedSignature[I]);
        // A byte or two changed, or the whole signature on a file too short for the rest.
        if (Same >= 8 && (Same < 10 || State.FileSize < EncryptedMinSize)) return true;
    }
    const size_t Dot = FileName.find_last_of("./");
    if (Dot == std::string_view::npos || FileName[Dot] != '.') return false;
    std::string Ext;
    for (const char C : FileName.substr(Dot + 1))
        Ext += char(C >= 'A' && C <= 'Z' ? C + 32 : C);
    return (Ext == "doc" || Ext == "docx" || Ext == "odt" || Ext == "cod") &&
           HasNonTextBytes(State);
}

int32_t DetectFormat(TDocLoadState& State) {
    for (int32_t F : {dfmtWrite, dfmtEncrypted, dfmtOdt, dfmtDocx, dfmtWord97, dfmtRtf})
        if (ProbeFormat(F, State)) return F;
    return dfmtText;
}

namespace {

// Whether the bytes are UTF-16 in the given byte order: no zero units, no control units but
// the line and page breaks and the tab, no unpaired surrogates, and at least half of the
// units with a zero high byte (text in a Latin script) unless a byte-order mark says so.
bool LooksLikeUtf16(std::span<const uint8_t> B, bool BigEndian, bool Marked) {
    const size_t Units = B.size() / 2;
    if (Units == 0) return Marked;
    size_t ZeroHigh = 0;
    for (size_t I = 0; I < Units; ++I) {
        const uint8_t Lo = B[2 * I + (BigEndian ? 1 : 0)], Hi = B[2 * I + (BigEndian ? 0 : 1)];
        const char16_t U = char16_t(Lo | (Hi << 8));
        if (U == 0) return false;
        if (U < 32 && U != 9 && U != 10 && U != 11 && U != 12 && U != 13) return false;
        if (U >= 0xD800 && U <= 0xDBFF) {
            if (I + 1 == Units) break; // cut at the block's end
            const uint8_t Lo2 = B[2 * I + 2 + (BigEndian ? 1 : 0)],
                          Hi2 = B[2 * I + 2 + (BigEndian ? 0 : 1)];
            const char16_t U2 = char16_t(Lo2 | (Hi2 << 8));
            if (U2 < 0xDC00 || U2 > 0xDFFF) return false;
            ++I;
            continue;
        }
        if (U >= 0xDC00 && U <= 0xDFFF) return false;
        if (Hi == 0) ++ZeroHigh;
    }
    return Marked || ZeroHigh * 2 >= Units;
}

bool IsWellFormedUtf8(std::span<const uint8_t> B, bool& HasMultiByte) {
    HasMultiByte = false;
    size_t I = 0;
    while (I < B.size()) {
        const uint8_t C = B[I];
        if (C < 0x80) {
            ++I;
            continue;
        }
        size_t Len;
        uint32_t Min;
        if ((C & 0xE0) == 0xC0)
            Len = 2, Min = 0x80;
        else if ((C & 0xF0) == 0xE0)
            Len = 3, Min = 0x800;
        else if ((C & 0xF8) == 0xF0 && C <= 0xF4)
            Len = 4, Min = 0x10000;
        else
            return false;
        uint32_t Cp = C & (0x7F >> Len);
        size_t K = 1;
        for (; K < Len && I + K < B.size(); ++K) {
            if ((B[I + K] & 0xC0) != 0x80) return false;
            Cp = (Cp << 6) | (B[I + K] & 0x3F);
        }
        if (K < Len) break; // a sequence cut at the block's end
        if (Cp < Min || Cp > 0x10FFFF || (Cp >= 0xD800 && Cp <= 0xDFFF)) return false;
        HasMultiByte = true;
        I += Len;
    }
    return true;
}

} // namespace

TTextEncoding DetectTextEncoding(std::span<const uint8_t> Head, int32_t& BomLength) {
    BomLength = 0;
    if (Head.size() >= 3 && Head[0] == 0xEF && Head[1] == 0xBB && Head[2] == 0xBF) {
        BomLength = 3;
        return TTextEncoding::Utf8;
    }
    if (Head.size() >= 2 &&
        ((Head[0] == 0xFF && Head[1] == 0xFE) || (Head[0] == 0xFE && Head[1] == 0xFF))) {
        const bool Big = Head[0] == 0xFE;
        if (LooksLikeUtf16(Head.subspan(2), Big, true)) {
            BomLength = 2;
            return Big ? TTextEncoding::Utf16BE : TTextEncoding::Utf16LE;
        }
    }
    // Without a mark, UTF-16 needs zero bytes: text without any is 8-bit.
    if (Head.size() >= 2 && std::memchr(Head.data(), 0, Head.size())) {
        if (LooksLikeUtf16(Head, false, false)) return TTextEncoding::Utf16LE;
        if (LooksLikeUtf16(Head, true, false)) return TTextEncoding::Utf16BE;
        // Text of mostly other scripts (Chinese, Japanese) has few units with a zero byte:
        // every unit valid and a line break or blank among them (which a stray zero in 8-bit
        // text does not make) is UTF-16 too, as this program writes it, without a mark.
        const auto Breaks = [&](bool Big) {
            bool Break = false;
            for (size_t I = 0; I + 1 < Head.size() && !Break; I += 2) {
                const uint8_t Lo = Head[I + (Big ? 1 : 0)], Hi = Head[I + (Big ? 0 : 1)];
                Break = Hi == 0 && (Lo == '\r' || Lo == '\n' || Lo == ' ' || Lo == '\t');
            }
            return Break && LooksLikeUtf16(Head, Big, true);
        };
        if (Breaks(false)) return TTextEncoding::Utf16LE;
        if (Breaks(true)) return TTextEncoding::Utf16BE;
        return TTextEncoding::Ansi;
    }
    bool MultiByte = false;
    if (IsWellFormedUtf8(Head, MultiByte) && MultiByte) return TTextEncoding::Utf8;
    return TTextEncoding::Ansi;
}

} // namespace mv
