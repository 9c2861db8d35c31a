#include "files/WriteReader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/DocObjects.h"
#include "document/Par.h"
#include "files/DocFiles.h"
#include "files/LoadState.h"
#include "files/ReaderText.h"
#include "foundation/Exceptions.h"
#include "foundation/Fonts.h"
#include "foundation/TabTables.h"

namespace mv {

namespace {

constexpr int32_t WritePageSize = 128;
constexpr int32_t WriteTextStart = 128;
// Bytes of the property records: the character properties, and the paragraph properties
// up to the end of the 14 tab stops.
constexpr int32_t WriteChpSize = 6;
constexpr int32_t WritePapSize = 22 + 14 * 4;
constexpr int32_t WriteMaxTabs = 14;
// The font number has 9 bits.
constexpr int32_t WriteMaxFonts = 512;
constexpr int32_t WritePictureHeader = 40;
constexpr int32_t WriteMapBitmap = 0xE3;
constexpr int32_t WriteMapOle = 0xE4;

// Write's defaults: 12-point text; single line spacing.
constexpr std::array<uint8_t, WriteChpSize> DefaultChp = {1, 0, 24, 0, 0, 0};
std::array<uint8_t, WritePapSize> DefaultPap() {
    std::array<uint8_t, WritePapSize> P{};
    P[10] = 240;
    return P;
}

// One property entry: the file position after the last character it covers and the
// property bytes (the default record with the entry's bytes written over it).
template <size_t N> struct TWriteRun {
    int32_t Lim = 0;
    std::array<uint8_t, N> Props{};
};
using TCharRun = TWriteRun<WriteChpSize>;
using TParRun = TWriteRun<WritePapSize>;

// The whole file, with four zero bytes behind it for the run scanner.
class TWriteFile {
public:
    std::vector<uint8_t> Bytes;
    int32_t Size = 0;

    uint16_t Word(int32_t Pos) const {
        return Pos >= 0 && Pos + 2 <= Size
                   ? uint16_t(Bytes[size_t(Pos)] | Bytes[size_t(Pos) + 1] << 8)
                   : 0;
    }
    uint32_t DWord(int32_t Pos) const {
        return Pos >= 0 && Pos + 4 <= Size ? uint32_t(Word(Pos)) | uint32_t(Word(Pos + 2)) << 16
                                           : 0;
    }
    int16_t Short(const uint8_t* P) const { return int16_t(uint16_t(P[0] | P[1] << 8)); }
    // The page lies wholly in the file.
    bool HasPage(int32_t Page) const {
        return Page >= 0 && int64_t(Page) * WritePageSize + WritePageSize <= Size;
    }
};

// Reads the property entries of the pages from FirstPage on. Entries continue from page to
// page while each page starts where the last one ended; an entry must end after the one
// before it and within the text, and its property bytes must lie in its page.
template <size_t N>
std::vector<TWriteRun<N>> ReadRuns(const TWriteFile& File, int32_t FirstPage, int32_t EndPage,
                                   int32_t TextEnd, const std::array<uint8_t, N>& Default) {
    std::vector<TWriteRun<N>> Runs;
    int32_t Expected = WriteTextStart;
    for (int32_t Page = FirstPage; Page < EndPage && File.HasPage(Page) && Expected < TextEnd;
         ++Page) {
        const int32_t Base = Page * WritePageSize;
        if (int64_t(File.DWord(Base)) != Expected) break;
        const int32_t Count = std::min<int32_t>(File.Bytes[size_t(Base + 127)], (127 - 4) / 6);
        for (int32_t i = 0; i < Count && Expected < TextEnd; ++i) {
            const int32_t Fod = Base + 4 + i * 6;
            const uint32_t Lim = File.DWord(Fod);
            const uint16_t Prop = File.Word(Fod + 4);
            if (Lim <= uint32_t(Expected)) continue;
            TWriteRun<N> Run;
            Run.Lim = int32_t(std::min<uint32_t>(Lim, uint32_t(TextEnd)));
            Run.Props = Default;
            if (Prop != 0xFFFF) {
                const int32_t At = 4 + int32_t(Prop); // offset in the page of the count byte
                if (At < 127) {
                    const int32_t Cch = std::min<int32_t>(
                        {File.Bytes[size_t(Base + At)], 127 - (At + 1), int32_t(N)});
                    std::memcpy(Run.Props.data(), File.Bytes.data() + Base + At + 1, size_t(Cch));
                }
            }
            Expected = Run.Lim;
            Runs.push_back(Run);
        }
    }
    return Runs;
}

class TWriteReader {
public:
    explicit TWriteReader(TDocLoadState& State) : State(State), Doc(*State.Doc), Text(State) {
        Defaults = State.DefaultCharFormat.Size != 0 ? State.DefaultCharFormat : DefaultCharFormat;
        ParDefaults =
            State.DefaultParFormat.LineSpacingRule != 0 ? State.DefaultParFormat : DefaultParFormat;
    }

