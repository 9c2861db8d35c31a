// The state of one run of the Word reader, shared by its parts: the streams and tables of the
// file, the font map and styles, the FKP caches, the run and paragraph records being
// composed, and the field, note, bookmark and header state. WordReader.cpp reads the text;
// WordReaderTables.cpp fonts, styles and lists; WordReaderPictures.cpp pictures.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/word/WordDocStructures.h"
#include "formats/word/WordSprms.h"
#include "formats/word/WordStructures.h"
#include "foundation/Formats.h"
#include "foundation/TabTables.h"

namespace mv {

class TDoc;
class TPar;
class TField;
class TStyle;
class TAutoList;
struct TListLevel;
class TSection;
struct TDocLoadState;

namespace word {

// A failure inside the reading (a table or text outside its stream): the load reports it.
struct EWordDamaged {};

// The run record: the 23 character format fields and the reader's own 23 to 33 (special
// character, symbol, object, data, OLE object, picture location, object location, unused,
// deleted text, East Asian font, font hint).
inline constexpr int RunFieldCount = 34;
enum TRunField : int {
    rfSpecial = 23,
    rfSymbol = 24,
    rfObject = 25,
    rfData = 26,
    rfOle = 27,
    rfPicture = 28,
    rfObjectLocation = 29,
    rfDeleted = 31,
    rfEastAsianFont = 32,
    rfFontHint = 33,
};
using TWordRunProps = std::array<int32_t, RunFieldCount>;
// The paragraph record: the 19 paragraph format fields and the table-row-end mark.
inline constexpr int ParRecordCount = 20;
using TWordParProps = std::array<int32_t, ParRecordCount>;

TWordRunProps UnsetRun();
// The start values of the reader's own run fields 23 to 33: all 0 but the picture location
// and the East Asian font (-1); the character format fields are not set.
const TWordRunProps& WordRunDefaults();
TWordParProps UnsetPar();

// One cached formatted disk page and the entry last used in it.
struct TFkpCache {
    TFkpKind Kind = TFkpKind::Chpx;
    TPlc Bte;
    int64_t Page = -1;
    TFkp Fkp;
    uint32_t Lo = 1, Hi = 0; // fc range of the entry last used (empty at first)
    int64_t Entry = -2;      // its index; -1 none
    bool Consecutive = false;
};

// One level of the field stack.
struct TFieldLevel {
    uint32_t BeginCp = 0;
    std::string Code;
    bool InCode = true;
    TField* Field = nullptr;
    TPar* StartPar = nullptr; // where the field's start record went
    int32_t StartChars = 0;
};

class TWordReader {
public:
    explicit TWordReader(TDocLoadState& State);
    ~TWordReader();
    TWordReader(const TWordReader&) = delete;
    TWordReader& operator=(const TWordReader&) = delete;

    // The whole read (the entry runs it inside its error guard).
    void Read();

    TDocLoadState& State;
    TDoc& Doc;
    std::vector<uint8_t> WordDoc, Table, Data;
    TFib Fib;
    bool W97 = true;
    bool BodyOnly = false;

    // ---- Tables (WordReaderTables.cpp) ------------------------------------------------------
    std::vector<int32_t> FontMap;
    std::vector<int32_t> FontCharsets;
    // Word 6/95: the font that runs naming no font take, the program's default font in the
    // character set of the file's font 0 (its 8-bit text is in that set); -1 when the
    // default font serves as it is.
    int32_t FileDefaultFont = -1;
    TStsh Stsh;
    std::vector<std::unique_ptr<TAutoList>> SourceLists;
    void ReadFonts();
    void ReadStyles();
    void ReadLists();
    int32_t MapFont(uint32_t FileFont) const;
    // The style index of a file style number (the first style when none).
    int32_t StyleIndex(int32_t Istd) const;
    // Applies one character code to a record (the file's font numbers through the map).
    void ApplyCharSprm(TWordRunProps& Run, const TSprm& S, bool ExtraProps);
    // Applies one paragraph code; InStyle: inside a style's own group.
    void ApplyParSprm(TWordParProps& Par, const TSprm& S, bool InStyle, int32_t BasedOnTabs);
    void ApplyTabChanges(TWordParProps& Par, const TSprm& S, bool InStyle, int32_t BasedOnTabs);
    void ApplyListOverride(TWordParProps& Par, uint16_t Operand);
    void ApplyNumbering6(TWordParProps& Par, TBytes Operand);
    void ApplyCharList(TWordRunProps& Run, TBytes List, bool ExtraProps);
    // The paragraph walk of a PAPX (style number first) or of a list of codes.
    void WalkPapx(TWordParProps& Par, const TFkpEntry& Papx);
    void ApplyParList(TWordParProps& Par, TBytes List, bool InStyle, int32_t BasedOnTabs);
    // A paragraph record set to a style's resolved paragraph format (the style in field 13).
    void TakeStyleFormat(TWordParProps& Par, int32_t Style) const;
    bool WalkingPapx = false; // the codes applied are those of a paragraph's own entry
    // The Word 6/95 numbering: code 13 value 12 turns descriptions off.
    bool NumberingOff = false;
    // The list of the last Word 6/95 numbered paragraph, its level and description.
    bool Numbered6 = false;
    TAutoList* Last6List = nullptr;
    int32_t Last6Level = 0;
    std::vector<uint8_t> Last6Anld;
    TListLevel* Made6Level = nullptr; // the level a description made in the list being walked

