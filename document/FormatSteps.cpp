/*
 * Carries out the undoable steps that change formatting: paragraph fields, character formats,
 * tabs, list definitions, the style sheet, some document settings and embedded objects. Many steps
 * hold the state that is not in the document and exchange it with the one that is, so running the
 * same exchange again goes back. Steps built on higher-level document calls record them in a
 * nested operation on their first run and later only replay it. After a change the affected
 * paragraphs are laid out again or lose their lines, and list numbers are recomputed where the
 * change can reach them.
 */
#include "document/FormatSteps.h"
#include "document/Hooks.h"

#include <algorithm>
#include <cstring>

#include "document/Doc.h"
#include "document/DocObjects.h"
#include "document/Lists.h"
#include "document/Par.h"
#include "document/PictureImages.h"
#include "document/PostActions.h"
#include "document/Services.h"
#include "document/TextSteps.h"
#include "foundation/Fonts.h"
#include "foundation/Styles.h"
#include "foundation/TabTables.h"

namespace mv {

namespace {

// Text in this character set takes a new font exactly as given; ApplyPart looks up no variant for
// it.
constexpr int SymbolCharsetValue = 2;

// Copied with memcpy because a number may stand at any offset: in TFormatFontOperation's buffer a
// 5-byte paragraph text puts the next entry at offset 13.
int32_t ReadInt(const TMemory& M, int32_t Pos) {
    int32_t V;
    std::memcpy(&V, M.Data + Pos, 4);
    return V;
}

void WriteInt(TMemory& M, int32_t Pos, int32_t V) {
    std::memcpy(M.Data + Pos, &V, 4);
}

void AppendInt(TMemory& M, int32_t V) {
    M.Append(&V, 4);
}

bool ValidPar(const TDoc& Doc, int32_t P) {
    return P >= 0 && P < Doc.ParCount();
}

// Lays a paragraph out again at once (the layout notes what to repaint).
void ReformatNow(TDoc& Doc, int32_t P) {
    if (ValidPar(Doc, P)) LineBuilding().ReformatParagraph(Doc, P, 0);
}

// Throws a paragraph's lines away; it is laid out again when pagination reaches it.
void MarkLinesStale(TDoc& Doc, int32_t P) {
    if (ValidPar(Doc, P)) Doc.Par(P).Relayout(false, 0);
}

void MarkAllLinesStale(TDoc& Doc) {
    for (int32_t P = 0; P < Doc.ParCount(); ++P)
        Doc.Par(P).Relayout(false, 0);
}

// Length of the item at Pos of paragraph text: a record, a plain run, or one stray byte.
int32_t ItemLength(const TMemory& T, int32_t Pos) {
    if (T.Data[Pos] == 0) return IsControlRecordAt(T.Bytes(), Pos) ? ControlRecordSize : 1;
    // At least 1, so a loop that steps by item lengths always moves on.
    return std::max<int32_t>(1, PlainRunLength(T.Data + Pos, T.Size - Pos));
}

bool RecordAt(const TMemory& T, int32_t Pos, TControlRecord& R) {
    return T.Data[Pos] == 0 && DecodeControlRecord(T.Bytes(), Pos, R);
}

// The variant of a font's face in a character set (the font itself without a font manager).
int32_t FontVariant(int32_t Font, int32_t Charset) {
    if (!FontManager || Font == NotSet) return Font;
    const TRegFont* Reg = FontManager->RegFont(Font);
    if (!Reg || Reg->Charset == Charset) return Font;
    // A negative answer means there is no variant, and the font passed in is kept.
    const int32_t V = FontManager->GetCharsetVariant(Reg->FontId, Charset);
    return V >= 0 ? V : Font;
}

// Runs the steps of a nested operation forward (Redo) or backward (Undo).
void ReplayNested(TOperation& Op, bool Forward) {
    // Going back runs in reverse, because each step expects the state its predecessors left.
    if (Forward) {
        for (auto& S : Op.SubOperations)
            S->Redo();
    } else {
        for (auto It = Op.SubOperations.rbegin(); It != Op.SubOperations.rend(); ++It)
            (*It)->Undo();
    }
}

} // namespace

// ---- Shared helpers ---------------------------------------------------------------------------

void RenumberLists(TDoc& Doc) {
    Doc.UpdateListNumbers();
}

bool SameListDefinition(const TAutoList& A, const TAutoList& B, bool IgnoreStart) {
    return AutoListsEqual(A, B, IgnoreStart);
}

// Chooses what an operation works on: an explicit range wins over a fragment, and a fragment over
// the selection. The result is a separate fragment. An empty fragment that is not the document's
// selection stays empty; the caret replaces only a missing fragment or an empty selection.
TCompoundFragment WorkingFragment(const TDoc& Doc, const TCompoundFragment* Fragment,
                                  const TDocRange* Range) {
    TCompoundFragment Work;
    if (Range)
        Work.SetRange(*Range);
    else if (Fragment)
        Work.Assign(*Fragment);
    else if (Doc.Selection)
        Work.Assign(*Doc.Selection);
    // Without a selection the document keeps a cleared one (an empty range at the start) and
    // the caret says where the user is: the work is at the caret, not at the first paragraph.
    if (!Range && (!Fragment || Fragment == Doc.Selection.get()) && Work.IsEmpty())
        Work.SetRange(Doc.Caret.Par, Doc.Caret.Char, Doc.Caret.Par, Doc.Caret.Char);
    return Work;
}

// Puts the selection and caret the user should see into the step's update before that is merged
// into the pending one. Collapse, or a document without a selection, gives an empty range at the
// caret.
void KeepSelectionInUpdate(TDoc& Doc, bool Collapse) {
    TPostActions& S = *Doc.StepUpdate;
    if (Collapse || !Doc.Selection)
        S.Selection->SetRange(Doc.Caret.Par, Doc.Caret.Char, Doc.Caret.Par, Doc.Caret.Char);
    else
        S.Selection->Assign(*Doc.Selection);
    S.Caret = Doc.Caret;
    Doc.MergePendingUpdate();
}

// ---- TFormatParsOperation ---------------------------------------------------------------------

void TFormatParsOperation::AddEntry(int32_t Par, const TPairs& Pairs) {
    // An entry is the paragraph, the number of pairs, then field and value for each, all 4-byte
    // numbers: two pairs take 8 + 16 = 24 bytes. A paragraph without pairs gets no entry.
    if (Pairs.empty()) return;
    AppendInt(Changes, Par);
    AppendInt(Changes, int32_t(Pairs.size()));
    for (const auto& [Field, Value] : Pairs) {
        AppendInt(Changes, Field);
        AppendInt(Changes, Value);
    }
}

// Exchanges each recorded value with the paragraph's own, in place, so the buffer keeps its layout
// and a second run reverses the first. Entries are read in the same order both ways, so a field
// should occur only once per paragraph. The change is marked from the first entry's paragraph,
// which therefore has to be the lowest one.
void TFormatParsOperation::Undo() {
    if (!HasEntries()) return;
    Doc->MarkChangedFrom(ReadInt(Changes, 0));

    struct TEntry {
        int32_t Par;
        bool Neighbours;
    };
    std::vector<TEntry> Entries;
    bool Renumber = false;
    for (int32_t Pos = 0; Pos + 8 <= Changes.Size;) {
        const int32_t P = ReadInt(Changes, Pos);
        const int32_t N = ReadInt(Changes, Pos + 4);
        Pos += 8;
        bool Neighbours = false;
        for (int32_t i = 0; i < N && Pos + 8 <= Changes.Size; ++i, Pos += 8) {
            const int32_t Field = ReadInt(Changes, Pos);
            // A pair with an unknown field or paragraph is skipped unchanged, but the loop still
            // steps over its 8 bytes, so the next entry is read from the right place.
            if (Field < 0 || Field >= ParFormatFieldCount || !ValidPar(*Doc, P)) continue;
            int32_t& Own = Doc->Par(P).ParFormat[Field];
            const int32_t Value = ReadInt(Changes, Pos + 4);
            WriteInt(Changes, Pos + 4, Own);
            Own = Value;
            // Spacing before and after and the keep and widow settings also bear on how adjoining
            // paragraphs are placed, so laying out this paragraph alone is not enough.
            if ((Field >= pfKeepWithNext && Field <= pfWidowControl) || Field == pfSpaceBefore ||
                Field == pfSpaceAfter)
                Neighbours = true;
            if (Field == pfFirstIndent || Field == pfLeftIndent || Field == pfTabTable ||
                Field == pfList || Field == pfListLevel)
                Renumber = true;
        }
        Entries.push_back({P, Neighbours});
    }
    // One paragraph whose neighbours are unaffected is laid out at once. In other cases the lines
    // are only dropped and pagination rebuilds them.
    if (Entries.size() == 1 && !Entries[0].Neighbours) {
        ReformatNow(*Doc, Entries[0].Par);
    } else {
        for (const TEntry& E : Entries)
            MarkLinesStale(*Doc, E.Par);
    }
    if (Renumber) RenumberLists(*Doc);
    Doc->SetFlag(dfStructureChanged);
}

// ---- TFormatFontOperation ---------------------------------------------------------------------

TFormatFontOperation::TFormatFontOperation(TDoc* Doc, const TDocRange& Range,
                                           const TCharFormat& Format)
    : TSubOperation(Doc), StartPar(Range.From.Par), StartChar(Range.From.Char),
      EndPar(Range.To.Par), EndChar(Range.To.Char), Format(Format) {
    Running = DefaultCharFormat;
}

// Gives characters [From, To) the new values in one pass. It follows the format up to From,
// removes the part's own records of the fields being set, inserts the new values before the first
// character, and puts the old values back before character To. With size 24 throughout, setting
// size 20 on From 3, To 5 leaves a record of 20 before character 3 and one of 24 before character
// 5.
void TFormatFontOperation::ApplyPart(int32_t Par, int32_t From, int32_t To) {
    TPar& P = Doc->Par(Par);
    // Stays valid while records come and go below, since format records are not characters.
    const int32_t Count = P.CharCount();
    From = std::max(0, From);
    To = std::min(To, Count);
    if (From >= Count || From >= To) return;

    TMemory& T = P.Text;
    // From here on Running is the format the text would have had without this change; the values
    // restored after the part come from it.
    Running = DefaultCharFormat;
    int32_t Charset = FontCharsetOf(Running.Font);
    const int32_t NewFont = Format.Font;

    // A font record inside the part keeps its character set but takes the new face.
    auto RewriteFont = [&](int32_t Pos, int32_t Old) {
        if (Old == NewFont || SameFontFace(Old, NewFont)) return;
        EncodeControlRecord(T.Data + Pos, cfFont, FontVariant(NewFont, FontCharsetOf(Old)));
    };
    // Handles a format record inside the part: the running format follows the old value;
    // records of the fields being set go (font records are rewritten). True when removed.
    auto InsidePart = [&](int32_t Pos, const TControlRecord& R) {
        // Noted before the record can be deleted, because the old value is needed again behind the
        // part.
        Running[R.Code] = R.Value;
        if (R.Code == cfFont) Charset = FontCharsetOf(R.Value);
        if (!SetsField(R.Code)) return false;
        if (R.Code == cfFont) {
            RewriteFont(Pos, R.Value);
            return false;
        }
        // The following record moves to Pos, so after a true result the caller must continue
        // without advancing.
        T.Delete(Pos, ControlRecordSize);
        return true;
    };

    // Up to the end of character From - 1: only the running format.
    int32_t Pos = 0, Ch = 0;
    TControlRecord R;
    // Stops right behind character From - 1, not at character From, so the records between the two
    // are left for the next loop.
    while (Pos < T.Size && Ch < From) {
        if (RecordAt(T, Pos, R)) {
            if (IsCharFormatCode(R.Code)) {
                Running[R.Code] = R.Value;
                if (R.Code == cfFont) Charset = FontCharsetOf(R.Value);
            }
            if (IsCharCode(R.Code)) ++Ch;
            Pos += ControlRecordSize;
        } else {
            // A plain run can reach past From and is cut there: with From 4 and a run of 10 bytes
            // at the start, Pos ends at 4, inside the run, where records can then be inserted.
            const int32_t Len = std::min(ItemLength(T, Pos), From - Ch);
            Pos += Len;
            Ch += Len;
        }
    }
    // The records in front of character From belong to the part.
    while (Pos < T.Size && RecordAt(T, Pos, R) && !IsCharCode(R.Code)) {
        if (IsCharFormatCode(R.Code) && InsidePart(Pos, R)) continue;
        Pos += ControlRecordSize;
    }
    // The new values, right in front of the part's first character.
    for (int n = 0; n < CharFormatFieldCount; ++n) {
        // Inserted behind the other records at this place, so for a field set twice the new value
        // is the last one applied. Pos moves past each new record and ends at the character
        // itself.
        if (!SetsField(n)) continue;
        int32_t Value = Format[n];
        // Charset is the one in effect at the part's first character. The new face is taken in
        // that set, so the characters keep their meaning, unless the document flag or symbol text
        // asks for the font as given.
        if (n == cfFont && !Doc->Flag(dfKeepFontCharset) && Charset != SymbolCharsetValue)
            Value = FontVariant(NewFont, Charset);
        InsertControlRecord(T, Pos, n, Value);
        Pos += ControlRecordSize;
    }
    // The part's characters and the records between them.
    while (Pos < T.Size && Ch < To) {
        if (RecordAt(T, Pos, R)) {
            if (IsCharFormatCode(R.Code) && InsidePart(Pos, R)) continue;
            if (IsCharCode(R.Code)) ++Ch;
            Pos += ControlRecordSize;
        } else {
            const int32_t Len = std::min(ItemLength(T, Pos), To - Ch);
            Pos += Len;
            Ch += Len;
        }
    }
    // No character follows the part, so there is nothing to restore.
    if (To >= Count) return;
    // The records in front of the character after the part still count for the text after it.
    while (Pos < T.Size && RecordAt(T, Pos, R) && !IsCharCode(R.Code)) {
        // These records are only read, not removed. If one of them sets size 30 for the character
        // at To, the size restored below is 30 and not the one from before the part.
        if (IsCharFormatCode(R.Code)) Running[R.Code] = R.Value;
        Pos += ControlRecordSize;
    }
    // The text after the part keeps its look.
    for (int n = 0; n < CharFormatFieldCount; ++n) {
        if (!SetsField(n)) continue;
        // May repeat a record already standing here; the Normalize in Redo brings the text into
        // canonical form.
        InsertControlRecord(T, Pos, n, Running[n]);
        Pos += ControlRecordSize;
    }
}

// The first run applies the format and saves the former text of the paragraphs that changed. Later
// runs only exchange texts, so the format is never worked out twice.
void TFormatFontOperation::Redo() {
    if (Applied) {
        Exchange();
        AfterChange(true);
        return;
    }
    // Set before the range is checked: a step with an invalid range counts as applied, has nothing
    // saved, and its later exchanges do nothing.
    Applied = 1;
    if (!ValidPar(*Doc, StartPar) || !ValidPar(*Doc, EndPar) || EndPar < StartPar) return;
    std::vector<uint8_t> Before;
    for (int32_t Par = StartPar; Par <= EndPar; ++Par) {
        TPar& P = Doc->Par(Par);
        // Normalized before the copy, so that the comparison below finds real changes and not mere
        // differences in how the records were arranged.
        P.Normalize();
        Before.assign(P.Text.Data, P.Text.Data + P.Text.Size);
        const int32_t From = Par == StartPar ? StartChar : 0;
        const int32_t To = Par == EndPar ? EndChar : P.CharCount();
        ApplyPart(Par, From, To);
        // The new text is brought into canonical form at once, so that undo and redo
        // exchange exactly the texts the paragraph shows.
        P.Flags &= uint8_t(~(pfNormalized | pfWideTextValid));
        P.Normalize();
        if (Format.Language != NotSet) P.SpellStamp = 0;
        const bool Changed =
            P.Text.Size != int32_t(Before.size()) ||
            (!Before.empty() && std::memcmp(P.Text.Data, Before.data(), Before.size()) != 0);
        // An entry is the paragraph, the byte length and the old text. Unchanged paragraphs get
        // none, so undo leaves their text alone.
        if (Changed) {
            AppendInt(Saved, Par);
            AppendInt(Saved, int32_t(Before.size()));
            if (!Before.empty()) Saved.Append(Before.data(), int32_t(Before.size()));
        }
    }
    AfterChange(false);
}

void TFormatFontOperation::Undo() {
    if (!Applied) return;
    Exchange();
    AfterChange(true);
}

// Swaps the saved texts with the paragraphs' current ones. The two texts can differ in length, so
// a new buffer is built instead of swapping in place: an entry of 40 bytes becomes one of 52 when
// the current text is that long.
void TFormatFontOperation::Exchange() {
    // The two texts of a paragraph differ in format records only, so its character buffer
    // stays as it is.
    TMemory Next;
    for (int32_t Pos = 0; Pos + 8 <= Saved.Size;) {
        const int32_t Par = ReadInt(Saved, Pos);
        const int32_t Len = ReadInt(Saved, Pos + 4);
        if (Len < 0 || Pos + 8 + Len > Saved.Size) break;
        if (!ValidPar(*Doc, Par)) {
            // The entry is carried over as it is, so its text is not lost from the step.
            Next.Append(Saved.Data + Pos, 8 + Len);
        } else {
            TPar& P = Doc->Par(Par);
            AppendInt(Next, Par);
            AppendInt(Next, P.Text.Size);
            // The current text must be copied out before SetData overwrites it.
            Next.AppendMemory(P.Text);
            P.Text.SetData(Saved.Data + Pos + 8, Len);
            P.Flags &= uint8_t(~(pfWideTextValid | pfWordIndexValid));
            // Both texts were normalized when they were captured, so the flag can be set without
            // doing the work again.
            P.Flags |= pfNormalized;
            if (Format.Language != NotSet) P.SpellStamp = 0;
        }
        Pos += 8 + Len;
    }
    Saved = std::move(Next);
}

// Brings layout and numbering up to date after the texts have changed. The first run passes false,
// so a change within one paragraph then skips MarkChangedFrom; undo and redo mark it, and a range
// of several paragraphs is marked either way.
void TFormatFontOperation::AfterChange(bool MarkSingle) {
    if (!ValidPar(*Doc, StartPar) || !ValidPar(*Doc, EndPar) || EndPar < StartPar) return;
    const bool Single = StartPar == EndPar;
    if (!Single || MarkSingle) Doc->MarkChangedFrom(StartPar);
    if (Single) {
        ReformatNow(*Doc, StartPar);
        const bool Wide = SetsField(cfUnderline) || SetsField(cfUnderlineColor) ||
                          SetsField(cfShadow) || SetsField(cfOutline) || SetsField(cfEmboss) ||
                          SetsField(cfEngrave);
        // Tested after ReformatNow, which may have noted a changed paragraph in the pending
        // update. Only when it has not does one of these effects ask for a full update, as
        // otherwise the new look might not be drawn.
        if (Wide && !Doc->PendingUpdate->HasChangedPar()) {
            Doc->StepUpdate->FullUpdate = 1;
            Doc->MergePendingUpdate();
        }
    } else {
        for (int32_t Par = StartPar; Par <= EndPar; ++Par)
            MarkLinesStale(*Doc, Par);
    }
    bool Renumber = false;
    // A part that ends before the end of its only paragraph skips the list check. Otherwise the
    // first paragraph with a list settles it, and the renumbering runs once for the document.
    if (!Single || EndChar >= Doc->Par(EndPar).CharCount())
        for (int32_t Par = StartPar; Par <= EndPar && !Renumber; ++Par)
            Renumber = Doc->Par(Par).ParFormat.HasList();
    if (Renumber) RenumberLists(*Doc);
}

// ---- TFormatTabsOperation ---------------------------------------------------------------------

TFormatTabsOperation::TFormatTabsOperation(TDoc* Doc, int32_t DefaultTab, int32_t TabTable,
                                           const TCompoundFragment& Fragment)
    : TSubOperation(Doc), DefaultTab(DefaultTab), TabTable(TabTable), Fragment(Fragment) {}

// Meaningful only after the step has run, because both things it looks at are filled in there.
bool TFormatTabsOperation::ChangedNothing() const {
    return !DefaultTabChanged && (!Nested || Nested->IsEmpty());
}

// Serves as the first run and as both later directions. The default tab is exchanged: with 720 in
// the document and 360 here, one call leaves 360 there and 720 here. The tab table is applied
// through a nested operation, and NestedApplied tells which way to replay that next.
void TFormatTabsOperation::Undo() {
    if (TabManager) TabManager->ResetEffective();
    if (DefaultTab != NotSet && Doc->DefaultTab != DefaultTab) {
        Doc->MarkChangedFrom(0);
        std::swap(Doc->DefaultTab, DefaultTab);
        DefaultTabChanged = true;
        MarkAllLinesStale(*Doc);
        RenumberLists(*Doc);
    }
    if (Done) {
        if (Nested) {
            ReplayNested(*Nested, !NestedApplied);
            NestedApplied = !NestedApplied;
        }
    } else if (TabTable != NotSet) {
        Nested = std::make_unique<TOperation>(Doc, okNeutral);
        {
            TOperationScope Open(*Doc, Nested.get());
            TParFormat F;
            ResetParFormat(F);
            // The one field given a value after the reset, so the paragraphs' other settings are
            // not part of the change.
            F.TabTable = TabTable;
            Doc->FormatParagraphs(&Fragment, nullptr, F);
        }
        Done = 1;
        NestedApplied = true;
    }
}

// ---- List definitions -------------------------------------------------------------------------

void TFormatListLevelOperation::Undo() {
    // A missing list or a level outside 0 to ListLevelCount - 1 makes the step do nothing.
    if (!List || Level < 0 || Level >= ListLevelCount) return;
    std::swap(List->Levels[size_t(Level)].CharFormat, Format);
    RenumberLists(*Doc);
}

TFormatAutoListOperation::TFormatAutoListOperation(TDoc* Doc, TAutoList* List,
                                                   std::unique_ptr<TAutoList> Other)
    : TSubOperation(Doc), List(List), Other(std::move(Other)) {}

TFormatAutoListOperation::~TFormatAutoListOperation() = default;

// Exchanges the contents of the two definitions and not the pointers, so the document's list
// object stays at its address; TAddListsOperation finds lists by that address.
void TFormatAutoListOperation::Undo() {
    if (!List || !Other) return;
    TAutoList Temp;
    Temp.Assign(*List);
    List->Assign(*Other);
    Other->Assign(Temp);
    RenumberLists(*Doc);
    Doc->SetFlag(dfStructureChanged);
}

TAddListsOperation::TAddListsOperation(TDoc* Doc, std::vector<TAutoList*> Added)
    : TSubOperation(Doc), Added(std::move(Added)) {}

TAddListsOperation::~TAddListsOperation() = default;

// Moves the added lists out of the document into Removed, which owns them until Redo. A filled
// Removed means they are already out, so a second call returns at once.
void TAddListsOperation::Undo() {
    if (!Removed.empty()) return;
    // Last added first, so that the recorded indices put them back in their order.
    for (auto A = Added.rbegin(); A != Added.rend(); ++A) {
        auto& L = Doc->Lists;
        auto It = std::find_if(L.begin(), L.end(), [&](const auto& P) { return P.get() == *A; });
        if (It == L.end()) continue;
        // With A at index 2 and B at 3, this records B with 3, then A with 2. Redo reads the pairs
        // backwards and inserts A at 2, then B at 3.
        Removed.emplace_back(size_t(It - L.begin()), std::move(*It));
        L.erase(It);
    }
    RenumberLists(*Doc);
    Doc->SetFlag(dfStructureChanged);
}

void TAddListsOperation::Redo() {
    auto& L = Doc->Lists;
    for (auto R = Removed.rbegin(); R != Removed.rend(); ++R)
        L.insert(L.begin() + std::ptrdiff_t(std::min(R->first, L.size())), std::move(R->second));
    // The pointers have been moved out; without the clear, the next Undo would take the lists for
    // removed and do nothing.
    Removed.clear();
    RenumberLists(*Doc);
    Doc->SetFlag(dfStructureChanged);
}

// ---- The style sheet --------------------------------------------------------------------------

TFormatStyleListInfo::TFormatStyleListInfo() = default;
TFormatStyleListInfo::~TFormatStyleListInfo() = default;

TFormatStyleListOperation::TFormatStyleListOperation(TDoc* Doc,
                                                     std::unique_ptr<TFormatStyleListInfo> Info)
    : TSubOperation(Doc), Nested(std::make_unique<TOperation>(Doc, 8)), Info(std::move(Info)) {}

TFormatStyleListOperation::~TFormatStyleListOperation() = default;

// Swaps the whole style sheets, so Info holds the one not in use. Both are pointed at this
// document again, whichever side they came from.
void TFormatStyleListOperation::ExchangeStyles() {
    if (!Info || !Info->Styles) return;
    std::swap(Doc->Styles, Info->Styles);
    if (Doc->Styles) Doc->Styles->Doc = Doc;
    Info->Styles->Doc = Doc;
}

void TFormatStyleListOperation::Refresh() {
    MainWindowRefresh().RequestUpdateUI();
    MainWindowRefresh().RefreshListsPanel();
}

// The reverse order of Redo: the nested steps were recorded with the new sheet in place, so they
// are undone before the old sheet returns.
void TFormatStyleListOperation::Undo() {
    ReplayNested(*Nested, false);
    ExchangeStyles();
    Refresh();
}

// The sheets are exchanged first, because Restyle reads the old one from Info and the new one from
// the document. The first run records the restyling in Nested; later runs replay it.
void TFormatStyleListOperation::Redo() {
    ExchangeStyles();
    if (Done) {
        ReplayNested(*Nested, true);
    } else {
        {
            TOperationScope Open(*Doc, Nested.get());
            Restyle();
            // Done inside the same scope, so its steps are recorded in Nested and undone together
            // with the restyling.
            if (Info && Info->UpdateStyleFromSelection) {
                Doc->CurParFormat.Style = Info->StyleIndex;
                Doc->UpdateStyleFromSelection(Info->StyleIndex);
            }
        }
        Done = 1;
    }
    Refresh();
}

// Builds a table from old style index to new. A surviving style moves down by the number of
// deleted ones before it: of five styles with 1 and 3 deleted, style 2 becomes 1 and style 4
// becomes 2. This relies on the new sheet keeping the survivors in their old order, ahead of added
// styles. A result the new sheet lacks becomes 0.
std::vector<int32_t> TFormatStyleListOperation::MapOldStyles() const {
    std::vector<int32_t> Map;
    if (!Info || !Info->Styles || !Doc->Styles) return Map;
    const TStyleList& Old = *Info->Styles;
    const TStyleList& New = *Doc->Styles;
    const int32_t Count = Old.Count();
    std::vector<uint8_t> Deleted(size_t(Count), 0);
    for (int32_t i : Info->Deleted)
        if (i >= 0 && i < Count) Deleted[size_t(i)] = 1;
    std::vector<int32_t> Shifted(size_t(Count), 0);
    for (int32_t i = 0, Gone = 0; i < Count; ++i) {
        Shifted[size_t(i)] = i - Gone;
        if (Deleted[size_t(i)]) ++Gone;
    }
    auto Valid = [&](int32_t j) { return New.IsValidIndex(j) ? j : 0; };
    Map.resize(size_t(Count), 0);
    for (int32_t i = 0; i < Count; ++i) {
        if (!Deleted[size_t(i)]) {
            Map[size_t(i)] = Valid(Shifted[size_t(i)]);
            continue;
        }
        // A deleted style first goes to a new style of the same display name, then to the first
        // survivor in its based-on chain, and last to style 0.
        const int32_t Namesake = New.IndexOfDisplayName(Old[i].DisplayName);
        if (Namesake >= 0) {
            Map[size_t(i)] = Namesake;
            continue;
        }
        std::vector<int32_t> Chain;
        Old.GetBasedOnChain(i, Chain);
        Map[size_t(i)] = 0;
        for (int32_t A : Chain)
            if (A >= 0 && A < Count && !Deleted[size_t(A)]) {
                Map[size_t(i)] = Valid(Shifted[size_t(A)]);
                break;
            }
    }
    return Map;
}

// Moves the paragraphs from the old sheet's style numbers to the new sheet's and applies the
// changed styles. If no style was deleted or changed, it leaves the paragraphs alone.
void TFormatStyleListOperation::Restyle() {
    if (!Info || !Info->Styles || !Doc->Styles) return;
    if (Info->Deleted.empty() && Info->Changed.empty()) return;
    const std::vector<int32_t> Map = MapOldStyles();
    const TStyleList& Old = *Info->Styles;
    const int32_t Count = Old.Count();
    std::vector<uint8_t> Touched(size_t(Count), 0);
    for (int32_t i : Info->Deleted)
        if (i >= 0 && i < Count) Touched[size_t(i)] = 1;
    for (int32_t i : Info->Changed)
        if (i >= 0 && i < Count) Touched[size_t(i)] = 1;

    // Runs of consecutive paragraphs of one old style (and so one new style).
    const int32_t Pars = Doc->ParCount();
    // The scan runs ahead of the changes: paragraphs after Last still have their old numbers when
    // compared, and a restyled run is not read again.
    for (int32_t First = 0; First < Pars;) {
        const int32_t OldStyle = Doc->Par(First).ParFormat.Style;
        int32_t Last = First;
        while (Last + 1 < Pars && Doc->Par(Last + 1).ParFormat.Style == OldStyle)
            ++Last;
        const int32_t Next = Last + 1;
        // A number the old sheet does not know has no place in the table, so these paragraphs stay
        // as they are.
        if (OldStyle < 0 || OldStyle >= Count) {
            First = Next;
            continue;
        }
        const int32_t NewStyle = Map[size_t(OldStyle)];
        const bool Changed = Touched[size_t(OldStyle)] != 0;
        TDocRange Run;
        // The range ends after the last paragraph's first character, if it has one. An end at
        // character 0 can be read as stopping before that paragraph, as WalkRange does.
        MakeRange(First, 0, Last, std::min(1, Doc->Par(Last).CharCount()), Run);
        if (!Changed) {
            // The style itself is the same and only its index may have moved, so only the number
            // needs applying.
            if (NewStyle != OldStyle)
                Doc->ApplyStyle(nullptr, &Run, NewStyle, false, nullptr, nullptr);
        } else if (Info->KeepDirectFormatting) {
            // Only what the change of style changes is applied; the rest of the paragraphs'
            // own formatting stays.
            TCharFormat OldChar, NewChar;
            TParFormat OldPar, NewPar;
            Old[OldStyle].GetEffectiveFormats(&OldChar, &OldPar, efListIndents);
            (*Doc->Styles)[NewStyle].GetEffectiveFormats(&NewChar, &NewPar, efListIndents);
            // Keeps in NewChar what differs from the old style. If only the size changed, the size
            // is applied and a font the user set directly survives.
            CharFormatDiff(NewChar, OldChar);
            ParFormatDiff(NewPar, OldPar);
            // Set after the difference is taken, so the style number is present even when it is
            // the same in both sheets.
            NewPar.Style = NewStyle;
            // Where the old style had a list, the difference in indents is withheld and the
            // paragraphs keep the indents they have.
            if (Old[OldStyle].HasListFormat()) {
                NewPar.FirstIndent = NotSet;
                NewPar.LeftIndent = NotSet;
            }
            Doc->ApplyStyle(nullptr, &Run, NewStyle, true, &NewChar, &NewPar);
        } else {
            Doc->ApplyStyle(nullptr, &Run, NewStyle, true, nullptr, nullptr);
        }
        First = Next;
    }
}

// ---- Document settings ------------------------------------------------------------------------

void TChangeDefLangOperation::Undo() {
    std::swap(Doc->DefaultLanguage, Language);
}

void TChangeHyphOptionsOperation::Undo() {
    // Hyphenation can move line breaks anywhere, so the change is marked from paragraph 0 and the
    // lines of the whole document are dropped.
    std::swap(Doc->HyphenationSettings, Settings);
    Doc->MarkChangedFrom(0);
    MarkAllLinesStale(*Doc);
}

// ---- Embedded objects -------------------------------------------------------------------------

void TFormatObjectOperation::Undo() {
    if (!Object) return;
    std::swap(Object->Width, Values[0]);
    std::swap(Object->Height, Values[1]);
    std::swap(Object->ScaleX, Values[2]);
    std::swap(Object->ScaleY, Values[3]);
    // The lock is a byte in the object and a wider number in Values, so it is exchanged by hand,
    // the old value being read first.
    const int32_t Lock = Object->LockAspect;
    Object->LockAspect = uint8_t(Values[4] != 0);
    Values[4] = Lock;
    ReformatNow(*Doc, Par);
}

TChangeObjectImageOperation::TChangeObjectImageOperation(TDoc* Doc, TDocObject* Object,
                                                         std::unique_ptr<TDocObjectImage> Image,
                                                         int32_t Par)
    : TSubOperation(Doc), Object(Object), Image(std::move(Image)), Par(Par) {}

TChangeObjectImageOperation::~TChangeObjectImageOperation() = default;

// The image not in use belongs to this step and the other to the object; either may be null, for
// an object without a picture.
void TChangeObjectImageOperation::Undo() {
    if (!Object) return;
    // The image put aside keeps only its packed bytes; the image put in joins the picture
    // cache's totals (and is packed at once past the limits).
    if (TDocObjectImage* Cur = Object->Image.get()) Cur->SetPacked(true);
    std::swap(Object->Image, Image);
    if (Object->Image) {
        Object->Image->Owner = Object;
        Object->Image->AddToTotals();
        if (PictureCacheExceeded()) Object->Image->SetPacked(true);
    }
    // The image put aside also names the object as its owner, so it is ready to be put back.
    if (Image) Image->Owner = Object;
    ReformatNow(*Doc, Par);
}

} // namespace mv
