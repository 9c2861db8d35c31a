// Character and paragraph format records, the inline control records of paragraph text and
// the page setup record. The records are fixed arrays of signed 32-bit fields: one record
// expresses a complete format, a change that touches only its set fields, or the common
// format of a mixed selection (differing fields marked NotSet). The field number of a
// character format field is also the code of the inline record that changes it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "foundation/Memory.h"
#include "platform/base/Handles.h"

namespace mv {

class TAutoList;
class TSection;
class TDocPicture;
class TDocOLEObject;
class TField;

// ---- Markers -------------------------------------------------------------------------------

constexpr int32_t NotSet = static_cast<int32_t>(0x80000000u);    // field not set / differs
constexpr int32_t AutoColor = static_cast<int32_t>(0xFF000000u); // automatic colour; no highlight
constexpr int32_t AutoSpacing = -20; // automatic space before or after a paragraph

// ---- Character format ----------------------------------------------------------------------

// Field numbers of TCharFormat; also the inline record codes 0 to 22.
enum TCharField : int {
    cfFont = 0,
    cfSize,
    cfBold,
    cfItalic,
    cfStrike,
    cfDoubleStrike,
    cfUnderline,
    cfUnderlineColor,
    cfCharStyle,
    cfSmallCaps,
    cfAllCaps,
    cfShadow,
    cfOutline,
    cfEmboss,
    cfEngrave,
    cfColor,
    cfHighlight,
    cfScript,
    cfScale,
    cfSpacing,
    cfVertOffset,
    cfKerning,
    cfLanguage,
};
constexpr int CharFormatFieldCount = 23;

struct TCharFormat {
    int32_t Font;           // font number in the font manager's list
    int32_t Size;           // half-points, 2..2000
    int32_t Bold;           // 0/1
    int32_t Italic;         // 0/1
    int32_t Strike;         // 0/1, excludes DoubleStrike
    int32_t DoubleStrike;   // 0/1, excludes Strike
    int32_t Underline;      // underline kind (UnderlineKinds), 0 none
    int32_t UnderlineColor; // colour, AutoColor = colour of the text
    int32_t CharStyle;      // character style index, -1 none
    int32_t SmallCaps;      // 0/1, excludes AllCaps
    int32_t AllCaps;        // 0/1, excludes SmallCaps
    int32_t Shadow;         // 0/1, excludes Emboss/Engrave
    int32_t Outline;        // 0/1, excludes Emboss/Engrave
    int32_t Emboss;         // 0/1, excludes Engrave/Shadow/Outline
    int32_t Engrave;        // 0/1, excludes Emboss/Shadow/Outline
    int32_t Color;          // text colour or AutoColor
    int32_t Highlight;      // background colour, AutoColor = none
    int32_t Script;         // 0 normal, 1 superscript, 2 subscript
    int32_t Scale;          // horizontal scale in percent, 1..600
    int32_t Spacing;        // twips, positive expanded
    int32_t VertOffset;     // whole points, positive raised, -1000..1000
    int32_t Kerning;        // kern from this size on (half-points), 0 none
    int32_t Language;       // LCID

    int32_t& operator[](int n) { return this->*Fields[n]; }
    const int32_t& operator[](int n) const { return this->*Fields[n]; }

