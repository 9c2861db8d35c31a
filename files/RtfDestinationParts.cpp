/*
 * Support code for parsing nested RTF destinations: shared bookkeeping, rollback of text that is
 * read but not kept, and low-level steps through group syntax. The bookkeeping is created on first
 * use, hangs on the reader and carries the field nesting level and the discard depth, which the
 * scope objects change on entry and put back on exit. A discard scope records sizes at its start
 * and trims back to them at its end, dropping fields before the text that refers to them goes. The
 * group helpers either peek without moving or consume input, so peeking has to come before
 * entering.
 */
#include "files/RtfDestinationParts.h"

#include <algorithm>

#include "document/Doc.h"
#include "document/Fields.h"
#include "document/Par.h"
#include "files/RtfDestinations.h"
#include "foundation/TabTables.h"

namespace mv {

TRtfDestState& RtfDestState(TRtfReader& R) {
    if (!R.DestinationData) R.DestinationData = std::make_shared<TRtfDestState>();
    return *static_cast<TRtfDestState*>(R.DestinationData.get());
}

// A depth rather than a flag, so the end of an inner discard scope leaves the outer one in force.
bool RtfReadingScratch(TRtfReader& R) {
    return RtfDestState(R).DiscardDepth > 0;
}

void EraseRtfField(std::vector<TField*>& List, const TField* Field) {
    const auto It = std::find(List.rbegin(), List.rend(), Field);
    // A reverse iterator's base() lies one element further on, hence the std::next: for a match at
    // index 2 of 3, It.base() is the end, and std::next(It).base() is index 2.
    if (It != List.rend()) List.erase(std::next(It).base());
}

void DropRtfField(TRtfReader& R, TField* Field) {
    // Partner links and the open lists hold plain pointers, so they are cleared before the erase
    // below frees the field.
    if (Field->Kind == fkNoteRef && Field->NoteText) Field->NoteText->NoteRef = nullptr;
    if (Field->Kind == fkNoteText && Field->NoteRef) Field->NoteRef->NoteText = nullptr;
    EraseRtfField(R.State.OpenFields, Field);
    EraseRtfField(R.OpenBookmarks, Field);
    auto& Fields = R.Doc.Fields;
    for (auto It = Fields.rbegin(); It != Fields.rend(); ++It)
        if (It->get() == Field) {
            Fields.erase(std::next(It).base());
            return;
        }
}

void DropRtfParagraphFields(TRtfReader& R, const TPar& Par) {
    for (int32_t Pos = 0; Pos < Par.Text.Size;) {
        const TTextItem Item = TextItemAt(Par.Text, Pos);
        if (Item.Code == rcFieldStart)
            if (TField* F = FieldOfHandle(TObjectHandle(uint32_t(Item.Value)))) DropRtfField(R, F);
        // Items differ in length, so the step comes from the decoded item; stepping by one could
        // land inside an item.
        Pos += Item.Len;
    }
}

TRtfFieldNestingScope::TRtfFieldNestingScope(TRtfReader& R)
    : R(R), SavedField(R.CurField), SavedLevel(RtfDestState(R).FieldLevel) {
    R.CurField = nullptr;
    RtfDestState(R).FieldLevel = 0;
}

TRtfFieldNestingScope::~TRtfFieldNestingScope() {
    R.CurField = SavedField;
    RtfDestState(R).FieldLevel = SavedLevel;
}

// Nesting is declared first, so it is built before the sizes are taken and destroyed after the
// destructor body has run. The field state outside the destination therefore returns only once the
// rollback is done.
TRtfDiscardScope::TRtfDiscardScope(TRtfReader& R, bool CutCurrent)
    : Nesting(R), R(R), CutCurrent(CutCurrent), List(R.ParList),
      ParCount(R.ParList ? R.ParList->size() : 0), SectionCount(R.Doc.Sections.size()),
      Current(R.State.CurPar), TextSize(Current ? Current->Text.Size : 0),
      CharsSize(Current ? Current->Chars.Size : 0) {
    ++RtfDestState(R).DiscardDepth;
}

TRtfDiscardScope::~TRtfDiscardScope() {
    --RtfDestState(R).DiscardDepth;
    // Reading may have switched to another list; ParCount is valid only for the list noted at the
    // start.
    R.ParList = List;
    if (List)
        while (List->size() > ParCount) {
            // The start marks in the text are the way to find the fields, so they are dropped
            // while the paragraph still exists.
            DropRtfParagraphFields(R, *List->back());
            List->pop_back();
        }
    TDoc& Doc = R.Doc;
    while (Doc.Sections.size() > SectionCount) {
        TSection* S = Doc.Sections.back().get();
        auto& ByStart = Doc.SectionsByStart;
        // SectionsByStart holds plain pointers to the sections, so the entry leaves before
        // pop_back destroys its section.
        ByStart.erase(std::remove(ByStart.begin(), ByStart.end(), S), ByStart.end());
        Doc.Sections.pop_back();
    }
    R.State.CurPar = Current;
    if (CutCurrent && Current) {
        if (Current->Text.Size > TextSize) {
            // Only fields that start in the cut part leave (nothing else starts there).
            TPar Cut(&Doc);
            // The tail is copied before SetSize cuts it off. With TextSize 10 and a current size
            // of 25, Cut receives the 15 units from offset 10, and fields starting before that
            // stay.
            Cut.Text.Append(Current->Text.Data + TextSize, Current->Text.Size - TextSize);
            DropRtfParagraphFields(R, Cut);
            Current->Text.SetSize(TextSize);
        }
        // The minimum keeps this from growing Chars if it is already shorter than at the start.
        Current->Chars.SetSize(std::min(Current->Chars.Size, CharsSize));
        Current->TextChanged();
    }
}

int32_t PeekRtfGroupWord(TRtfReader& R, bool& Star) {
    Star = false;
    if (R.Peek() != '{' || R.Peek(1) != '\\') return -1;
    int32_t At = 1;
    if (R.Peek(2) == '*') {
        Star = true;
        if (R.Peek(3) != '\\') return -1;
        At = 3;
    }
    const int L = R.Peek(At + 1);
    if (L < 0 || !RtfIsLetter(uint8_t(L))) return -1;
    // The window keeps at least 32 bytes ahead (all that remain at the end of the input),
    // more than any word of the table needs; a longer name is no word of the table anyway.
    const TDocLoadState& S = R.State;
    // At is the offset of the backslash before the word: 1 for "{\word", 3 for "{\*\word", so the
    // name starts at Pos + 2 or Pos + 4. Scanning the buffer directly leaves the read position on
    // the "{".
    const int32_t From = S.Pos + At + 1;
    TRtfToken Token;
    ScanControlWord(std::span<const uint8_t>(S.Buffer + From, size_t(S.End - From)), Token);
    return TagIndex(Token);
}

void EnterRtfGroup(TRtfReader& R) {
    if (R.Peek() != '{') return;
    R.Advance();
    if (R.Peek() == '\\' && R.Peek(1) == '*') R.Advance(2);
    if (R.AtControlWord()) {
        R.Advance();
        TRtfToken Token;
        R.ReadControlWord(Token);
    }
}

void PassRtfByte(TRtfReader& R) {
    if (R.Peek() == '\\') {
        const int N = R.Peek(1);
        if (N == '\'') {
            R.ReadHexEscape();
            return;
        }
        // A backslash that is the last byte of the input has no partner, so only one byte is
        // passed.
        R.Advance(N < 0 ? 1 : 2);
        return;
    }
    R.Advance();
}

TRtfWalk DispatchOrSkipRtfGroup(TRtfReader& R) {
    // The callee has to consume the whole group, since the walk resumes at whatever follows; that
    // is why the answer is Continue in every case.
    R.GroupInDestination();
    return TRtfWalk::Continue;
}

void ReadRtfHexData(TRtfReader& R, std::vector<uint8_t>& Data) {
    TDocLoadState& S = R.State;
    for (;;) {
        R.Refill();
        if (S.Pos >= S.End) return;
        const uint8_t C = S.Buffer[S.Pos];
        if (C == '}') {
            R.Advance();
            return;
        }
        if (RtfHexValue(C) == 255) {
            R.Advance();
            continue;
        }
        // Decode as many pairs as the window holds in one go; the buffer grows to what was
        // decoded plus half of what the window still holds.
        const uint8_t* Cursor = S.Buffer + S.Pos;
        const uint8_t* End = S.Buffer + S.End;
        const int32_t Room = int32_t((End - Cursor) / 2);
        if (Room == 0) { // a lone digit at the end of the input
            R.Advance();
            continue;
        }
        const size_t Old = Data.size();
        Data.resize(Old + size_t(Room));
        const int32_t Got = HexToBin(Cursor, End, Data.data() + Old, Room);
        // Room is only an upper bound. With "4A}" and four more bytes in the window, Room is 3 but
        // one pair is decoded, so the two surplus bytes are cut off again.
        Data.resize(Old + size_t(Got));
        S.Pos = int32_t(Cursor - S.Buffer);
    }
}

int32_t RegisterRtfPendingTabs(TRtfReader& R, int32_t Current) {
    TTabTable* Tabs = R.State.Tabs.get();
    if (!Tabs || Tabs->IsEmpty()) return Current;
    Tabs->Sort();
    const int32_t Index = TabManager ? TabManager->RegisterTable(*Tabs) : -1;
    // Emptied even when there is no tab manager and the result is -1, so these stops don't carry
    // over to a later paragraph.
    Tabs->Clear();
    return Index;
}

std::unique_ptr<TPar> NewRtfStoryParagraph(TRtfReader& R) {
    auto Par = std::make_unique<TPar>(&R.Doc);
    Par->ParFormat = R.State.DefaultParFormat;
    // Set after the whole format is assigned, which would otherwise overwrite it.
    Par->ParFormat.WidowControl = R.DocWidowControl;
    return Par;
}

// ---- Entries the reader calls ----------------------------------------------------------------

bool HandleRtfDestinationWord(TRtfReader& Reader, const TRtfToken& Token, int32_t Word,
                              TCharFormat&, TParFormat& ParTarget) {
    // The list handler sees only words the object handler declined.
    return HandleRtfObjectWord(Reader, Token, Word) ||
           HandleRtfListWord(Reader, Token, Word, ParTarget);
}

void FinishRtfDestinations(TRtfReader&) {
    // Bookmarks still open are among the load state's open fields, which the reader closes
    // after this; the lists of the list table and the list pictures need nothing more.
}

} // namespace mv
