// The RTF writer: turns a range of a document into the program's native RTF through the save
// output layer. TRtfWriter holds what a reader of the text written so far holds in force, so
// that only differences are written, and the primitives every part of the writer (tables,
// body, pictures) emits words and text with.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files/RtfTags.h"
#include "files/WriterOutput.h"
#include "foundation/Formats.h"
#include "foundation/Memory.h"

namespace mv {

class TAutoList;
class TDoc;
class TDocObject;
class TField;
class TPar;
class TSection;

// The tables a save prepares before a writer of format codes 0 to 5 runs.
struct TSaveTables {
    std::vector<int32_t> Colors;       // index 0 is the automatic colour
    std::vector<uint8_t> UsedFonts;    // by font number: 1 when the write uses the font
    std::vector<TAutoList*> UsedLists; // the lists written, in document order
    bool HasCjkFonts = false;
    bool RangeHasFootnotes = false;
    bool RangeHasEndnotes = false;
    // Index of Color in Colors (0 for the automatic colour and for colours not found).
    int32_t ColorIndex(int32_t Color) const;
    // The number of List in the written file (1, 2, ...), 0 when it is not written.
    int32_t ListId(const TAutoList* List) const;
};

// Fills the font marks, the colour list and the list marks for State's document.
void PrepareSaveTables(TSaveState& State, TSaveTables& Tables);

class TRtfWriter {
public:
    TRtfWriter(TSaveState& State, TSaveTables& Tables);
    TRtfWriter(const TRtfWriter&) = delete;
    TRtfWriter& operator=(const TRtfWriter&) = delete;

    TSaveState& State;
    TSaveTables& Tables;
    TDoc& Doc;

    TCharFormat CurrentChar; // what a reader holds in force
    TParFormat CurrentPar;   // the paragraph format a reader holds in force
    TPar* CurrentParagraph = nullptr;
    std::vector<TCharFormat> CharStack; // formats saved around field groups
    std::vector<TParFormat> ParStack;
    TMemory MetafileBits; // converted metafile bits, reused between pictures
    std::vector<TField*> OpenFields;
    int32_t DefaultFontStyle = 0; // "Default Paragraph Font"; +1 footnote, +2 endnote ref
    int32_t NoteRefStyle = 1;
    int32_t DocLanguage = 0; // the language "\plain" gives a reader ("\deflang")

    bool CompactText = false;
    bool CompactPictures = false;
    // The output ends in a control word ("\word" or "\word12"): a letter, digit, "-" or a
    // blank of text written next would be read as part of the word. Kept by the primitives
    // below from the bytes they write, never set by hand.
    bool NeedDelimiter = false;
    bool InStyleSheet = false;
    bool InListTable = false;
    bool SkipText = false;
    bool NotePending = false;
    TField* CurrentNoteRef = nullptr;

    bool ToMemory() const { return State.Options.ToMemory; }

    // ---- Emission primitives ----
    // Every byte of the file goes through these (pictures' hex data aside), so that a control
    // word is always delimited from what follows it.
    // "\" and the word.
    void WriteWord(int32_t Index);
    // The word and N in decimal.
    void WriteWordNum(int32_t Index, int32_t N);
    // The word, then "0" when On is 0.
    void WriteToggle(int32_t Index, int32_t On);
    // Bytes of the file's structure: a blank they start with delimits the word before them;
    // a letter or digit they start with gets a blank first.
    void WriteRaw(std::string_view Text) { Emit(Text.data(), int32_t(Text.size()), false); }
    void WriteRaw(char C) { Emit(&C, 1, false); }
    // Document text: after a control word a blank is written first when the text starts with
    // a letter, a digit, "-" or a blank (which the reader would otherwise take as the
    // delimiter).
    void WriteText(const void* Data, int32_t Count) { Emit(Data, Count, true); }
    // The parameter of the word just written: a decimal number (with "-" when negative).
    void WriteNumber(int64_t N);
    // High bytes of text: raw in compact text, else as "\'hh" escapes.
    void WriteHighBytes(const uint8_t* Data, int32_t Count);
    // Text inside a destination: 8-bit text by writer class, or UTF-16 with "\u" forms.
    void WriteEscapedText(std::string_view Text);
    void WriteEscapedText(std::u16string_view Text);
    // "{\word text}", with an "\upr"/"\ud" Unicode form when the text needs it.
    void WriteTextDestination(int32_t Index, std::string_view Text);
    void WriteTextDestination(int32_t Index, std::u16string_view Text);
    // "{\*\word text}", nothing when Text is empty.
    void WriteOptionalDestination(int32_t Index, std::string_view Text);
    void WriteOptionalDestination(int32_t Index, std::u16string_view Text);
    // Closes a group ("}") and clears NeedDelimiter.
    void CloseGroup();

