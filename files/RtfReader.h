// The RTF reader: turns RTF text in the load state's input window into paragraphs, sections,
// styles, lists, fields, notes, headers and footers, pictures and objects. TRtfReader holds
// the state of one read and the core routines (groups, text, control symbols, destinations,
// font and colour tables, the information group); the handlers of the style sheet, lists,
// pictures, objects, fields and notes (RtfDestinations.h) work on the same state.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "document/Lists.h"
#include "files/LoadState.h"
#include "files/RtfTags.h"
#include "foundation/Formats.h"
#include "platform/base/Types.h"

namespace mv {

class TDoc;
class TPar;
class TField;
class TStyle;
class TStyleNumberIndex;
class TStyleList;
class TAutoList;
class TDocObject;
class TDocPicture;

// Reads the RTF in the load state's window into its document (format codes 0 and 4). False
// when the input is no RTF or the read failed (after the error message for a file source).
bool ReadRtf(TDocLoadState& State);

// Bits of TRtfReader::Flags. Only rfSkipText is restored at group ends; the constructs that
// own the others set and clear them.
enum TRtfReaderFlag : uint16_t {
    rfMacText = 0x0001,          // "\mac": text bytes are in the Mac character set
    rfInStyleSheet = 0x0002,     // the style sheet is being read
    rfEndnote = 0x0004,          // "\ftnalt": the note being read is an endnote
    rfInHeaderFooter = 0x0008,   // a header or footer is being read
    rfSkipText = 0x0010,         // text adds nothing ("\deleted", fallbacks, ...)
    rfInTocResult = 0x0020,      // inside the result of a table-of-contents field
    rfInFieldInst = 0x0040,      // inside a field instruction
    rfInListPicture = 0x0080,    // inside "\listpicture": pictures become list pictures
    rfInObject = 0x0100,         // inside "\object": a picture is the object's image
    rfInListOverride = 0x0200,   // inside "\listoverride"
    rfOverrideHasStart = 0x0400, // the override being read gave a start number
    rfInTocEntry = 0x0800,       // inside "\tc": its text is skipped, its bookmarks kept
};

// One font-table entry.
struct TDocFontInfo {
    int32_t Number = 0;       // the number in the file
    int32_t Charset = NotSet; // "\fcharset", NotSet when not given
    std::string Name;
    int32_t Font = 0; // the registered font
};

// One entry of the group stack: the state a group end restores.
struct TRtfGroupState {
    TCharFormat CharFormat;
    TParFormat ParFormat;
    int32_t UnicodeSkip = 1;
    bool SkipText = false;
};

// The list override being read ("\listoverride").
struct TRtfListOverride {
    int32_t ListId = NotSet;
    int32_t Number = NotSet;
    int32_t LevelIndex = 0;
    std::array<TListLevel, ListLevelCount> Levels;
};

// Groups deeper than this are read without a state of their own (their text is kept) or,
// for destinations, skipped; so no input can nest the reader's recursion without bound.
constexpr int32_t MaxRtfGroupDepth = 200;
// Fields nested deeper than this (each level takes about five groups) are read flat: their
// results' text is kept without fields of their own.
constexpr int32_t MaxRtfFieldDepth = 20;

// The state of one read.
class TRtfReader {
public:
    explicit TRtfReader(TDocLoadState& State);
    ~TRtfReader();
    TRtfReader(const TRtfReader&) = delete;
    TRtfReader& operator=(const TRtfReader&) = delete;

    TDocLoadState& State;
    TDoc& Doc;

    // ---- Formats and groups -------------------------------------------------------------
    TCharFormat CharFormat{};           // the current character format
    int32_t UnicodeSkip = 1;            // fallback characters after "\u" ("\uc")
    uint16_t Flags = 0;                 // TRtfReaderFlag bits
    std::vector<TRtfGroupState> Groups; // [0] is the state at the start of the read
    int32_t Depth = 0;                  // groups and destinations now open

    // The paragraph list that paragraph ends append to (the body, or a story the note and
    // header readers collect); the current paragraph is State.CurPar.
    std::vector<std::unique_ptr<TPar>>* ParList = nullptr;