    void Read() {
        LoadFile();
        if (File.Size < WritePageSize) throw EFileError("a Write file has a header page");
        // A text that does not lie in the file is damage, not a short text.
        const uint32_t FcMac = File.DWord(14);
        if (FcMac < uint32_t(WriteTextStart) || FcMac > uint32_t(File.Size))
            throw EFileError("the text of a Write file lies outside the file");
        TextEnd = int32_t(FcMac);
        const int32_t PnPara = File.Word(18);
        const int32_t PnFfntb = File.Word(28);
        const int32_t PnMac = File.Word(96);
        const int32_t FilePages = File.Size / WritePageSize;
        const int32_t EndPage = std::min(PnMac > 0 ? PnMac : FilePages, FilePages);
        const int32_t CharPage = (TextEnd + WritePageSize - 1) / WritePageSize;
        CharRuns = ReadRuns(File, CharPage, std::min(PnPara, EndPage), TextEnd, DefaultChp);
        ParRuns = ReadRuns(File, PnPara, EndPage, TextEnd, DefaultPap());
        if (PnFfntb < EndPage) ReadFontTable(PnFfntb, EndPage);

        if (!State.CurPar) State.CurPar = &Doc.Par(Doc.ParCount() - 1);
        Text.SetCodePageFont(Defaults.Font);
        Pos = WriteTextStart;
        SkipHeadsAndPictures();
        SeekCharRun();
        WriteChangedFields();
        while (Pos < TextEnd) {
            const uint8_t B = File.Bytes[size_t(Pos)];
            if (B == 9 || B == 12) {
                Text.PutCharRecord(rcSpecialChar, B == 9 ? scTab : scPageBreak);
                ++Pos;
            } else if (B == '\r') {
                State.CurPar->ParFormat = CurParFormat();
                Text.EndParagraph(TMemory(), ParDefaults);
                Pos += 2;
                while (ParIndex < ParRuns.size() && ParRuns[ParIndex].Lim <= Pos)
                    ++ParIndex;
                SkipHeadsAndPictures();
                if (Pos >= CharEnd()) SeekCharRun();
                WriteChangedFields();
                ReportInputProgress(State);
                continue;
            } else if (B >= 32) {
                const int32_t Limit = std::min(CharEnd(), TextEnd) - Pos;
                const int32_t Run = std::max(1, ScanWriteRun(Limit));
                Text.PutPlain(File.Bytes.data() + Pos, Run);
                Pos += Run;
            } else {
                ++Pos;
            }
            if (Pos >= CharEnd() && Pos < TextEnd) {
                SeekCharRun();
                WriteAllFields();
            }
        }
        State.CurPar->ParFormat = CurParFormat();
    }

private:
    TDocLoadState& State;
    TDoc& Doc;
    TReaderText Text;
    TCharFormat Defaults{};
    TParFormat ParDefaults{};
    TWriteFile File;
    int32_t TextEnd = WriteTextStart;
    int32_t Pos = WriteTextStart;
    std::vector<TCharRun> CharRuns;
    std::vector<TParRun> ParRuns;
    std::vector<int32_t> Fonts; // font numbers of the file's font table (-1: none)
    size_t CharIndex = 0;
    size_t ParIndex = 0;

