// Routines shared by the document readers (RTF, plain text, Write, Word 97, DOCX,
// OpenDocument): style numbers as the file gives them turned into list indices, inherited
// and toggled style properties settled, fields opened and closed while reading, lists found
// by the identifiers of the file, language identifiers and part names made canonical.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace mv {

class TDoc;
class TField;
class TPar;
class TSection;
class TAutoList;
class TStyleList;
struct TCharFormat;
struct TDocLoadState;

// The index of the style whose number in the source file (TStyle::FileNumber) equals Number,
// searching from the last style; 0 (the first style) when none does.
int32_t FindStyleBySourceNumber(const TStyleList& List, int32_t Number);

// FindStyleBySourceNumber in constant time, for a reader that looks up many numbers in a
// list that no longer changes (its style sheet read).
class TStyleNumberIndex {
public:
    explicit TStyleNumberIndex(const TStyleList& List);
    int32_t Find(int32_t Number) const;

private:
    std::unordered_map<int32_t, int32_t> Index;
};

// After a style sheet was read: every next-style number becomes the index of the style with
// that source number, and every style's own paragraph style becomes its position.
void ResolveStyleNumbers(TStyleList& List);

// Removes self-references and cycles of based-on links and settles the toggled (129)
// character properties along each style's based-on chain; Defaults is the document's
// default character format.
void ResolveStyleInheritance(TStyleList& List, const TCharFormat& Defaults);

// Whether the paragraph being filled starts with a run of control records (codes 0-22, 30
// and 31) that holds the start record of Field.
bool IsFieldAtParStart(const TDocLoadState& State, const TField* Field);

// Ends every field still open (the most recently opened first) in the paragraph being
// filled; the document's field list then loses its empty entries.
void CloseOpenFields(TDocLoadState& State);

// Makes an ordinary field from the code of a file: trims it and drops control characters,
// finds the type from its first word when Kind is 255, writes the keyword in its canonical
// form and the French, German and Spanish switch words in English, adds the field to the
// document's and the open-field lists and appends its start record to the paragraph being
// filled. Null for an empty code or (Kind 255) an unknown keyword.
TField* ImportFieldCode(TDocLoadState& State, std::string_view Code, int32_t Kind);
// The code as ImportFieldCode would store it for a field of type Kind (Kind 255, or a number
// outside the keyword table: found from the first word); false when no field would be made.
bool NormalizeImportedFieldCode(std::string_view Code, int32_t& Kind, std::string& Result);

// The document's list whose identifier in the source file equals Id; null for -1 or none.
TAutoList* FindListBySourceId(TDoc& Doc, int32_t Id);
// Adds Number to the override numbers of the list whose source identifier is ListId; false
// when no list has that identifier.
bool AddOverrideToImportedList(TDoc& Doc, int32_t ListId, int32_t Number);

// The paragraphs as a reader fills them: the last (where a reader that starts fills in; null
// when the document has none), and a new empty paragraph appended after it.
TPar* LastParagraph(TDoc& Doc);
TPar& AppendReadParagraph(TDoc& Doc);

// Adds a field the file holds (its marks go into the text apart) to the document's field
// list; returns it.
TField* AddReadField(TDoc& Doc, std::unique_ptr<TField> Field);

// The document's sections as a reader fills them: the first (which holds the settings a file
// states once for the whole document), the one being read (the last) and the one before it;
// null when there is no such section.
TSection* FirstSection(TDoc& Doc);
TSection* LastSection(TDoc& Doc);
TSection* SectionBeforeLast(TDoc& Doc);
// Appends a section that the file starts; it becomes the one being read.
TSection& AppendReadSection(TDoc& Doc, std::unique_ptr<TSection> Section);

// A language identifier of a file: 0 becomes the user's default language, 1-99 (a primary
// language alone) that language with its default sublanguage (Id + 1024); others stay.
int32_t MapImportedLanguageId(int32_t Id);

// Part names inside ZIP containers: every "/" becomes "\", then every "\\" one "\".
std::string NormalizePathSeparators(std::string_view Path);

} // namespace mv