    // ---- Tables -----------------------------------------------------------------------------
    std::vector<TDocFontInfo> Fonts; // sorted by number once the font table is read
    std::vector<int32_t> Colors;     // RGB or AutoColor
    // The style sheet's styles by their numbers in the file, made once the sheet is read,
    // for the paragraphs that name them ("\s"); made again when the list or its count changes.
    std::unique_ptr<TStyleNumberIndex> StyleNumbers;
    const TStyleList* StyleNumbersList = nullptr;
    int32_t StyleNumbersCount = -1;
    // The index of the style of number N of the file (the first style when none has it).
    int32_t StyleOfNumber(int32_t N);

    // ---- Read values ------------------------------------------------------------------------
    int32_t WritingVersion = 0;         // from "\generator"; 0 for other writers
    int32_t ColumnNo = 0;               // the column "\colw" and "\colsr" set (1-based; 0 none)
    std::array<int32_t, 6> DateParts{}; // "\yr" "\mo" "\dy" "\hr" "\min" "\sec"
    // Text in a double-byte font: the last text byte was a lead byte (PendingLeadByte, held
    // until its pair is decoded), so the next text byte is its trail byte, whatever its value.
    // Any record between them ends the pair, and the lone lead byte becomes "?".
    bool DbcsTrailPending = false;
    uint8_t PendingLeadByte = 0;
    int32_t DbcsFont = -1;   // the font whose character set DbcsCharset holds
    int32_t DbcsCharset = 0; // (CurrentFontCharset)
    // The variant a Unicode character switched the font to (NotSet while none) and the font
    // the file had chosen: the file's own 8-bit text after it is in the chosen font's code page.
    int32_t UnicodeVariant = NotSet;
    int32_t UnicodeVariantOf = NotSet;
    // Tab stop being prepared: its kind and leader.
    int32_t TabKind = 0;
    int32_t TabLeader = 0;
    // The document's widow-control setting ("\widowctrl"); "\pard" gives it to paragraphs.
    int32_t DocWidowControl = 0;
    // The file's code page ("\ansicpg") and its font character set, which fonts without a
    // "\fcharset" take; the program's defaults until the file names one.
    uint32_t FileCodePage = 0;
    int32_t FileCharset = NotSet;
    // The program's default font in the file's character set, which "\plain" gives; NotSet
    // when the file names no code page or the default font has its set already.
    int32_t FileDefaultFont = NotSet;
    int32_t CodingLanguage = 0;   // "\deflangcoding"
    int32_t ZoomPercent = NotSet; // "\viewscale"
    int32_t ZoomMode = NotSet;    // "\viewzk": 0 percent, 1 width, 2 text, 3 page
    bool IsDididoVori = false;    // "\dididovori"
    std::string OrigName;         // "\autosavedorigname"
    bool HasOrigName = false;
    std::string OrigFormatExt; // "\autosavedorigfmt"

    // ---- What the destination handlers keep (RtfDestinations.h) -----------------------------
    TField* CurField = nullptr;                        // the field being read
    // Where the last note reference read ends in its paragraph (just behind its end mark)
    // and the characters in front: the next note of the same paragraph looks for its mark
    // from there, so that a paragraph of thousands of notes reads in linear time.
    struct TNoteRefEnd {
        const TPar* Par = nullptr;
        int32_t Pos = 0;
        int32_t Chars = 0;
        int32_t Handle = 0;
    } LastNoteRef;
    std::vector<TField*> OpenBookmarks;                // bookmarks started and not yet ended
    TDocObject* CurObject = nullptr;                   // the "\object" being read
    TDocPicture* CurPicture = nullptr;                 // the "\pict" being read
    std::vector<uint8_t> PictureData;                  // hexadecimal data of the picture
    std::vector<uint8_t> JpegData;                     // data of "\jpegdata"
    std::vector<TDocPicture*> ListPictures;            // pictures of "\listpicture"
    std::vector<std::unique_ptr<TAutoList>> ListsRead; // the list table, before overrides
    // The overrides' look-ups by list id, so that a table of many lists costs one look-up per
    // override: the last list of the table with an id, and the first of the document's lists.
    // Each covers the lists up to its count and grows with them; ListOfDocument checks its hit.
    std::unordered_map<int32_t, const TAutoList*> ListsReadById;
    size_t ListsReadIndexed = 0;
    std::unordered_map<int32_t, size_t> DocListsById;
    size_t DocListsIndexed = 0;
    const TAutoList* ListReadOfId(int32_t Id);
    bool DocumentHasListOfId(int32_t Id);
    TAutoList* CurList = nullptr;                      // the list being read
    int32_t LevelCounter = 0;                          // levels of the list read so far
    TListLevel* CurLevel = nullptr;                    // the level being read
    std::unique_ptr<TRtfListOverride> Override;        // the override being read
    TStyle* CurStyle = nullptr;                        // the style being read
    // Free for the destination handlers' own bookkeeping; freed with the reader.
    std::shared_ptr<void> DestinationData;