    void LoadFile() {
        // A memory source is one window; a file comes block by block.
        for (;;) {
            RefillInputWindow(State);
            if (State.Pos >= State.End) break;
            File.Bytes.insert(File.Bytes.end(), State.Buffer + State.Pos, State.Buffer + State.End);
            State.Pos = State.End;
            if (File.Bytes.size() > size_t(0x7FFFFFF0)) throw EFileError("file too large");
        }
        File.Size = int32_t(File.Bytes.size());
        File.Bytes.resize(File.Bytes.size() + 4, 0);
    }

    // Plain bytes for the run: bytes of 32 and above, a backslash and braces included.
    int32_t ScanWriteRun(int32_t Limit) const {
        const uint8_t* P = File.Bytes.data() + Pos;
        int32_t N = 0;
        while (N < Limit && P[N] >= 32)
            ++N;
        return N;
    }

    void ReadFontTable(int32_t Page, int32_t EndPage) {
        if (!File.HasPage(Page)) return;
        int32_t At = Page * WritePageSize;
        const int32_t Count = std::min<int32_t>(File.Word(At), WriteMaxFonts);
        At += 2;
        while (int32_t(Fonts.size()) < Count) {
            const int32_t Len = File.Word(At);
            if (At + 2 > File.Size || Len == 0) break;
            if (Len == 0xFFFF) {
                // The table goes on at the start of the next page.
                ++Page;
                if (Page >= EndPage || !File.HasPage(Page)) break;
                At = Page * WritePageSize;
                continue;
            }
            const int32_t NameStart = At + 3;
            const int32_t NameEnd = std::min<int64_t>(int64_t(At) + 2 + Len, File.Size);
            std::string Name;
            for (int32_t i = NameStart;
                 i < NameEnd && File.Bytes[size_t(i)] != 0 && Name.size() < 32; ++i)
                Name += char(File.Bytes[size_t(i)]);
            int32_t Number = -1;
            if (FontManager && !Name.empty()) {
                Number = FontManager->IndexOfFont(Name);
                if (Number < 0)
                    Number = FontManager->RegisterFont(Name, FontManager->DefaultCharset(), false);
            }
            Fonts.push_back(Number);
            if (int64_t(At) + 2 + Len >= File.Size) break;
            At += 2 + Len;
        }
    }

    int32_t CharStart() const {
        return CharIndex == 0 ? WriteTextStart : CharRuns[CharIndex - 1].Lim;
    }
    int32_t CharEnd() const {
        return CharIndex < CharRuns.size() ? CharRuns[CharIndex].Lim : TextEnd;
    }

    // The character entry that covers the position (past the last one: the defaults).
    void SeekCharRun() {
        while (CharIndex < CharRuns.size() && CharRuns[CharIndex].Lim <= Pos)
            ++CharIndex;
    }

    TCharFormat CurCharFormat() const {
        const auto& P = CharIndex < CharRuns.size() ? CharRuns[CharIndex].Props : DefaultChp;
        TCharFormat F = Defaults;
        F.Bold = P[1] & 1;
        F.Italic = (P[1] >> 1) & 1;
        const int32_t FontNo = (P[1] >> 2) | (P[4] & 7) << 6;
        if (FontNo < int32_t(Fonts.size()) && Fonts[size_t(FontNo)] >= 0)
            F.Font = Fonts[size_t(FontNo)];
        if (P[2] >= 2) F.Size = P[2];
        F.Underline = P[3] & 1;
        const int8_t Raise = int8_t(P[5]);
        F.Script = Raise == 0 ? 0 : Raise > 0 ? 1 : 2;
        return F;
    }

