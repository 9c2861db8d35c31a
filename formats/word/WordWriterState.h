// The state of one Word 97 write, shared by the writer's text part (WordWriter.cpp) and its
// tables part (WordWriterTables.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "files/RtfWriter.h"
#include "formats/word/WordDocStructures.h"
#include "formats/word/WordStructures.h"
#include "foundation/Formats.h"
#include "platform/ole/CompoundFileWriter.h"

namespace mv {
class TAutoList;
class TDoc;
class TDocObject;
class TField;
class TPar;
class TSection;
class TStyle;
} // namespace mv

namespace mv::word {

// The stories the writer fills, in the order of their per-story field tables.
enum TWrittenStory : uint8_t { wsMain = 0, wsFootnotes = 1, wsEndnotes = 2, wsHeaders = 3 };

// Written style numbers of the three character styles every written file carries.
inline constexpr uint16_t DefaultParagraphFontIstd = 10, FootnoteRefIstd = 11, EndnoteRefIstd = 12;
// A paragraph property list this long or longer is stored in "Data".
inline constexpr size_t LargePapxSize = 481;

// One property code with its operand, appended to a property list.
inline void Code8(std::vector<uint8_t>& L, uint16_t Code, uint8_t V) {
    PutU16(L, Code);
    PutU8(L, V);
}
inline void Code16(std::vector<uint8_t>& L, uint16_t Code, int32_t V) {
    PutU16(L, Code);
    PutU16(L, uint16_t(V));
}
inline void Code32(std::vector<uint8_t>& L, uint16_t Code, uint32_t V) {
    PutU16(L, Code);
    PutU32(L, V);
}

// The bytes of an object's image for a picture record: its JPEG file, or PNG (the packed
// bitmap or the rendering of a metafile). False when the object has nothing to show.
bool PictureImageBytes(TDocObject& Object, std::vector<uint8_t>& Bytes, bool& Jpeg);
// The picture record of an object in "Data": the header, the shape and the image's blip.
std::vector<uint8_t> PictureRecord(const TDocObject& Object, const std::vector<uint8_t>& Image,
                                   bool Jpeg);

class TWordWriter {
public:
    explicit TWordWriter(TSaveState& State);
    // Builds the whole compound file in memory; false when a stream refused a write.
    bool Build();
    const platform::TCompoundFileWriter& File() const { return Cf; }

    // ---- Property lists (also used by the tables part) --------------------------------
    // The character property list of a format whose not-set fields are left out.
    std::vector<uint8_t> CharProps(const TCharFormat& F) const;
    // The paragraph property list of a format: the style number first (when set), then the
    // codes; ForStyle builds the tab changes against the based-on chain of StyleIndex.
    std::vector<uint8_t> ParProps(const TParFormat& F, bool ForStyle, int32_t StyleIndex,
                                  int32_t OwnTabTable) const;
    uint16_t FontNumberOf(int32_t Font) const;
    uint16_t StyleNumberOf(int32_t StyleIndex) const;
    uint16_t ListNumberOf(const TAutoList* List) const;

private:
    TSaveState& S;
    TDoc& Doc;
    TSaveTables Tables;
    platform::TCompoundFileWriter Cf;
    platform::TStorageWriteStream* DocStream = nullptr;
    platform::TStorageWriteStream* TableStream = nullptr;
    platform::TStorageWriteStream* DataStream = nullptr;
    TFib Fib = WriterFib();
    bool Unicode = false;
    bool Failed = false;

    // Fonts, styles and lists by the program's numbers.
    std::vector<int32_t> FontNumbers;   // by font number: the written number, -1 none
    std::vector<int32_t> WrittenFonts;  // by written number: the program's font number
    std::vector<uint16_t> StyleNumbers; // by style index
    std::vector<const TAutoList*> Lists;
    // Bullet pictures: by list and level their number among the pictures (-1 none).
    std::vector<std::array<int32_t, 9>> BulletNumbers;
    std::vector<TDocObject*> Bullets;
    bool BulletsWritten = false;