    // ---- Input --------------------------------------------------------------------------------
    // Refills the window when fewer than 32 unread bytes remain.
    void Refill() {
        if (State.End - State.Pos < 32) RefillInputWindow(State);
    }
    bool AtEnd() {
        Refill();
        return State.Pos >= State.End;
    }
    // The byte K places ahead (K < 32), or -1 past the end of the input.
    int Peek(int32_t K = 0) {
        Refill();
        return State.Pos + K < State.End ? State.Buffer[State.Pos + K] : -1;
    }
    void Advance(int32_t N = 1) { State.Pos = std::min(State.Pos + N, State.End); }
    // "\" and a letter / "{\*" at the read position.
    bool AtControlWord() { return Peek() == '\\' && Peek(1) >= 0 && RtfIsLetter(uint8_t(Peek(1))); }
    bool AtIgnorableGroup() { return Peek() == '{' && Peek(1) == '\\' && Peek(2) == '*'; }
    // Reads a control word from its first letter (after the backslash), refilling the window
    // as often as the word needs, and returns its index in the table (-1 unknown).
    int32_t ReadControlWord(TRtfToken& Token);
    // At "\'": reads one escape "\'hh" and returns its byte.
    uint8_t ReadHexEscape();

    // ---- Groups -------------------------------------------------------------------------------
    // Parses the group at the read position (its "{"; the top level: the whole document)
    // through its "}". With PushState the group's state is saved on entry and restored at
    // the end. A group that starts with a destination word goes to DispatchDestination.
    void ParseGroup(bool PushState);
    // Parses the rest of a group whose start the caller has read, through its "}", as
    // ordinary content (text, control words, nested groups).
    void ParseGroupContent(bool PushState);
    // Reads the rest of a group whose start the caller has read, through its "}", keeping only
    // its text: nested groups get no state, fields no marks (their results' text stays),
    // other destinations are skipped. Needs no deeper nesting than the group itself.
    void ReadGroupFlat();
    // Handles a destination group: the read position is just past its destination word (or
    // past "{\*" when no word of the table follows); Word is the destination word, -1 for a
    // "{\*" group without one (skipped). Reads through the group's "}".
    void DispatchDestination(int32_t Word);
    // At a "{" inside a destination: a destination group is dispatched, any other skipped.
    void GroupInDestination();
    // Skips from a "{" to its matching "}" (without recursion).
    void SkipGroup();
    // Passes over the rest of the group being read, through its "}".
    void SkipRestOfGroup();
    // Collects the text of the destination being read up to its "}" (left unread). Wide or
    // 8-bit; with a terminator the reading stops once the text ends with it.
    void ReadDestinationText(std::string* Text, WideString* Wide, char16_t Terminator = 0);
    void PushState();
    void PopState();

    // ---- Control words (RtfControlWords.cpp) -----------------------------------------------
    // Carries out one control word outside destinations with parsers of their own; the
    // targets are the current formats or, in the style sheet and list levels, those being
    // read.
    void HandleControlWord(const TRtfToken& Token, int32_t Word, TCharFormat& CharTarget,
                           TParFormat& ParTarget);
    // A word the shared table does not list, met in the text (not in the style sheet).
    void HandleUnlistedWord(const TRtfToken& Token);
    // "\ansicpg": the code page the file's 8-bit text is in, where it names a Windows ANSI or
    // double-byte page the program knows; other pages (the Mac ones) change nothing.
    void SetFileCodePage(uint32_t CodePage);
    // The current paragraph's format.
    TParFormat& ParFormat();

