// Fields: ordinary fields with a field code, bookmarks, note references and texts, and the
// header/footer areas. In paragraph text a field is a start record (code 30) and an end
// record (code 31), both holding the field's handle. The document's field list owns every
// field whose marks are in the text.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>

#include "foundation/DocPos.h"
#include "platform/base/Handles.h"
#include "platform/base/Types.h"

namespace mv {

enum TFieldKind : uint8_t {
    fkField = 0,        // ordinary field; the marked text is its result
    fkBookmark = 1,     // structural
    fkNoteText = 2,     // structural: the paragraphs of one footnote or endnote
    fkNoteRef = 3,      // the note's reference mark in the text
    fkNoteNumber = 4,   // the note's own mark at the start of its note text
    fkHeaderFooter = 5, // structural: one header/footer area of a section
    fkAnyNonStructural = 255,
};

// Field types use the numbering of Word 97 files; sets of types are 96-bit sets.
constexpr int FieldTypeCount = 92;
using TFieldTypeSet = std::bitset<96>;

enum TFieldType : uint8_t {
    ftStyleRef = 10,
    ftToc = 13,
    ftNumPages = 26,
    ftNumWords = 27,
    ftDate = 31,
    ftPage = 33,
    ftPageRef = 37,
    ftSymbol = 57,
    ftSection = 65,
    ftSectionPages = 66,
    ftNoteRef = 72,
    ftHyperlink = 88,
    ftListNum = 90,
};

// The types whose results the program computes itself and which are recomputed for every
// page a header or footer is shown on.
const TFieldTypeSet& HeaderFooterFieldTypes();

class TField {
public:
    TField();
    TField(const TField&) = delete;
    TField& operator=(const TField&) = delete;

    uint8_t Kind = fkField;
    TDocRange Range{};       // derived: positions of the start and end marks
    uint8_t StartNested = 0; // another field was open where this one starts
    uint8_t EndNested = 0;   // this field ends inside another field
    WideString SavedResult;  // result put back while results are restored after undo/redo
    int32_t ReaderValue = 0;
    uint8_t FieldType = 0;   // ordinary fields
    std::string Code;        // field code; a bookmark's name
    int32_t ReaderValue2 = 0;
    uint8_t NoteKind = 0;    // note text: 0 footnote, 1 endnote
    TField* NoteRef = nullptr;  // note text: its reference
    int32_t NoteNumber = 0;     // note reference: the number last given
    TField* NoteText = nullptr; // note reference: its note text
    uint8_t AutoNumbered = 0;   // note reference: the mark is the automatic number
    std::string NumberText;     // note reference: the formatted number shown as the mark

    // The value of the field's start and end records.
    TObjectHandle Handle() const { return FHandle.Get(); }
    bool IsStructural() const {
        return Kind == fkBookmark || Kind == fkNoteText || Kind == fkHeaderFooter;
    }

private:
    TScopedHandle FHandle;
};

class TSection;

// Gives a note reference its number: stores N, formats it with the section's footnote or
// endnote number format (by the kind of its note text) into NumberText; true when the text
// changed. Section may be null (decimal).
bool SetNoteNumber(TField* NoteRef, TSection* Section, int32_t N);

// One entry of the document's bookmark-name list.
struct TBookmarkEntry {
    std::string Name;
    TField* Field = nullptr;
};

// A field mark lifted out of the text around an edit, with the place it stood.
struct TPendingFieldMark {
    TField* Field = nullptr;
    int32_t Par = 0, Char = 0;
    bool IsStart = false;
};

// A skip count that puts a new mark after all the field marks at its position.
constexpr int32_t FieldMarksAll = 0x7FFFFFFF;

// The field a start or end record refers to (null when the handle is stale).
TField* FieldOfHandle(TObjectHandle Handle);

}  // namespace mv
