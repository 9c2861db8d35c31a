/*
 * Builds the heading outline of a document's body and carries out the edits and selections made
 * through it. RebuildDocMapItems scans the body into a TDocMapItems kept in the document's
 * companion. The row, current-heading and drag routines then work on that list alone, addressing
 * headings by item index. The editing routines turn the selected items back into paragraph
 * indexes. Those indexes are copies taken at the last rebuild, so the list must be rebuilt after
 * an edit before it is used again. Level changes and moves share one ending, DocMapFinish, which
 * drops an empty operation and otherwise updates the document.
 */
#include "panels/DocMapItems.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "document/Doc.h"
#include "document/DocFlags.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/PerformOp.h"
#include "document/PostActions.h"
#include "document/ReplaceText.h"
#include "document/Services.h"
#include "document/TextSteps.h"
#include "foundation/Styles.h"

namespace mv {

namespace {

// The operation kind of paragraph formatting.
constexpr int DocMapFormatParagraphKind = 5;
// A heading's text longer than this is cut to one character more.
constexpr size_t DocMapMaxText = 127;

bool DocMapIsSpace(char16_t C) {
    return C == u' ' || C == u'\t' || C == 0xA0;
}

// A text of 127 characters or fewer passes as it is. A longer one is cut to 128 and then loses the
// blanks at both ends, so a cut that falls after a space leaves no trailing blank. The placeholder
// is set last, so it also covers a long text whose first 128 characters are all blanks.
WideString DocMapHeadingText(TDoc& Doc, int32_t Par) {
    WideString W;
    Doc.GetParagraphDisplayText(Par, W);
    if (W.size() > DocMapMaxText) {
        W.resize(DocMapMaxText + 1);
        size_t B = 0, E = W.size();
        while (B < E && DocMapIsSpace(W[B]))
            ++B;
        while (E > B && DocMapIsSpace(W[E - 1]))
            --E;
        W = W.substr(B, E - B);
    }
    if (W.empty()) W = TextlessHeadingText;
    return W;
}

// Any stored level outside 0..8, negative ones included, comes back as 9, the one value the
// callers test for body text.
int32_t DocMapParLevel(const TPar& P) {
    const int32_t L = P.ParFormat.OutlineLevel;
    return L >= 0 && L <= 8 ? L : 9;
}

// Sizes are compared first, so memcmp stays within both buffers, and an empty text never reaches
// it.
bool DocMapSameRaw(const TPar& P, const std::string& Raw) {
    return size_t(P.Text.Size) == Raw.size() &&
           (Raw.empty() || std::memcmp(P.Text.Data, Raw.data(), Raw.size()) == 0);
}

// The unchanged test of the refresh: the same heading paragraphs, at the same places, with
// the same levels and bytes. It reads no display text.
bool DocMapUnchanged(TDoc& Doc, const TDocMapItems& Old) {
    // Walks the body and the old list in step, with k counting the headings met so far.
    // Old.Items[k].Par is compared as an address and not followed, since the paragraph it named
    // may be gone.
    const int32_t First = Doc.StoryFirstPar(stBody), Last = Doc.StoryLastPar(stBody);
    size_t k = 0;
    for (int32_t p = First; p <= Last; ++p) {
        const TPar& P = Doc.Par(p);
        const int32_t Level = DocMapParLevel(P);
        if (Level == 9) continue;
        if (k >= Old.Items.size()) return false;
        const TDocMapItem& I = Old.Items[k++];
        if (I.Par != &P || I.ParIndex != p || I.Level != Level || !DocMapSameRaw(P, I.RawText))
            return false;
    }
    // Catches headings that vanished from the end: the loop alone would accept a body whose
    // headings match just the first part of the list.
    return k == Old.Items.size();
}

// A paragraph that ends a heading's body: one of a built-in heading style or with a level
// below Levels.
bool DocMapEndsBody(TDoc& Doc, int32_t p, int32_t Levels) {
    const TPar& P = Doc.Par(p);
    if (DocMapParLevel(P) < Levels) return true;
    const int32_t s = P.ParFormat.Style;
    return Doc.Styles && Doc.Styles->IsValidIndex(s) && (*Doc.Styles)[s].IsHeading();
}

// The last paragraph of item i's range: its own, or with its body text.
int32_t DocMapRangeEnd(TDoc& Doc, const TDocMapItem& I, int32_t Levels, bool WithBody) {
    // End is inclusive and starts at the heading itself, so the test always looks at the paragraph
    // after it. A heading directly followed by another heading gives its own index, and the last
    // body paragraph stops the walk.
    int32_t End = I.ParIndex;
    if (!WithBody) return End;
    const int32_t Last = Doc.StoryLastPar(stBody);
    while (End < Last && !DocMapEndsBody(Doc, End + 1, Levels))
        ++End;
    return End;
}

// The after-edit update of a format change that keeps the caret and the selection; records
// the operation unless it is empty.
bool DocMapFinish(TDoc& Doc, std::unique_ptr<TOperation> Op) {
    // Nothing was changed, so the updates collected on the way are thrown away; left in place they
    // would be merged into the next edit.
    if (Op->IsEmpty()) {
        Doc.PendingUpdate->Clear();
        Doc.StepUpdate->Clear();
        return false;
    }
    // The caret and selection are copied into the step update before the merge, so UpdateAfterEdit
    // works with the values the document has now. A caller that wants the caret elsewhere has to
    // set it before calling DocMapFinish.
    Doc.StepUpdate->Caret = Doc.Caret;
    if (Doc.Selection) Doc.StepUpdate->Selection->Assign(*Doc.Selection);
    Doc.MergePendingUpdate();
    Op->Finish();
    Doc.UpdateAfterEdit();
    // Op is given away here, so it must not be used afterwards. Without a window the change still
    // stands and the result is still true, but no operation is recorded.
    if (!Doc.Flag(dfNoWindow)) Doc.RecordOperation(std::move(Op));
    return true;
}

// Sets the outline levels Level(i) of the selected headings as one operation of Kind.
template <class TLevelOf>
bool DocMapSetLevels(TDoc& Doc, const TDocMapItems& Items, TLevelOf&& LevelOf) {
    // The list of headings is fixed before the first change. It includes the hidden sub-headings
    // of collapsed ones, so they change level along with their parent.
    const std::vector<int32_t> Sel = SelectedHeadings(Items);
    TSensitiveOpScope Sensitive(Doc);
    auto Op = std::make_unique<TOperation>(&Doc, DocMapFormatParagraphKind);
    {
        TOperationScope Open(Doc, Op.get());
        for (int32_t i : Sel) {
            const TDocMapItem& I = Items.Items[size_t(i)];
            if (I.ParIndex >= Doc.ParCount()) continue;
            const int32_t Level = LevelOf(I);
            // A paragraph that already has the wanted level is left alone. This keeps the
            // operation empty when nothing differs, which is how DocMapFinish comes to return
            // false.
            if (DocMapParLevel(Doc.Par(I.ParIndex)) != Level)
                Doc.SetOutlineLevel(I.ParIndex, I.ParIndex, Level);
        }
    }
    return DocMapFinish(Doc, std::move(Op));
}

} // namespace

TDocPanels& DocPanels(TDoc& Doc) {
    // The cast relies on the Panels slot holding nothing but a TDocPanels, which is what the code
    // below installs.
    if (TDocCompanion* C = Doc.Companion(TCompanionSlot::Panels))
        return static_cast<TDocPanels&>(*C);
    auto Panels = std::make_unique<TDocPanels>(Doc);
    // The reference is taken before the move, because Panels is null once the document has the
    // object.
    TDocPanels& Result = *Panels;
    Doc.SetCompanion(TCompanionSlot::Panels, std::move(Panels));
    return Result;
}

bool RebuildDocMapItems(TDoc& Doc) {
    // A reference to the companion's own pointer, so the assignment at the end replaces the stored
    // list. After a true result, references into the former list are dead; after false the same
    // list object is still there.
    std::unique_ptr<TDocMapItems>& Old = DocPanels(Doc).MapItems;
    if (Old && DocMapUnchanged(Doc, *Old)) return false;

    auto New = std::make_unique<TDocMapItems>();
    const int32_t First = Doc.StoryFirstPar(stBody), Last = Doc.StoryLastPar(stBody);
    for (int32_t p = First; p <= Last; ++p) {
        const TPar& P = Doc.Par(p);
        const int32_t Level = DocMapParLevel(P);
        if (Level == 9) continue;
        TDocMapItem I;
        I.Text = DocMapHeadingText(Doc, p);
        I.ParIndex = p;
        I.Par = &P;
        I.RawText.assign(reinterpret_cast<const char*>(P.Text.Data), size_t(P.Text.Size));
        I.Level = Level;
        I.NewLevel = Level;
        New->Items.push_back(std::move(I));
    }
    if (Old) {
        // Reached when the cheap pass saw a difference that may not show. For example, an edit
        // after character 128 of a long heading changes its bytes but not its Text.
        const bool Same = std::equal(
            Old->Items.begin(), Old->Items.end(), New->Items.begin(), New->Items.end(),
            [](const TDocMapItem& A, const TDocMapItem& B) {
                return A.ParIndex == B.ParIndex && A.Level == B.Level && A.Text == B.Text;
            });
        if (Same) {
            // The same outline: the old list stays, with the paragraphs as they are now.
            for (size_t i = 0; i < New->Items.size(); ++i) {
                // Without this refresh the cheap pass would fail again on each later call and the
                // list would be built anew every time.
                Old->Items[i].Par = New->Items[i].Par;
                Old->Items[i].RawText = std::move(New->Items[i].RawText);
            }
            return false;
        }
        for (TDocMapItem& I : New->Items) {
            // The old item is found by paragraph address, so a heading that moved keeps its marks.
            // The bytes must match as well, because a new paragraph may have been given the
            // address of a deleted one.
            const int32_t o = IndexOfPar(*Old, I.Par);
            if (o < 0 || Old->Items[size_t(o)].RawText != I.RawText) continue;
            I.Collapsed = Old->Items[size_t(o)].Collapsed;
            I.Selected = Old->Items[size_t(o)].Selected;
        }
        New->HScroll = Old->HScroll;
        New->TopRow = Old->TopRow;
        // Keeps the index within the shorter list; with no headings left it becomes -1.
        New->Current = std::min(Old->Current, New->Count() - 1);
    }
    Old = std::move(New);
    return true;
}

// Items are in paragraph order, so the search ends at the first one past ParIndex. With levels 0,
// 1, 2 at paragraphs 0, 5, 9 and Levels 1, paragraph 10 gives item 1, since item 2 is too deep to
// be shown.
int32_t IndexOfHeadingFor(const TDocMapItems& Items, int32_t ParIndex, int32_t Levels) {
    if (Items.Items.empty()) return -1;
    int32_t Result = 0;
    for (int32_t i = 1; i < Items.Count(); ++i) {
        const TDocMapItem& I = Items.Items[size_t(i)];
        if (I.ParIndex > ParIndex) break;
        if (I.Level <= Levels) Result = i;
    }
    // The first heading counts only when it holds the paragraph and is shown.
    if (Result == 0 && Items.Items[0].Level > Levels) return 0;
    return Result;
}

int32_t IndexOfPar(const TDocMapItems& Items, const TPar* Par) {
    for (int32_t i = 0; i < Items.Count(); ++i)
        if (Items.Items[size_t(i)].Par == Par) return i;
    return -1;
}

int32_t CountSelected(const TDocMapItems& Items) {
    return int32_t(std::count_if(Items.Items.begin(), Items.Items.end(),
                                 [](const TDocMapItem& I) { return I.Selected; }));
}

void ClearDocMapMarks(TDocMapItems& Items) {
    for (TDocMapItem& I : Items.Items)
        I.Selected = false;
}

std::vector<int32_t> DocMapRows(const TDocMapItems& Items, int32_t Levels) {
    std::vector<int32_t> Rows;
    const int32_t n = Items.Count();
    for (int32_t i = 0; i < n;) {
        const TDocMapItem& I = Items.Items[size_t(i)];
        // A heading too deep to be shown is passed over before its Collapsed flag is read, so it
        // hides nothing by itself.
        if (I.Level > Levels) {
            ++i;
            continue;
        }
        Rows.push_back(i);
        ++i;
        // Skips the whole branch whatever the flags inside it say. Levels 0 (collapsed), 1, 2, 0
        // give the rows 0 and 3.
        if (I.Collapsed)
            while (i < n && Items.Items[size_t(i)].Level > I.Level)
                ++i;
    }
    return Rows;
}

bool HasExpandBox(const TDocMapItems& Items, int32_t i, int32_t Levels, bool UseNewLevels) {
    auto LevelOf = [&](int32_t k) {
        const TDocMapItem& I = Items.Items[size_t(k)];
        return UseNewLevels ? I.NewLevel : I.Level;
    };
    const int32_t L = LevelOf(i);
    for (int32_t k = i + 1; k < Items.Count(); ++k) {
        const int32_t Lk = LevelOf(k);
        if (Lk <= L) return false;
        // Being shown is judged by Level even with UseNewLevels, since DocMapRows also chooses
        // rows by Level. A deeper heading that is not shown does not end the search: with levels
        // 0, 2, 1 and Levels 1, item 0 gets its box from item 2.
        if (Items.Items[size_t(k)].Level <= Levels) return true;
    }
    return false;
}

int32_t SetCurrentHeading(TDocMapItems& Items, int32_t Keep, bool FollowsCaret) {
    int32_t k = std::min(Keep, Items.Count() - 1);
    if (k >= 0 && Items.Items[size_t(k)].Level > 0) {
        // Met is the lowest level seen so far, so each item below it is the next ancestor up. The
        // walk goes on after a collapsed one, so the outermost wins: for levels 0 (collapsed), 1
        // (collapsed), 2 and Keep 2, k becomes 1 and then 0.
        int32_t Met = Items.Items[size_t(k)].Level;
        for (int32_t a = k - 1; a >= 0 && Met > 0; --a) {
            const TDocMapItem& A = Items.Items[size_t(a)];
            if (A.Level >= Met) continue;
            Met = A.Level;
            if (A.Collapsed) k = a;
        }
    }
    Items.Current = k;
    if (k >= 0) {
        const int32_t Selected = CountSelected(Items);
        // A selection of several headings is left alone even when the caret moves, so following
        // the caret does not destroy what the user marked.
        if (Selected == 0 || (FollowsCaret && Selected == 1)) {
            ClearDocMapMarks(Items);
            Items.Items[size_t(k)].Selected = true;
        }
    }
    return k;
}

void KeepCurrentInView(TDocMapItems& Items, const std::vector<int32_t>& Rows, int32_t VisibleRows) {
    if (Items.Current == -1) return;
    const int32_t n = int32_t(Rows.size());
    // The row count may have shrunk since TopRow was set, so it is brought into range before it
    // indexes Rows. With no rows it becomes 0 and neither loop below reads Rows.
    Items.TopRow = std::clamp(Items.TopRow, 0, std::max(0, n - 1));
    while (Items.TopRow > 0 && Rows[size_t(Items.TopRow)] > Items.Current)
        --Items.TopRow;
    const int32_t Visible = std::max(1, VisibleRows);
    // Scrolls down until the last visible row reaches the current heading, but not past the final
    // full page. With ten rows for items 0 to 9, four visible and item 7 current, TopRow goes from
    // 0 to 4.
    while (Items.TopRow < std::max(0, n - Visible) &&
           Rows[size_t(std::min(n - 1, Items.TopRow + Visible - 1))] < Items.Current)
        ++Items.TopRow;
}

std::vector<int32_t> SelectedHeadings(const TDocMapItems& Items) {
    std::vector<int32_t> Result;
    const int32_t n = Items.Count();
    for (int32_t i = 0; i < n;) {
        const TDocMapItem& I = Items.Items[size_t(i)];
        ++i;
        if (!I.Selected) continue;
        Result.push_back(i - 1);
        // The index moves past the hidden branch as it is added, so a sub-heading that is itself
        // marked Selected is not listed twice.
        if (I.Collapsed)
            while (i < n && Items.Items[size_t(i)].Level > I.Level)
                Result.push_back(i++);
    }
    return Result;
}

int32_t MapReferencePar(TDoc& Doc) {
    const int32_t Par = Doc.Caret.Par;
    if (Par < 0 || Par >= Doc.ParCount()) return 0;
    switch (Doc.StoryOfPar(Par)) {
    case stFootnotes:
    case stEndnotes: {
        // When no reference paragraph is found, the note's own paragraph serves instead.
        const int32_t Ref = Doc.NoteRefParOf(Par, false);
        return Ref >= 0 ? Ref : Par;
    }
    case stHeadersFooters:
        return Doc.HeaderFooterReturnCaret.Par;
    default:
        return Par;
    }
}

int32_t LevelDragOffset(int32_t Dx) {
    const int32_t A = std::abs(Dx);
    const int32_t R = A % DocMapLevelPixels;
    // Works on the absolute distance so that both directions round alike: 32 gives 22, 33 gives
    // 44, and -33 gives -44.
    const int32_t D = A - R + (R > 10 ? DocMapLevelPixels : 0);
    return Dx < 0 ? -D : D;
}

TLevelDragRange LevelDragRange(const TDocMapItems& Items, const std::vector<int32_t>& Rows,
                               int32_t Levels) {
    TLevelDragRange Range;
    const std::vector<int32_t> Sel = SelectedHeadings(Items);
    if (Sel.empty()) return Range;
    Range.Up = 8;
    Range.Down = 8;
    int32_t ShownLevel = -1;
    Range.ShowHint = true;
    for (const int32_t i : Sel) {
        const int32_t L = Items.Items[size_t(i)].Level;
        // Hidden sub-headings limit the range as well, though they have no say in ShowHint.
        // Selected levels 2 and 4 with Levels 5 give Up 2 and Down 1, the smaller of 3 and 1.
        Range.Up = std::min(Range.Up, L);
        Range.Down = std::min(Range.Down, L <= Levels ? Levels - L : 8 - L);
        if (std::find(Rows.begin(), Rows.end(), i) == Rows.end()) continue;
        if (ShownLevel >= 0 && ShownLevel != L) Range.ShowHint = false;
        ShownLevel = L;
    }
    Range.Down = std::max(0, Range.Down);
    return Range;
}

int32_t SetLevelDragLevels(TDocMapItems& Items, int32_t Offset, const TLevelDragRange& Range) {
    // The limit is applied in whole levels, so an offset of 66 pixels with Down 2 becomes two
    // levels and 44 is returned.
    const int32_t Levels = std::clamp(Offset / DocMapLevelPixels, -Range.Up, Range.Down);
    // All items start again from Level, so successive steps of one drag do not add up.
    for (TDocMapItem& I : Items.Items)
        I.NewLevel = I.Level;
    for (const int32_t i : SelectedHeadings(Items))
        Items.Items[size_t(i)].NewLevel = Items.Items[size_t(i)].Level + Levels;
    return Levels * DocMapLevelPixels;
}

// Stops at the first heading that would leave the range, which can leave NewLevel set for part of
// the selection. NewLevel is therefore fit for ApplyHeadingLevels only after a true result.
bool CanShiftHeadingLevels(TDocMapItems& Items, int32_t Delta, int32_t Levels) {
    const std::vector<int32_t> Sel = SelectedHeadings(Items);
    if (Sel.empty()) return false;
    for (auto It = Sel.rbegin(); It != Sel.rend(); ++It) {
        TDocMapItem& I = Items.Items[size_t(*It)];
        I.NewLevel = I.Level + Delta;
        if (I.NewLevel < 0 || I.NewLevel > Levels) return false;
    }
    return true;
}

// Takes NewLevel as it stands, so SetLevelDragLevels or a successful CanShiftHeadingLevels has to
// come first.
bool ApplyHeadingLevels(TDoc& Doc, TDocMapItems& Items) {
    return DocMapSetLevels(Doc, Items, [](const TDocMapItem& I) { return I.NewLevel; });
}

// 9 lies outside the heading levels 0..8, so the next rebuild no longer lists these paragraphs.
bool ConvertHeadingsToBody(TDoc& Doc, TDocMapItems& Items) {
    return DocMapSetLevels(Doc, Items, [](const TDocMapItem&) { return 9; });
}

void GoToHeading(TDoc& Doc, const TDocMapItem& Item) {
    if (Doc.EditedHeaderFooter) Doc.ToggleHeaderFooter(nullptr, 0, nullptr);
    if (Item.ParIndex < 0 || Item.ParIndex >= Doc.ParCount()) return;
    {
        // The flag is held just while the caret is set; its scope closes before the explicit
        // scroll below, which decides where the heading appears.
        TFlagScope NoScroll(Doc, dfNoScrollToCaret);
        Doc.SetCaretAt(Item.ParIndex, 0, -1, 4);
    }
    CaretGeometry().ScrollCaretIntoView(Doc, 2);
}

namespace {

TCompoundFragment DocMapFragment(TDoc& Doc, const TDocMapItems& Items, int32_t Levels,
                                 bool WithBody) {
    TCompoundFragment F;
    const std::vector<int32_t> Sel = SelectedHeadings(Items);
    F.SetCount(int32_t(Sel.size()));
    for (size_t r = 0; r < Sel.size(); ++r) {
        const TDocMapItem& I = Items.Items[size_t(Sel[r])];
        const int32_t End = DocMapRangeEnd(Doc, I, Levels, WithBody);
        // Each range runs from the first character of the heading to the end of the last paragraph
        // in its range, so a heading without body text still yields its full paragraph.
        MakeRange(I.ParIndex, 0, End, Doc.Par(End).CharCount(), *F.Ranges(int32_t(r)));
    }
    return F;
}

} // namespace

void SelectHeadings(TDoc& Doc, const TDocMapItems& Items, int32_t Levels, bool WithBody) {
    const TCompoundFragment F = DocMapFragment(Doc, Items, Levels, WithBody);
    if (F.Count() == 0 || !Doc.Selection) return;
    Doc.Selection->Assign(F);
    Doc.UpdateCurrentFormat();
    // The caret is put at the start of the first range after the selection has been assigned.
    Doc.Caret = F.First()->From;
    Doc.SetCaret(0);
}

bool DeleteHeadings(TDoc& Doc, const TDocMapItems& Items, int32_t Levels, bool WithBody) {
    TCompoundFragment F = DocMapFragment(Doc, Items, Levels, WithBody);
    if (F.Count() == 0) return false;
    // The outcome is read from the undo list: an unchanged length counts as nothing deleted.
    const size_t Before = Doc.UndoList.size();
    Doc.PerformOperation(opDeleteText, {&F, Doc.Caret, Doc.Caret, uint16_t(efTakeLastPar)});
    return Doc.UndoList.size() != Before;
}

std::vector<std::pair<int32_t, int32_t>> HeadingBlocks(TDoc& Doc, const TDocMapItems& Items,
                                                       int32_t Levels) {
    std::vector<std::pair<int32_t, int32_t>> Blocks;
    for (int32_t i : SelectedHeadings(Items)) {
        const TDocMapItem& I = Items.Items[size_t(i)];
        // End is inclusive, hence the added one: a heading at paragraph 4 with body text in 5 and
        // 6 gives the pair (4, 3).
        const int32_t End = DocMapRangeEnd(Doc, I, Levels, true);
        Blocks.emplace_back(I.ParIndex, End - I.ParIndex + 1);
    }
    return Blocks;
}

namespace {

// The body never ends with a paragraph that ends a section: when a move left one last, a
// paragraph break goes in at its start and the paragraph with the break moves above the new
// empty one, which is then the last paragraph. Runs inside the move's operation.
void KeepSectionBreakOffTheEnd(TDoc& Doc) {
    const int32_t Last = Doc.StoryLastPar(stBody);
    if (Last < 0 || !Doc.Par(Last).GetBreakSection()) return;
    {
        TFlagScope Keep(Doc, dfKeepTypingFont);
        TDocPos At;
        MakePos(Last, 0, At);
        Doc.UpdateInsertFormat(At, true);
        TMemory Break;
        Break.AppendByte(13);
        Doc.InsertFormattedText(Break, At, 0);
    }
    // The inserted break leaves the empty paragraph at Last and pushes the section's paragraph to
    // Last + 1. Moving that one before Last swaps them. Redo carries the move out, and adding it
    // as a sub-operation makes it part of the same undo step.
    auto Move = std::make_unique<TMoveParsOperation>(&Doc, Last + 1, 1, Last);
    Move->Redo();
    Doc.AddSubOperation(std::move(Move));
}

} // namespace

bool MoveHeadings(TDoc& Doc, const TDocMapItems& Items, const std::vector<int32_t>& Rows,
                  int32_t InsertRow, int32_t Levels) {
    if (InsertRow < 0 || InsertRow > int32_t(Rows.size())) return false;
    std::vector<std::pair<int32_t, int32_t>> Blocks = HeadingBlocks(Doc, Items, Levels);
    if (Blocks.empty()) return false;
    // T is the paragraph index the next block goes in front of, counted before that block is taken
    // out.
    int32_t T = InsertRow == int32_t(Rows.size())
                    ? Doc.StoryLastPar(stBody) + 1
                    : Items.Items[size_t(Rows[size_t(InsertRow)])].ParIndex;
    int32_t Remembered = -1;
    TSensitiveOpScope Sensitive(Doc);
    auto Op = std::make_unique<TOperation>(&Doc, okDragDrop);
    {
        TOperationScope Open(Doc, Op.get());
        for (size_t k = 0; k < Blocks.size(); ++k) {
            // Named copies: a lambda below uses them (structured bindings cannot be captured).
            const int32_t b = Blocks[k].first, n = Blocks[k].second;
            // A target at the block's start, inside it or right behind it means the block stays. T
            // then moves to its end, so the next block follows it and the order is kept.
            if (T >= b && T <= b + n) {
                T = b + n;
                continue;
            }
            auto Move = std::make_unique<TMoveParsOperation>(&Doc, b, n, T);
            Move->Redo();
            Doc.AddSubOperation(std::move(Move));
            // The later blocks' starts and the remembered paragraph follow the move.
            auto Follow = [&](int32_t& s) {
                if (T < b) {
                    if (s >= T && s < b) s += n;
                } else if (s >= b + n && s < T) {
                    s -= n;
                }
            };
            for (size_t j = k + 1; j < Blocks.size(); ++j)
                Follow(Blocks[j].first);
            if (Remembered != -1)
                Follow(Remembered);
            else
                Remembered = T < b ? T : T - n;
            // After an upward move the next block belongs behind this one. After a downward move T
            // already lies just behind it.
            if (T < b) T += n;
        }
        // Stays inside the operation scope so that the correction is undone together with the
        // move.
        if (!Op->IsEmpty()) KeepSectionBreakOffTheEnd(Doc);
    }
    // The caret goes to the first moved heading; the after-edit update takes it there.
    if (!Op->IsEmpty() && Remembered >= 0 && Remembered < Doc.ParCount())
        Doc.SetCaretAt(Remembered, 0, -1, 4);
    return DocMapFinish(Doc, std::move(Op));
}

WideString DocMapOutlineText(const TDocMapItems& Items, int32_t Levels) {
    WideString W;
    for (int32_t i : DocMapRows(Items, Levels)) {
        const TDocMapItem& I = Items.Items[size_t(i)];
        // Each line starts with its break, and the first break is cut off after the loop, so the
        // text neither begins nor ends with an added one.
        W += u"\r\n";
        W.append(size_t(I.Level), u'\t');
        W += I.Text;
    }
    if (W.size() >= 2) W.erase(0, 2);
    if (W.empty()) W = u"<No heading in document>";
    return W;
}

} // namespace mv