    // ---- Text -------------------------------------------------------------------------------
    bool Skipping() const { return (Flags & rfSkipText) != 0; }
    // Plain text bytes (converted from the Mac set when "\mac" was read and the bytes are the
    // file's own, not the Windows byte of a "\u" character).
    void AddText(const uint8_t* Bytes, int32_t Count, bool FileBytes = true);
    // Before the file's own 8-bit text: back from a Unicode character's variant to the font
    // the file chose.
    void LeaveUnicodeVariant(const uint8_t* Bytes, int32_t Count);
    // A byte of text as read from an escape or "\u": special characters for 150, 151, 160;
    // other bytes below 32 and "\", "{", "}" are dropped.
    void AddTextByte(uint8_t B, bool FileBytes = true);
    void AddSpecialChar(int32_t Kind);
    // The character of one or two bytes of double-byte text in the code page: ASCII as a plain
    // byte, others as Unicode records, "?" for bytes that give no character.
    void AddDbcsChar(uint32_t CodePage, const uint8_t* Bytes, int32_t Count);
    // A lead byte still waiting for its trail byte is written as "?".
    void EndDbcsPair();
    void AddUnicodeChar(uint16_t Code);
    // Appends an inline record to the current paragraph.
    void AddRecord(int32_t Code, int32_t Value);
    // Sets a character format field; for the current format a changed value also goes into
    // the text as a record.
    void SetCharField(TCharFormat& Target, int32_t Field, int32_t Value);
    // Whether byte B of text in the current font is the first byte of a double-byte
    // character; false for every byte in single-byte fonts.
    bool IsDbcsLeadByte(uint8_t B);
    // A curly quote word's character: its Windows byte as text, or the quote itself in a
    // double-byte font.
    void AddQuote(uint8_t Byte, char16_t Quote);
    // The character set of the current font (looked up once for each font met).
    int32_t CurrentFontCharset();
    // Ends the current paragraph with its mark and starts the next.
    void EndParagraph();
    // Starts the next paragraph after the current one, which ends with what it holds (a
    // section break stands in place of the paragraph mark).
    void StartNextParagraph();
    // Registers the pending tab stops into the current paragraph format.
    void FlushTabs();
    // "\u": the character and its fallback.
    void ReadUnicode(const TRtfToken& Token);

    // ---- Tables -------------------------------------------------------------------------------
    // The registered font of font-table entry N; the first entry when there is none.
    int32_t FontOfNumber(int32_t Number) const;
    // The colour of colour-table entry N; AutoColor when out of range.
    int32_t ColorOfIndex(int32_t Index) const;

    // The whole read, from the document's "{" (ReadRtf runs it inside its error guard).
    void Run();

private:
    void RunGroupLoop(bool Flatten = false);
    // At a "{" of a flattened read: reads its first word; false when the group was a
    // destination without text and has been passed over.
    bool OpenFlatGroup();
    void ReadBackslash();
    void ReadFontTable();
    void ReadColorTable();
    void ReadInfoDate(int32_t Word);
    void ReadTocEntry();
    void ReadGenerator();
    void ReadOrigin(int32_t Word);
    void ReadUpr();
    void ReadUd();
    void SkipUnicodeFallback();
};

// "\nonesttables": the group holds a plain-text stand-in of nested tables for readers that
// do not read them; this reader reads the tables themselves and skips it.
bool IsNestedTableFallback(const TRtfToken& Token);

// The input starts with "{\rtf" (letters in any case) and holds at least six bytes.
bool IsRtfSignature(TDocLoadState& State);

// A version "a.b.c.d" as a × 10000000 + b × 100000 + c × 1000 + d; a fifth and further part
// add as d does, a part that is not a number counts 0 and a missing one 0.
int32_t VersionStringToNumber(std::string_view Text);

} // namespace mv