    static constexpr int32_t TCharFormat::*Fields[CharFormatFieldCount] = {
        &TCharFormat::Font,      &TCharFormat::Size,           &TCharFormat::Bold,
        &TCharFormat::Italic,    &TCharFormat::Strike,         &TCharFormat::DoubleStrike,
        &TCharFormat::Underline, &TCharFormat::UnderlineColor, &TCharFormat::CharStyle,
        &TCharFormat::SmallCaps, &TCharFormat::AllCaps,        &TCharFormat::Shadow,
        &TCharFormat::Outline,   &TCharFormat::Emboss,         &TCharFormat::Engrave,
        &TCharFormat::Color,     &TCharFormat::Highlight,      &TCharFormat::Script,
        &TCharFormat::Scale,     &TCharFormat::Spacing,        &TCharFormat::VertOffset,
        &TCharFormat::Kerning,   &TCharFormat::Language,
    };
};
static_assert(sizeof(TCharFormat) == 92, "TCharFormat keeps its 23-field binary layout");

// ---- Paragraph format ----------------------------------------------------------------------

enum TParField : int {
    pfFirstIndent = 0,
    pfLeftIndent,
    pfLineSpacing,
    pfLineSpacingRule,
    pfRightIndent,
    pfAlignment,
    pfKeepWithNext,
    pfKeepTogether,
    pfPageBreakBefore,
    pfWidowControl,
    pfNoHyphenation,
    pfSpaceBefore,
    pfSpaceAfter,
    pfStyle,
    pfOutlineLevel,
    pfTabTable,
    pfList,
    pfListLevel,
    pfInTable,
};
constexpr int ParFormatFieldCount = 19;

struct TParFormat {
    int32_t FirstIndent;     // relative to LeftIndent, twips; negative = hanging
    int32_t LeftIndent;      // twips
    int32_t LineSpacing;     // read with LineSpacingRule
    int32_t LineSpacingRule; // 1 multiple (240ths of a line); 0 fixed (<0 exactly, >=0 at least)
    int32_t RightIndent;     // twips
    int32_t Alignment;       // 0 left, 1 centred, 2 right, 3 justified
    int32_t KeepWithNext;
    int32_t KeepTogether;
    int32_t PageBreakBefore;
    int32_t WidowControl;
    int32_t NoHyphenation;
    int32_t SpaceBefore;  // twips or AutoSpacing
    int32_t SpaceAfter;   // twips or AutoSpacing
    int32_t Style;        // paragraph style index
    int32_t OutlineLevel; // 0..8 heading levels, 9 body text
    int32_t TabTable;     // tab table index, -1 none
    int32_t List;         // handle of the numbering TAutoList (TObjectHandles), 0 none
    int32_t ListLevel;    // 0..8
    int32_t InTable;      // 1 = stood in a table cell

    int32_t& operator[](int n) { return this->*Fields[n]; }
    const int32_t& operator[](int n) const { return this->*Fields[n]; }

    // The list field holds a 32-bit object handle (0 none); NotSet is not a handle.
    bool HasList() const { return List != 0 && List != NotSet; }
    TObjectHandle ListHandle() const {
        return HasList() ? TObjectHandle(uint32_t(List)) : NoHandle;
    }
    void SetListHandle(TObjectHandle h) { List = static_cast<int32_t>(h); }
    // Resolved where TAutoList is complete (the handle must be issued for a TAutoList).
    template <class TList = TAutoList> TList* GetList() const {
        return TObjectHandles::Resolve<TList>(ListHandle());
    }