    // ---- Pictures (WordReaderPictures.cpp) -------------------------------------------------
    int32_t PictureScaleX = 0, PictureScaleY = 0;
    void ReadInlinePicture(uint32_t Cp);
    void ReadDrawnObject(uint32_t StoryCp);
    // Inserts a picture built from an OfficeArt blip at the current position.
    bool InsertBlip(TBytes Blip, int32_t Width, int32_t Height, int32_t ScaleX, int32_t ScaleY,
                    bool KeepAspect);

    // ---- Text (WordReader.cpp) ---------------------------------------------------------------
    TPieceTable Pieces;
    TBytesRead TextRead; // the stream's bytes the pieces read so far
    TFkpCache ChpCache, PapCache;
    TWordRunProps Chpx{}, Run{};    // the decoded entry and the composed run
    TWordParProps Papx{}, ParRec{}; // the same for paragraphs
    TCharFormat StyleChar{};        // the paragraph style's resolved character format
    TCharFormat Written{};          // the character format last written into the text
    bool WrittenValid = false;
    int32_t CurStory = 0;            // 0 main, 1 footnotes, 2 headers, 4 endnotes
    std::vector<uint8_t> PieceExtra; // the piece's property list
    bool ApplyingExtra = false;
    uint32_t CurCodePage = 0; // code page of the current run of UTF-16 text (0 none)
    // The text of the piece being read (as UTF-16, as the 8-bit bytes of its code-page runs,
    // and as the bytes the text is read from, which a run kept in its font's code page
    // rewrites) and the stretch of it the run being composed covers.
    std::u16string_view PieceUnits;
    std::string_view PieceBytes;
    std::span<char> PieceText;
    uint32_t HeldFrom = 0, HeldTo = 0;
    // The stretch is kept in its double-byte font as characters of their own.
    bool HeldAsCharacters = false;
    // Whether the font's own code page holds that stretch; if so, the stretch is read in it.
    bool KeepRunInFont(int32_t Font);
    std::string Pending;          // plain bytes not yet appended
    bool SkipToFieldMark = false; // after an unmarked 19: skipping up to the next 20 or 21
    int32_t Sections = 0;

    void Flush();
    void PutSpecial(int32_t Kind);
    void PutRecord(int32_t Code, int32_t Value);
    void PutUnicode(char16_t C);
    void NewParagraph(bool WithMark);
    void WriteParFormat();
    void ReportProgress(uint32_t Cp);
    void WriteCharFormat(bool Fresh);
    void ComposeRun();
    bool LookupFkp(TFkpCache& Cache, uint32_t Fc);
    void LookupPar(uint32_t Fc);
    void LookupChp(uint32_t Fc);
    void ReadStory(int32_t Story);
    void ReadPieceOnce(size_t Piece, uint32_t StoryStart, uint32_t StoryEnd);
    void ReadPiece(size_t Piece, uint32_t StoryStart, uint32_t StoryEnd);
    void HandleChar(char16_t C, uint32_t Cp, bool Wide);

    // ---- Fields, bookmarks, notes, headers and sections -------------------------------------
    TPlc FieldPlc;
    std::vector<TFieldLevel> Fields;
    std::vector<bool> DeepFields; // fields beyond the kept levels: in code or not
    TPlc BkfPlc, BklPlc, FtnRef, FtnTxt, EdnRef, EdnTxt, Hdd, SedPlc;
    TSttb BookmarkNames;
    std::vector<TField*> Bookmarks;
    std::vector<int32_t> BookmarkEnds; // per bookmark: its end index (-1 not started, -2 ended)
    std::vector<int32_t> EndOwners;    // per end index: the bookmark started last that names it
    std::vector<TField*> FootRefs, EndRefs, FootTexts, EndTexts;
    TField* OpenRef = nullptr;
    uint32_t OpenRefEnd = 0;
    uint32_t NextEvent = UINT32_MAX;
    std::vector<TField*> HeaderBookmarks;
    TField* OpenArea = nullptr;
    size_t AreaFirstPar = 0;
    void ReadDocSettings();
    void StartEvents();
    void HandleEvents(uint32_t Cp);
    void ComputeNextEvent(uint32_t From);
    void NormaliseHeaders();
    void CloseArea();
    void FieldBegin(uint32_t StoryCp);
    void FieldSeparator();
    void FieldEnd();
    void PutSymbol(uint32_t Code, int32_t Font);
    void SectionBreak(uint32_t Cp);
    void ApplySectionProps(TSection& Section, uint32_t Cp, bool Last);
    size_t SedIndex(uint32_t Cp) const;
    TPar* PreviousPar() const;
};

} // namespace word
} // namespace mv
