// The undo steps that change the text itself: removing or putting back a stretch of text
// (the basis of typing, deleting, pasting and replacing), exchanging characters of equal
// count in place, moving text, and reordering whole paragraphs. Every one of them is an
// exchange: each call flips the step between its two states, so Undo is also Redo.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/Operations.h"
#include "foundation/DocPos.h"
#include "foundation/Formats.h"
#include "foundation/Memory.h"

namespace mv {

class TDoc;
class TPar;
class TSection;
class TField;

// ---- Paragraph-stream form ---------------------------------------------------------------
//
// Text on its way between documents, undo steps and the insertion routines: the bytes of
// each paragraph's text buffer, the byte 29 after every paragraph that ends inside the text,
// and after it, when the paragraph's format differs from the one written last, the byte 30
// with the 76-byte paragraph format. The last paragraph's part has no separator.

constexpr uint8_t StreamParEnd = 29;
constexpr uint8_t StreamParFormat = 30;
constexpr int32_t StreamParFormatSize = 1 + int32_t(sizeof(TParFormat));

// Appends to Chars the one-byte-per-character form of paragraph text (no separators).
void AppendTextChars(TMemory& Chars, const uint8_t* Data, int32_t Len);
// The byte length of the item at Pos of paragraph text: a record, a plain run, or one stray
// byte.
int32_t TextItemLength(const uint8_t* Data, int32_t Len, int32_t Pos);
// The end of the paragraph part that starts at Pos of a stream: the offset of its separator
// byte 29, or Len for the last part.
int32_t StreamPartEnd(const uint8_t* Data, int32_t Len, int32_t Pos);
// Appends the paragraph format block (30 + format) to a stream.
void AppendStreamParFormat(TMemory& Stream, const TParFormat& Format);
// The number of separators (paragraph ends) in a stream.
int32_t StreamParEndCount(const TMemory& Stream);

// ---- Objects that travel with text ---------------------------------------------------------

// The sections of the section-break records and the fields of the field-start records of a
// text that is not in a document's text: whoever holds the text owns them. They go back into
// the document's lists when the text does.
struct THeldObjects {
    std::vector<std::unique_ptr<TSection>> Sections;
    std::vector<std::unique_ptr<TField>> Fields;

    bool Empty() const { return Sections.empty() && Fields.empty(); }
    void Append(THeldObjects&& Other);
};

// The calls into editing code that is built later (list numbers, field positions and marks)
// are members of TDocumentHooks (document/Hooks.h).

// ---- Steps ---------------------------------------------------------------------------------

// Removes a stretch of text into itself (Present 1) or puts it back (Present 0). Made with
// the new state's values and applied by its creator's call of Redo.
class TInsDelOperation : public TSubOperation {
public:
    TInsDelOperation(TDoc* Doc, bool Present, const TDocPos& Start, const TDocPos& End,
                     int32_t ParBreaks, uint8_t Story, int32_t KeptFieldMarks, bool OwnsObjects);
    ~TInsDelOperation() override;

    void Undo() override;

    int32_t KeptFieldMarks = NotSet; // field marks at the start that stay in the document
    // The same marks by handle once known (normalisation may reorder marks at a point).
    bool KeptMarksKnown = false;
    std::vector<uint32_t> KeptMarks;
    uint8_t Story = 0;
    uint8_t Present = 1;
    int32_t StartPar = 0, StartChar = 0;
    int32_t EndPar = 0, EndChar = 0;
    int32_t CharCount = 0;
    int32_t ParBreaks = 0;
    uint8_t OwnsObjects = 1;
    TMemory Held;         // the held text in paragraph-stream form
    THeldObjects Objects; // sections and fields of the held text (with OwnsObjects)

    TDocPos StartPos() const;
    TDocPos EndPos() const;
    // Gives up the held text and its objects: the step then holds and frees nothing.
    void TakeHeld(TMemory& Text, THeldObjects& Taken);

private:
    int32_t InsertionOffset(TPar& P);
    void NoteKeptMarks(const TMemory& T, const std::vector<int32_t>& KeptAt);
    void RemoveInParagraph();
    void PutBackInParagraph();
    void RemoveAcross();
    void PutBackAcross();
    void TextLeft();
    void TextComingBack();
    void RestoreSectionOrder();
    void AfterCall(int32_t ParsBefore, size_t FieldsBefore);
    bool HandedOn = false;
    bool MovedFieldMarks = false; // the text of the last call held field marks
};

// Exchanges the plain bytes of a paragraph from a character index on with the bytes of a
// string of the same count (field results of unchanged length).
class TFastReplaceTextOperation : public TSubOperation {
public:
    TFastReplaceTextOperation(TDoc* Doc, int32_t Par, int32_t Char, std::string Text)
        : TSubOperation(Doc), Par(Par), Char(Char), Text(std::move(Text)) {}
    void Undo() override;

    int32_t Par;
    int32_t Char;
    std::string Text;
};

// Moves the text of a range to another place of the document; each call moves it and keeps
// the way back.
class TMoveTextOperation : public TSubOperation {
public:
    TMoveTextOperation(TDoc* Doc, const TDocPos& From, const TDocPos& To, const TDocPos& Dest);
    void Undo() override;

    int32_t KeptFieldMarks = NotSet;
    // Marks at the way back that stood in front of the text (kept by the last removal), and
    // those in front of the text where it is now (kept by the last insertion).
    bool BackKeptKnown = false, HereKeptKnown = false;
    std::vector<uint32_t> BackKept, HereKept;
    TDocPos From, To; // the range the text occupies now
    TDocPos Dest;     // where it goes
};

// Sorts paragraphs First..Last in place; the log of exchanges takes the sort back and
// forward again exactly.
class TSortParsOperation : public TSubOperation {
public:
    // Three-way comparison of two paragraphs' character buffers.
    using TCompare = int (*)(const TPar& A, const TPar& B);

    TSortParsOperation(TDoc* Doc, int32_t First, int32_t Last, bool Descending,
                       TCompare Compare = nullptr);
    void Undo() override;

    uint8_t Done = 0;
    int32_t FirstChanged = NotSet;
    std::vector<int32_t> Swaps; // pairs of paragraph indices
    int32_t First, Last;
    uint8_t Descending;
    TCompare Compare;

private:
    void Exchange(int32_t A, int32_t B);
    void QuickSort(int32_t Lo, int32_t Hi);
};

// Moves a block of whole paragraphs, also from one story to another.
class TMoveParsOperation : public TSubOperation {
public:
    TMoveParsOperation(TDoc* Doc, int32_t First, int32_t Count, int32_t Dest,
                       bool BetweenStories = false, uint8_t SourceStory = 0, uint8_t DestStory = 0);
    void Undo() override;

    int32_t First, Count, Dest;
    uint8_t BetweenStories, SourceStory, DestStory;
};

// The byte-by-byte comparison of two paragraphs' character buffers (the default order of
// TSortParsOperation).
int CompareParChars(const TPar& A, const TPar& B);

} // namespace mv