    static constexpr int32_t TParFormat::*Fields[ParFormatFieldCount] = {
        &TParFormat::FirstIndent,     &TParFormat::LeftIndent,    &TParFormat::LineSpacing,
        &TParFormat::LineSpacingRule, &TParFormat::RightIndent,   &TParFormat::Alignment,
        &TParFormat::KeepWithNext,    &TParFormat::KeepTogether,  &TParFormat::PageBreakBefore,
        &TParFormat::WidowControl,    &TParFormat::NoHyphenation, &TParFormat::SpaceBefore,
        &TParFormat::SpaceAfter,      &TParFormat::Style,         &TParFormat::OutlineLevel,
        &TParFormat::TabTable,        &TParFormat::List,          &TParFormat::ListLevel,
        &TParFormat::InTable,
    };
};
static_assert(sizeof(TParFormat) == 76, "TParFormat keeps its 19-field binary layout");

// ---- Underline kinds -----------------------------------------------------------------------

// The underline kinds by code (character field cfUnderline); ulWords leaves spaces out.
enum TUnderline : int32_t {
    ulNone = 0,
    ulSingle = 1,
    ulWords = 2,
    ulDouble = 3,
    ulDotted = 4,
    ulThick = 6,
    ulDash = 7,
    ulDashDot = 9,
    ulDashDotDot = 10,
    ulWave = 11,
    ulThickDotted = 20,
    ulThickDash = 23,
    ulThickDashDot = 25,
    ulThickDashDotDot = 26,
    ulHeavyWave = 27,
    ulLongDash = 39,
    ulDoubleWave = 43,
    ulThickLongDash = 55,
};

struct TUnderlineKind {
    int32_t Code;
    std::string_view Words; // how a format description names it
};
// The 18 kinds, in order; the codes are not consecutive.
extern const std::array<TUnderlineKind, 18> UnderlineKinds;
bool IsUnderlineKind(int32_t Code);

// ---- Default records -----------------------------------------------------------------------

// Created at program start by InitDefaultFormats; usable (with font number 0 and US English)
// before that.
extern TCharFormat DefaultCharFormat;
extern TParFormat DefaultParFormat;
extern TCharFormat WriterCharBase;      // style-sheet writers' base: no font, size, language
extern TParFormat WriterParBase;        // RTF style sheet base: indents and alignment unset
extern TParFormat WriterParBaseWidow;   // WriterParBase with widow control on
extern TCharFormat MarkLabelFormat;     // labels of break marks: DefaultCharFormat in Arial
extern TCharFormat ObjectCaptionFormat; // MarkLabelFormat in bold

// Shared work buffers of the document code, created with the default records.
constexpr int32_t WriterOutputBlockSize = 65571;
extern std::unique_ptr<uint8_t[]> WriterOutputBlock; // last four bytes zero
extern std::unique_ptr<TMemory> LineLayoutBuffer;    // pre-sized to 512 bytes
extern std::unique_ptr<TMemory> WriterBuffer;
extern std::unique_ptr<TMemory> StatisticsBuffer;

// Fills the default records and creates the work buffers. The font numbers come from the font
// manager ("Times New Roman" and "Arial"), the language from the user's default locale
// (its low 16 bits are kept). Calling it again re-fills the records.
void InitDefaultFormats(int32_t TimesFontNumber, int32_t ArialFontNumber, int32_t Lcid);
// Sets the font fields once the font manager exists (when it is created after the records).
void SetDefaultFormatFonts(int32_t TimesFontNumber, int32_t ArialFontNumber);
// Frees the work buffers (program end).
void DoneDefaultFormats();

// ---- Record operations ---------------------------------------------------------------------

// Maps a font number to the FontId shared by all character-set variants of one face
// (TFoundationHooks::FontFaceId, the font manager's); without it every font number is its
// own face.
int32_t FontIdOf(int32_t FontNumber);
// True when both font numbers are set and name the same face.
bool SameFontFace(int32_t A, int32_t B);

void ResetCharFormat(TCharFormat& F);
void ResetParFormat(TParFormat& F);
bool CharFormatsEqual(const TCharFormat& A, const TCharFormat& B);
void CharFormatCommon(TCharFormat& A, const TCharFormat& B);
void CharFormatFillUnset(TCharFormat& A, const TCharFormat& B);
void CharFormatDiff(TCharFormat& A, const TCharFormat& B);
bool ParFormatsEqual(const TParFormat& A, const TParFormat& B);
void ParFormatCommon(TParFormat& A, const TParFormat& B);
void ParFormatFillUnset(TParFormat& A, const TParFormat& B);
void ParFormatDiff(TParFormat& A, const TParFormat& B);

// Enforces the exclusive attributes in a change: every field that the change sets to 1 or more
// turns its partners off (Strike/DoubleStrike, SmallCaps/AllCaps, Shadow or Outline against
// Emboss and Engrave, Emboss against Engrave, Shadow and Outline, and the reverse). Fields are
// taken in field order, so of two partners both switched on the earlier one wins.
void ApplyExclusiveAttributes(TCharFormat& Change);

// ---- Inline control records ----------------------------------------------------------------

constexpr int32_t ControlRecordSize = 8;
constexpr uint8_t ControlRecordStart = 0; // byte 0
constexpr uint8_t ControlRecordEnd = 1;   // byte 7

enum TRecordCode : int {
    // 0..22: character format field n (TCharField)
    rcSpecialChar = 23,  // one character; value = TSpecialChar kind
    rcUnicodeChar = 24,  // one character; value low 16 bits = UTF-16 code unit
    rcSectionBreak = 25, // one character; value = handle of the TSection it closes
    rcCellEnd = 26,      // one character
    rcRowEnd = 27,       // one character
    rcPicture = 28,      // one character; value = handle of the TDocPicture
    rcOLEObject = 29,    // one character; value = handle of the TDocOLEObject
    rcFieldStart = 30,   // no character; value = handle of the TField
    rcFieldEnd = 31,     // no character; value = handle of the same TField
};

// Bit sets over the record codes.
constexpr uint32_t CharFormatCodes = 0x007FFFFFu; // 0..22
constexpr uint32_t CharCodes = 0x3F800000u;       // 23..29, one character position each
constexpr uint32_t NonCharCodes = 0xC07FFFFFu;    // 0..22, 30, 31
constexpr bool CodeIn(uint32_t Set, int Code) {
    return Code >= 0 && Code < 32 && ((Set >> Code) & 1u) != 0;
}
constexpr bool IsCharFormatCode(int Code) {
    return CodeIn(CharFormatCodes, Code);
}
constexpr bool IsCharCode(int Code) {
    return CodeIn(CharCodes, Code);
}
constexpr bool IsNonCharCode(int Code) {
    return CodeIn(NonCharCodes, Code);
}

// Kinds of special characters (value of a code-23 record); the same number is the character's
// byte in the one-byte-per-character buffer.
enum TSpecialChar : int {
    scParMark = 2,
    scColumnBreak = 6,
    scLineBreak = 7,
    scPageBreak = 8,
    scTab = 9,
    scNonBreakingSpace = 12,
    scNonBreakingHyphen = 13,
    scEmDash = 14,
    scEnDash = 15,
    scOptionalHyphen = 16,
    scNoteRefMark = 17,
    scEnSpace = 19,
    scEmSpace = 20,
    scQuarterEmSpace = 21,
};

// Bytes of the other character records in the one-byte-per-character buffer.
constexpr uint8_t SectionBreakCharByte = 3;
constexpr uint8_t CellEndCharByte = 4;
constexpr uint8_t RowEndCharByte = 5;
constexpr uint8_t PictureCharByte = 10;
constexpr uint8_t OLEObjectCharByte = 11;
constexpr uint8_t UnicodeCharByte = 18;

struct TSpecialCharInfo {
    int32_t Kind;
    std::u16string_view Utf16; // as UTF-16 text (empty: dropped)
    std::string_view Ansi;     // as 8-bit text (empty: dropped)
};
extern const std::array<TSpecialCharInfo, 14> SpecialChars;
// The entry of a kind, or null when the kind is not a special character.
const TSpecialCharInfo* FindSpecialChar(int32_t Kind);

// The byte that stands for a character record in the one-byte-per-character buffer (0 for
// codes that are not character codes or a code-23 value that is no special character).
uint8_t CharByteOfRecord(int Code, int32_t Value);

// One decoded inline record.
struct TControlRecord {
    int Code = 0;
    int32_t Value = 0;