    TParFormat CurParFormat() const {
        const std::array<uint8_t, WritePapSize> P =
            ParIndex < ParRuns.size() ? ParRuns[ParIndex].Props : DefaultPap();
        TParFormat F = ParDefaults;
        F.Alignment = P[1] & 3;
        F.RightIndent = File.Short(&P[4]);
        F.LeftIndent = File.Short(&P[6]);
        F.FirstIndent = File.Short(&P[8]);
        const int32_t Spacing = File.Short(&P[10]);
        if (Spacing > 0) F.LineSpacing = Spacing;
        if (TabManager) {
            TTabTable Tabs;
            for (int32_t i = 0; i < WriteMaxTabs; ++i) {
                const uint8_t* T = &P[size_t(22 + 4 * i)];
                const int32_t Position = uint16_t(T[0] | T[1] << 8);
                if (Position == 0) break;
                Tabs.Add(PackTabStop(std::min(Position, MaxTabPosition),
                                     (T[2] & 7) != 0 ? tkDecimal : tkLeft, tlNone));
            }
            F.TabTable = TabManager->RegisterTable(Tabs);
        }
        return F;
    }

    void WriteChangedFields() {
        const TCharFormat F = CurCharFormat();
        for (int n = 0; n < CharFormatFieldCount; ++n)
            if (F[n] != Defaults[n]) Text.PutRecord(n, F[n]);
    }

    void WriteAllFields() {
        const TCharFormat F = CurCharFormat();
        for (int n = 0; n < CharFormatFieldCount; ++n)
            Text.PutRecord(n, F[n]);
    }

    // While the paragraph entry marks a running head or a picture: a picture is read, and
    // the position goes past the entry.
    void SkipHeadsAndPictures() {
        while (ParIndex < ParRuns.size() && Pos < TextEnd) {
            const TParRun& Run = ParRuns[ParIndex];
            const uint8_t Rhc = Run.Props[16];
            const bool Head = (Rhc & 0x06) != 0;
            const bool Picture = (Rhc & 0x10) != 0;
            if (!Head && !Picture) break;
            if (Picture && !Head) ReadPicture(Run.Lim);
            Pos = std::max(Pos, Run.Lim);
            ++ParIndex;
        }
        SeekCharRun();
    }

    // The picture at the position, whose paragraph ends at End.
    void ReadPicture(int32_t End) {
        if (int64_t(Pos) + WritePictureHeader > End) return;
        const int32_t MapMode = File.Word(Pos);
        if (MapMode == WriteMapBitmap || MapMode == WriteMapOle) return;
        const int64_t DataSize = File.DWord(Pos + 32);
        const int64_t DataStart = int64_t(Pos) + WritePictureHeader;
        if (DataSize > End - DataStart) return;
        auto Picture = std::make_unique<TDocPicture>(&Doc);
        Picture->Width = File.Word(Pos + 10);
        Picture->Height = File.Word(Pos + 12);
        const int32_t ScaleX = File.Word(Pos + 36) / 10;
        const int32_t ScaleY = File.Word(Pos + 38) / 10;
        Picture->ScaleX = ScaleX > 0 ? ScaleX : 100;
        Picture->ScaleY = ScaleY > 0 ? ScaleY : 100;
        TDocObjectImage& Image = *Picture->Image;
        Image.Kind = 0;
        Image.IsWinMetafile = 1;
        Image.MetafileMapMode = MapMode & 0x0F;
        Image.MetafileExtX = int16_t(File.Word(Pos + 2));
        Image.MetafileExtY = int16_t(File.Word(Pos + 4));
        Image.Packed.assign(File.Bytes.begin() + DataStart,
                            File.Bytes.begin() + DataStart + DataSize);
        Image.IsPacked = 1;
        Image.IsCompressed = 0;
        Image.UncompressedSize = int32_t(DataSize);
        Text.PutCharRecord(rcPicture, int32_t(Picture->Handle()));
        Doc.Objects.push_back(std::move(Picture));
    }
};

} // namespace

bool ReadWrite(TDocLoadState& State) {
    if (!State.Doc) return false;
    // A preview of the properties alone: a Write file has none, its text is not read.
    if (DocFiles(*State.Doc).NoText) return true;
    return RunTextReader<TWriteReader>(State);
}

} // namespace mv
