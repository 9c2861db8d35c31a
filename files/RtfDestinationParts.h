// What the RTF destination parsers (style sheet, lists, pictures and objects, fields,
// bookmarks, notes, headers and footers) share among themselves: their own bookkeeping kept on
// the reader, the tools that walk a group word by word, group by group and byte by byte, and
// the handlers one parser file offers the others.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "files/RtfReader.h"
#include "files/RtfTags.h"

namespace mv {

class TPar;
class TField;

// The destination parsers' own state of one read (kept in TRtfReader::DestinationData).
struct TRtfDestState {
    int32_t FieldLevel = 0;                // "field" groups being read
    std::set<std::u16string> BookmarkKeys; // names of the bookmarks read (compared as keys)
    int32_t DiscardDepth = 0;              // destinations whose text is thrown away, now being read
};
// True while the text read is thrown away (the style sheet, the list table): fields,
// bookmarks, notes, headers and footers met there are skipped, so that none of them loses its
// marks.
bool RtfReadingScratch(TRtfReader& R);

// While it lives, a destination that fills other text (a note, a header or footer, text that
// is thrown away) is read as its own: a field instruction there belongs to a field group of
// that text, never to a field group around the destination, whose field the destination's end
// could otherwise free while the field group still holds it.
class TRtfFieldNestingScope {
public:
    explicit TRtfFieldNestingScope(TRtfReader& R);
    ~TRtfFieldNestingScope();
    TRtfFieldNestingScope(const TRtfFieldNestingScope&) = delete;
    TRtfFieldNestingScope& operator=(const TRtfFieldNestingScope&) = delete;

private:
    TRtfReader& R;
    TField* SavedField;
    int32_t SavedLevel;
};

// While it lives, the text read is thrown away: at its end the paragraphs and sections that
// were added go again (with the fields that start in them), the paragraph that was being
// filled is current again and, with KeepText false, loses what was added to it.
class TRtfDiscardScope {
public:
    TRtfDiscardScope(TRtfReader& R, bool CutCurrent);
    ~TRtfDiscardScope();
    TRtfDiscardScope(const TRtfDiscardScope&) = delete;
    TRtfDiscardScope& operator=(const TRtfDiscardScope&) = delete;

private:
    TRtfFieldNestingScope Nesting;
    TRtfReader& R;
    bool CutCurrent;
    std::vector<std::unique_ptr<TPar>>* List;
    size_t ParCount, SectionCount;
    TPar* Current;
    int32_t TextSize, CharsSize;
};

// Removes the last occurrence of Field from List.
void EraseRtfField(std::vector<TField*>& List, const TField* Field);
// Takes a field out of the document's field list (freeing it) and out of the open lists; a
// note's partner loses its link to it.
void DropRtfField(TRtfReader& R, TField* Field);
// The fields whose start marks stand in a paragraph that is thrown away leave with it.
void DropRtfParagraphFields(TRtfReader& R, const TPar& Par);
TRtfDestState& RtfDestState(TRtfReader& R);

// What a walk callback asks for: go on with the group, or stop (the callback has read
// through the group's closing "}" itself).
enum class TRtfWalk { Continue, Stop };

// At a "{": the word that opens the group ("{\word" or "{\*\word"), -1 when there is none
// or it is not in the table; Star tells whether the "\*" marker stands in front of it.
int32_t PeekRtfGroupWord(TRtfReader& R, bool& Star);

// At a "{": moves past the "{", the "\*" marker and the opening control word (when there is
// one), leaving the read position on the group's content.
void EnterRtfGroup(TRtfReader& R);

// Passes over one byte or one control symbol ("\'hh" as a whole) at the read position.
void PassRtfByte(TRtfReader& R);

// Walks the content of the group being read (the read position is inside it) through its
// closing "}" or the end of the input:
// - a control word is read and given to OnWord(Token, Word);
// - at a "{" OnGroup(Word, Star) is called with the read position still on the "{"; it must
//   read the whole group (skip it, dispatch it, or parse it);
// - at any other byte OnByte(Byte) is called with the read position on it; it must move
//   past at least that byte (PassRtfByte does) or stop.
template <class FWord, class FGroup, class FByte>
void WalkRtfGroup(TRtfReader& R, FWord&& OnWord, FGroup&& OnGroup, FByte&& OnByte) {
    for (;;) {
        const int C = R.Peek();
        if (C < 0) return;
        if (C == '}') {
            R.Advance();
            return;
        }
        if (C == '{') {
            bool Star = false;
            const int32_t Word = PeekRtfGroupWord(R, Star);
            if (OnGroup(Word, Star) == TRtfWalk::Stop) return;
            continue;
        }
        if (R.AtControlWord()) {
            R.Advance();
            TRtfToken Token;
            const int32_t Word = R.ReadControlWord(Token);
            if (OnWord(Token, Word) == TRtfWalk::Stop) return;
            continue;
        }
        if (OnByte(uint8_t(C)) == TRtfWalk::Stop) return;
    }
}

// The group at the read position handled as the reader does in a destination: a destination
// group goes to the dispatcher, any other group is skipped.
TRtfWalk DispatchOrSkipRtfGroup(TRtfReader& R);

// Reads hexadecimal data up to the "}" that ends the group (consumed too) and appends the
// bytes to Data; characters that are no hex digits (line ends, blanks) are passed over.
void ReadRtfHexData(TRtfReader& R, std::vector<uint8_t>& Data);

// Registers the pending tab stops (sorted) with the tab manager and empties them; the index
// of the shared table, or Current when there were none.
int32_t RegisterRtfPendingTabs(TRtfReader& R, int32_t Current);

// The word handlers of the object and list parsers for words the control-word handler meets.
bool HandleRtfObjectWord(TRtfReader& R, const TRtfToken& Token, int32_t Word);
bool HandleRtfListWord(TRtfReader& R, const TRtfToken& Token, int32_t Word, TParFormat& ParTarget);

// A new paragraph of a story the reader collects apart (notes, headers and footers): the
// default paragraph format with the document's widow-control setting.
std::unique_ptr<TPar> NewRtfStoryParagraph(TRtfReader& R);

} // namespace mv