    // Text and runs.
    uint32_t CodePage = 1252;
    TCharFormat RunFormat{};
    TCharFormat BaseChar{};
    TParFormat BasePar{};
    uint32_t RunStart = WrittenFibSize; // where the open character run starts
    uint32_t PapNext = WrittenFibSize;  // where the next paragraph's properties start
    int32_t BaseStyle = NotSet;         // the style BaseChar and BasePar come from
    uint8_t NoteRefState = 0;           // 0 none, 1 footnote, 2 endnote
    TWrittenStory Story = wsMain;
    uint32_t StoryStartCp = 0;
    TPar* LastWrittenPar = nullptr;

    // FKPs.
    std::optional<TFkpBuilder> ChpPage, PapPage;
    std::vector<std::array<uint8_t, FkpPageSize>> ChpPages, PapPages;
    // The last run, held back until the next one shows whether it goes on.
    bool PendingChpx = false;
    uint32_t PendingChpxStart = 0, PendingChpxEnd = 0;
    std::vector<uint8_t> PendingChpxProps;
    std::map<std::vector<uint8_t>, uint32_t> LargePapx;

    // Fields, bookmarks, notes, sections.
    struct TFieldTable {
        std::vector<uint32_t> Cps;
        std::vector<TFld> Flds;
    };
    std::array<TFieldTable, 4> FieldTables;
    std::vector<TField*> OpenFields;
    std::vector<uint32_t> BookmarkStarts, BookmarkEnds;
    std::vector<TField*> Bookmarks; // null for the picture bullets' own bookmark
    std::vector<std::string> BookmarkNames;
    std::vector<uint16_t> BookmarkEndIndex;
    struct TNotes {
        std::vector<uint32_t> RefCps;
        std::vector<uint16_t> Frds;
        std::vector<TField*> Texts;
        std::vector<uint32_t> TextCps;
    };
    std::array<TNotes, 2> Notes; // footnotes, endnotes
    std::vector<uint32_t> HeaderCps;
    bool HeadersWritten = false;
    std::vector<std::pair<uint32_t, TSection*>> SectionList;
    std::vector<TSection*> RangeSections;

    // ---- Text (WordWriter.cpp) ----
    uint32_t Fc() const { return uint32_t(DocStream->Size()); }
    uint32_t Cp() const { return (Fc() - WrittenFibSize) / (Unicode ? 2 : 1); }
    uint32_t StoryCp() const { return Cp() - StoryStartCp; }
    void Write(const void* Data, size_t Count, platform::TStorageWriteStream* To);
    void PutChar(char16_t C);
    void PutText8(std::string_view Bytes);
    bool DecideUnicode() const;
    // The run's character format as it differs from the paragraph style's.
    TCharFormat RunChanges() const;
    void CloseRun();
    void SpecialRun(char16_t C, const std::vector<uint8_t>& Extra = {});
    void AddChpx(uint32_t EndFc, const std::vector<uint8_t>& Props);
    // Enters the run AddChpx holds back into the page.
    void FlushChpx();
    void AddPapx(uint32_t StartFc, uint32_t EndFc, const std::vector<uint8_t>& Props);
    void SetBase(int32_t StyleIndex);
    void WriteParagraphRange(int32_t First, int32_t FirstChar, int32_t Last, int32_t LastChar);
    void WriteParagraph(int32_t Par, int32_t FirstChar, int32_t EndChar, bool LastOfRange);
    std::vector<uint8_t> ParagraphProps(TPar& P);
    // Pictures (WordWriterPictures.cpp).
    void WriteObject(const TControlRecord& Record);
    void WriteObjectOf(TDocObject& Object);
    void CollectPictureBullets();
    void WritePictureBullets();
    void WriteFieldRecord(TField* Field, bool Start);
    void EndField(TField* Field);
    void CloseParagraphMark(TPar* Like);
    void WriteNoteStory(int Kind);
    void WriteHeaderStory();
    void WriteStoryRange(TField* Area);
    void WriteFkpPages();
    void WriteSections();
    void WriteNoteTables();
    void WriteBookmarks();
    void WriteFieldTables();
    void SetTable(TFibTable T, const std::vector<uint8_t>& Bytes);

    // ---- Tables (WordWriterTables.cpp) ----
    void NumberFonts();
    void NumberStyles();
    void WriteStyleSheet();
    void WriteLists();
    void WriteFontTable();
    void WriteDop();
    void WriteSummary();
    std::vector<uint8_t> SectionProps(const TSection& Section, const TSection* Preceding) const;
};

} // namespace mv::word