    TObjectHandle Handle() const { return static_cast<TObjectHandle>(uint32_t(Value)); }
    char16_t UnicodeChar() const { return static_cast<char16_t>(uint32_t(Value) & 0xFFFFu); }
    bool IsChar() const { return IsCharCode(Code); }
    // The object of a record that refers to one (sections, pictures, objects, fields), resolved
    // where the type is complete; null when the handle is stale or of another type.
    template <class T> T* Object() const { return TObjectHandles::Resolve<T>(Handle()); }
};

void EncodeControlRecord(uint8_t* Dest, int Code, int32_t Value);
// Appends an 8-byte record (byte 0 = 0, byte 1 = Code, bytes 3..6 = Value, byte 7 = 1).
void AppendControlRecord(TMemory& Text, int Code, int32_t Value);
// Inserts an 8-byte record at byte offset Pos, moving the bytes from Pos up by 8.
void InsertControlRecord(TMemory& Text, int32_t Pos, int Code, int32_t Value);
// True when a well-formed record starts at byte Pos (in bounds, first byte 0, code 0..31,
// last byte 1).
bool IsControlRecordAt(std::span<const uint8_t> Text, int32_t Pos);
// Decodes the record at Pos; false (Rec untouched) when there is none.
bool DecodeControlRecord(std::span<const uint8_t> Text, int32_t Pos, TControlRecord& Rec);
// True when a record ends just before Pos (backward scans: byte Pos-1 is 1 and a record
// starts 8 bytes back).
bool IsControlRecordBefore(std::span<const uint8_t> Text, int32_t Pos);

// Applies to F, in text order, the character-format records (codes 0..22) among the first
// EndPos bytes of a paragraph's text. Starting from DefaultCharFormat this gives the effective
// character format at that byte offset. Stray bytes and a truncated record end the scan safely.
void ApplyCharFormatRecords(TCharFormat& F, std::span<const uint8_t> Text, int32_t EndPos);

// ---- Page setup ----------------------------------------------------------------------------

// The page setup of a section: 24 fields of 32 bits. Lengths in twips unless named otherwise;
// the pixel fields are computed by the document for the screen and the zoom.
struct TPageSetup {
    int32_t PageWidth;
    int32_t PageHeight;
    int32_t Orientation; // first byte: 0 portrait, 1 landscape
    int32_t TextHeightPx;
    int32_t LeftMargin;  // inside margin with mirror margins
    int32_t RightMargin; // outside margin with mirror margins
    int32_t TopMargin;
    int32_t BottomMargin;
    int32_t HeaderDistance;
    int32_t FooterDistance;
    uint8_t MirrorMargins;
    uint8_t DifferentOddEven;
    uint8_t DifferentFirstPage;
    uint8_t SuppressEndnotes;
    int32_t PageWidthPx;
    int32_t PageHeightPx;
    int32_t LeftMarginPx;
    int32_t RightMarginPx;
    int32_t TopMarginPx;
    int32_t BottomMarginPx;
    int32_t PageWidthZoomed;
    int32_t PageHeightZoomed;
    int32_t LeftMarginZoomed;
    int32_t RightMarginZoomed;
    int32_t TopMarginZoomed;
    int32_t BottomMarginZoomed;
    int32_t TextWidth; // page width minus left and right margins

    bool Landscape() const { return (uint32_t(Orientation) & 0xFFu) != 0; }
};
static_assert(sizeof(TPageSetup) == 96, "TPageSetup keeps its 24-field binary layout");

constexpr int32_t MinPageExtent = 1440;  // 1 inch
constexpr int32_t MaxPageExtent = 31680; // 22 inches
constexpr int32_t MaxMarginPercent = 40; // of the page width or height

// Letter portrait, margins 1800/1800/1440/1440, header and footer 720, text width 8640; the
// computed pixel fields are zero.
void SetDefaultPageParams(TPageSetup& P);
// Limits a page setup read from a file: page extents to 1440..31680, then margins to 0..40 % of
// the page (left/right by the width, top/bottom by the height), header and footer distances to
// at most 40 % of the height. The text width is left as it is.
void ClampPageParams(TPageSetup& P);

} // namespace mv