    // ---- Formats ----
    // The number under which the font table lists the program's font Font: the fonts are
    // numbered 0, 1, ... in the table's order, so that a file read and saved again keeps its
    // numbers whatever else the font list of the reading program holds (0 for a font the
    // table leaves out).
    int32_t FileFontNumber(int32_t Font) const;
    void WriteCharField(int Field, int32_t Value);
    // Every field of New that differs from CurrentChar is written and taken.
    void WriteCharDiff(const TCharFormat& New, int FirstField = 0, int LastField = 22);
    void WriteParDiff(const TParFormat& New, const TParFormat& Old);
    bool WriteParFormat(const TParFormat& New, const TParFormat& Old);
    void WriteTabStops(int32_t TabTable);
    void PushFormats();
    void PopFormats();

    // ---- File parts ----
    void WriteHeaderTables();
    void WriteFontTable();
    void WriteColorTable();
    void WriteStyleSheet();
    void WriteListTables();
    void WriteInfo();
    void WriteDocSettings();

    // ---- Body (RtfWriterBody.cpp) ----
    void WriteBody();
    void WriteParagraphRange(int32_t Par, int32_t StartChar, int32_t EndChar);
    void ResetForText();
    void WriteSectionProps(TSection& Section);
    // A header or footer area of Section as a group opened by Word.
    void WriteStoryGroup(TSection& Section, bool FirstSection, TField* Field, int32_t Word);
    void WriteNoteGroup();
    void WriteFieldMark(const uint8_t* Record, int32_t Par, int32_t CharPos);
    void WriteParEnd();

private:
    void Emit(const void* Data, int32_t Count, bool Text);

    std::vector<int32_t> FileFonts; // by the program's font number: the file's, -1 none

    bool TempGroupOpen = false;   // a group around a run of formatted text is open
    TCharFormat TempGroupSaved{}; // CurrentChar before that group

    // The range reaches the end of the section's last paragraph.
    bool RangeReachesSectionEnd(const TSection& Section) const;
    // Par is the paragraph's index, -1 for a list label outside the paragraph list.
    void WriteParagraphOf(TPar& P, int32_t Par, int32_t StartChar, int32_t EndChar);
    void WriteListLabel(TPar& P);
    void WriteParagraphText(TPar& P, int32_t Par, int32_t Pos, int32_t End, int32_t Counter);
    // The format records at Offset are taken back by the next run of format records.
    bool RunIsUndone(std::span<const uint8_t> Text, int32_t Offset) const;
    // A character item lies in Text between Pos and End.
    bool CharFollows(std::span<const uint8_t> Text, int32_t Pos, int32_t End) const;
    void WriteSpecialChar(uint8_t Value);
    bool IsFieldTextEmpty(TField* Area);
    void WriteListLevel(const TAutoList& List, int Level, std::vector<TDocObject*>& Pictures);
};

// The writer of format codes 0, 3, 4 and 5: 0 success, 2 failure.
uint8_t WriteRtfDocument(TSaveState& State);

// The encrypted format's clear header (before the RTF text) and check value (after it). The
// encrypted save fills these in; until then the encrypted format is not written.
bool WriteEncryptedHeader(TRtfWriter& Writer);
void WriteEncryptedCheckValue(TRtfWriter& Writer);

// Pictures and OLE objects as "\pict" and "\object" groups.
void WritePicture(TRtfWriter& Writer, TDocObject& Object);
void WriteOleObject(TRtfWriter& Writer, TDocObject& Object);

} // namespace mv
