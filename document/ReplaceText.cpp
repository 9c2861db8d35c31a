#include "document/ReplaceText.h"
#include "document/Hooks.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <utility>

#include "document/Bookmarks.h"
#include "document/Doc.h"
#include "document/DocObjects.h"
#include "document/Fields.h"
#include "document/InsertText.h"
#include "document/Operations.h"
#include "document/PostActions.h"
#include "document/Sections.h"
#include "document/TextSteps.h"
#include "foundation/CodePages.h"
#include "foundation/Fonts.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/Styles.h"

namespace mv {

namespace {

const char* const NoteEndMarkWarning =
    "Sorry but you cannot replace the last paragraph end mark of a footnote/endnote.\r"
    "The new text will be inserted immediately after the current selection.";

// The last paragraph of the story the caret is in (the edited header/footer area while one
// is edited).
int32_t CurrentStoryLastPar(TDoc& Doc) {
    int32_t First, Last;
    if (Doc.EditedHeaderFooter && Doc.FindFieldParSpan(Doc.EditedHeaderFooter, First, Last))
        return Last;
    return Doc.StoryLastPar(Doc.StoryOfPar(Doc.Caret.Par));
}

// A range whose end lies one past the last paragraph moves to the end of the last paragraph.
void ClampToDocument(TDoc& Doc, TDocPos& P) {
    if (P.Par >= Doc.ParCount())
        MakePos(Doc.ParCount() - 1, Doc.Par(Doc.ParCount() - 1).CharCount(), P);
    if (P.Par < 0) MakePos(0, 0, P);
    P.Char = std::clamp(P.Char, 0, Doc.Par(P.Par).CharCount());
}

// An end after the final paragraph mark steps before it (duplication keeps every mark).
void StepBackEnd(TDoc& Doc, TDocPos& To) {
    ClampToDocument(Doc, To);
    const int32_t N = Doc.Par(To.Par).CharCount();
    if (To.Char >= N) To.Char = std::max(0, N - 1);
}

// The end rule: protects the final paragraph mark of the story.
void ApplyEndRule(TDoc& Doc, const TDocPos& From, TDocPos& To, uint16_t Flags) {
    ClampToDocument(Doc, To);
    const int32_t N = Doc.Par(To.Par).CharCount();
    if (To.Char < N) return;
    const int32_t StoryLast = CurrentStoryLastPar(Doc);
    if (To.Par != StoryLast) {
        MakePos(To.Par + 1, 0, To);
        return;
    }
    bool TakeLast = false;
    if ((Flags & efTakeLastPar) && From.Char == 0 && Doc.StoryOfPar(From.Par) == stBody &&
        From.Par != Doc.StoryFirstPar(stBody)) {
        TSection* S = Doc.Sections.size() > 1 ? Doc.SectionOfPar(From.Par) : nullptr;
        TakeLast = !S || S->FirstPar != From.Par;
    }
    if (TakeLast)
        MakePos(To.Par + 1, 0, To);
    else
        To.Char = std::max(0, N - 1);
}

void RawFormatAtPos(TDoc& Doc, const TDocPos& P, TCharFormat& F) {
    F = DefaultCharFormat;
    if (P.Par < 0 || P.Par >= Doc.ParCount()) return;
    TPar& Par = Doc.Par(P.Par);
    const int32_t C = std::clamp(P.Char, 0, std::max(0, Par.CharCount() - 1));
    ApplyCharFormatRecords(F, Par.Text.Bytes(), Par.CharIndexToOffset(C));
}

} // namespace

// Deletes the paragraphs that a structural field (a note text or a header/footer area)
// spans, as one step that owns what it removes.
void DeleteFieldParagraphs(TDoc& Doc, TField* Field) {
    int32_t First, Last;
    if (!Field || !Doc.FindFieldParSpan(Field, First, Last)) return;
    const uint8_t Story = Doc.StoryOfPar(First);
    const int32_t Count = Last + 1 - First;
    const int32_t End = Doc.StoryFirstPar(Story) + Doc.StoryCounts[Story];
    // Whole paragraphs go from the story's end, where no following paragraph's field marks
    // stand at the cut: the block moves there first.
    if (Last + 1 < End) {
        auto Move = std::make_unique<TMoveParsOperation>(&Doc, First, Count, End);
        Move->Redo();
        Doc.AddSubOperation(std::move(Move));
    }
    TDocPos From, To;
    MakePos(End - Count, 0, From);
    MakePos(End, 0, To);
    auto Step =
        std::make_unique<TInsDelOperation>(&Doc, true, From, To, Count, Story, NotSet, true);
    Step->Redo();
    Doc.AddSubOperation(std::move(Step));
}

// ---- Deleting ---------------------------------------------------------------------------------

namespace {

// Puts one section format into the sections of the main text, keeping what they had so that
// the same call takes it back.
class TSectFormatStep : public TSubOperation {
public:
    TSectFormatStep(TDoc* Doc, std::vector<TSection*> Targets, const TSectionFormat& Format)
        : TSubOperation(Doc), Sections(std::move(Targets)), Records(Sections.size(), Format) {}

    void Undo() override {
        if (Sections.empty()) return;
        Doc->MarkChangedFrom(Sections.front()->FirstPar);
        for (size_t i = 0; i < Sections.size(); ++i)
            std::swap(Sections[i]->Format, Records[i]);
        Doc->SetFlag(dfSectionBoundsStale);
        Doc->SetFlag(dfColumnWidthsStale);
    }

    std::vector<TSection*> Sections;
    std::vector<TSectionFormat> Records;
};

// After a deletion from the first section to the end of the main text the text left over
// lies in the section that ended the text: it gets the first section's format and page setup
// back, so that what remains keeps its look.
void ReapplyFirstSection(TDoc& Doc, const TSectionFormat& Format, const TPageSetup& Setup) {
    TDocRange Main;
    Doc.GetMainTextRange(Main);
    Doc.UpdateSectionBounds();
    auto Step = std::make_unique<TSectFormatStep>(&Doc, Doc.GetSectionsOfRange(Main), Format);
    if (!Step->Sections.empty()) {
        Step->Redo();
        Doc.StepUpdate->Caret = Doc.Caret;
        Doc.StepUpdate->Caret.Line = 0;
        Doc.StepUpdate->Selection->Assign(*Doc.Selection);
        Doc.MergePendingUpdate();
        Doc.AddSubOperation(std::move(Step));
    }
    Doc.ChangePageSettings(Setup, Main);
}

// A deletion across section breaks merges sections into the last one: the header and footer
// areas that the first section has and the last lacks pass to the last, so that its pages
// keep showing them (the first section's areas would otherwise go with it).
void HandOverHeaderFooterAreas(TDoc& Doc, const TDocPos& From, const TDocPos& To) {
    if (From.Par == To.Par || Doc.StoryOfPar(From.Par) != stBody) return;
    Doc.UpdateSectionBounds();
    TSection* First = Doc.SectionOfPar(From.Par);
    TSection* Last = Doc.SectionOfPar(std::min(To.Par, Doc.StoryLastPar(stBody)));
    if (!First || !Last || First == Last) return;
    std::array<TField*, 6> FirstAreas = First->HeaderFooterAreas;
    std::array<TField*, 6> LastAreas = Last->HeaderFooterAreas;
    bool Moved = false;
    for (size_t k = 0; k < FirstAreas.size(); ++k)
        if (FirstAreas[k] && !LastAreas[k]) {
            LastAreas[k] = std::exchange(FirstAreas[k], nullptr);
            Moved = true;
        }
    if (!Moved) return;
    Doc.ChangeSectHeaders(First, FirstAreas);
    Doc.ChangeSectHeaders(Last, LastAreas);
}

// Deletes one range (the end rule first); true when something was deleted.
bool DeleteRange(TDoc& Doc, TDocPos From, TDocPos To, uint16_t Flags) {
    ClampToDocument(Doc, From);
    ApplyEndRule(Doc, From, To, Flags);
    if (!(Flags & efKeepParFormat) && From.Par != To.Par && To.Par < Doc.ParCount() &&
        To.Par <= CurrentStoryLastPar(Doc) &&
        (From.Char != 0 || ((Flags & efListCarryOver) && Doc.Par(From.Par).ParFormat.HasList()))) {
        // The surviving mark (To's paragraph) takes From's paragraph format, and a list
        // item's mark the character format at the end of From's paragraph.
        TDocRange R;
        MakeRange(To.Par, 0, To.Par, 0, R);
        const TParFormat Own = Doc.Par(From.Par).ParFormat;
        Doc.FormatParagraphs(nullptr, &R, Own);
        if (Own.HasList()) {
            TCharFormat F;
            TDocPos End;
            MakePos(From.Par, Doc.Par(From.Par).CharCount() - 1, End);
            RawFormatAtPos(Doc, End, F);
            const int32_t M = Doc.Par(To.Par).CharCount() - 1;
            MakeRange(To.Par, M, To.Par, M + 1, R);
            Doc.FormatFont(nullptr, &R, 0, F);
        }
    }
    if (ComparePos(From, To) >= 0) {
        RawFormatAtPos(Doc, From, Doc.DeletedStartFormat);
        Doc.RangeEndFormat = Doc.DeletedStartFormat;
        return false;
    }
    if (!(Flags & efNoSectionMerge)) HandOverHeaderFooterAreas(Doc, From, To);
    TDocRange Range;
    MakeRange(From.Par, From.Char, To.Par, To.Char, Range);
    const std::vector<TField*> Watched = Doc.CollectTargetLinks(Range);
    const bool Lift = !Doc.Flag(dfReplaceOrMoveRunning);
    if (Lift) Doc.LiftFieldMarks(From, To, false);

    const uint8_t Story = Doc.StoryOfPar(From.Par);
    const bool MainText = Story == stBody;
    const int32_t StoryFirst = Doc.StoryFirstPar(Story);
    // Whether the first section's settings are applied again afterwards (taken before the
    // deletion removes the section).
    std::optional<std::pair<TSectionFormat, TPageSetup>> FirstSection;
    if (!(Flags & efNoSectionMerge) && MainText && Doc.Sections.size() > 1) {
        const int32_t Last = Doc.StoryLastPar(stBody);
        const bool ReachesEnd =
            To.Par > Last || (To.Par == Last && To.Char >= Doc.Par(Last).CharCount() - 1);
        Doc.UpdateSectionBounds();
        const TSection& First = *Doc.Sections.front();
        if (ReachesEnd && First.LastPar >= From.Par)
            FirstSection.emplace(First.Format, First.PageSetup);
    }
    auto Step =
        std::make_unique<TInsDelOperation>(&Doc, true, From, To, To.Par - From.Par, Story,
                                           Doc.NextKeptFieldMarks, (Flags & efNotOwned) == 0);
    TInsDelOperation* Raw = Step.get();
    Step->KeptMarksKnown = Doc.NextRemovalKeeps.Known;
    Step->KeptMarks = Doc.NextRemovalKeeps.Handles;
    Step->Redo();
    // The caret goes to the start, or to the story's end when the story no longer reaches it.
    bool MovedToStoryEnd = false;
    const int32_t StoryLast = Doc.StoryFirstPar(Story) + Doc.StoryCounts[Story] - 1;
    if (From.Par > StoryLast && StoryLast >= StoryFirst) {
        MakePos(StoryLast, std::max(0, Doc.Par(StoryLast).CharCount() - 1), Doc.Caret);
        MovedToStoryEnd = true;
    } else {
        MakePos(From.Par, From.Char, Doc.Caret);
    }
    // Without an operation to record it the step would go at once; it is kept to the end,
    // since the notes and areas it took out are read below.
    std::unique_ptr<TSubOperation> Unrecorded;
    if (Doc.CurrentOperation)
        Doc.AddSubOperation(std::move(Step));
    else
        Unrecorded = std::move(Step);
    if (Lift) Doc.RestoreFieldMarks(From, From);

    if (FirstSection) ReapplyFirstSection(Doc, FirstSection->first, FirstSection->second);

    Doc.StepUpdate->Caret = Doc.Caret;
    Doc.MergePendingUpdate();
    if ((Flags & efAdjustSpaces) && !MovedToStoryEnd &&
        !(From.Char == 0 &&
          (To.Char == 0 ||
           To.Char >= Doc.Par(std::min(To.Par, Doc.ParCount() - 1)).CharCount() - 1))) {
        TDocPos At = Doc.Caret;
        TSpaceCounts Counts;
        Doc.AdjustSpacesAround(At, Counts);
        MakePos(At.Par, At.Char - Counts.RemovedBefore + Counts.Inserted, Doc.Caret);
    }

    // The texts of deleted notes and the header/footer areas of deleted sections go too. The
    // step still holds them while it holds the removed text (it is in the operation).
    if (!(Flags & efLeaveNotes) && MainText && !Raw->Present) {
        std::vector<TField*> NoteTexts, Areas;
        for (const auto& F : Raw->Objects.Fields)
            if (F->Kind == fkNoteRef && F->NoteText) NoteTexts.push_back(F->NoteText);
        for (const auto& S : Raw->Objects.Sections)
            for (TField* A : S->HeaderFooterAreas)
                if (A) Areas.push_back(A);
        const TDocPos Saved = Doc.Caret;
        // The edge formats stay those of this range, not of the note texts.
        const TCharFormat StartFormat = Doc.DeletedStartFormat, EndFormat = Doc.RangeEndFormat;
        {
            TFlagScope NotReplacing(Doc);
            NotReplacing.Off(dfReplaceOrMoveRunning);
            for (TField* F : NoteTexts)
                DeleteFieldParagraphs(Doc, F);
            for (TField* F : Areas)
                DeleteFieldParagraphs(Doc, F);
        }
        Doc.Caret = Saved;
        Doc.DeletedStartFormat = StartFormat;
        Doc.RangeEndFormat = EndFormat;
        if (!NoteTexts.empty() || !Areas.empty()) {
            Doc.StepUpdate->Caret = Doc.Caret;
            Doc.MergePendingUpdate();
        }
    }
    if (!Watched.empty()) Doc.UpdateTargetLinks(Watched);
    return true;
}

} // namespace

bool TDoc::DeleteText(TCompoundFragment* Fragment, const TDocPos& Start, const TDocPos& End,
                      uint16_t Flags) {
    bool Any = false;
    const TCompoundFragment OldSelection(*Selection);
    auto FlagsFor = [&](const TDocRange& R) -> uint16_t {
        if (!(Flags & efSmartDelete)) return Flags;
        return IsRangeAtWordBounds(R) ? uint16_t(Flags | efAdjustSpaces)
                                      : uint16_t(Flags & ~efAdjustSpaces);
    };
    if (Fragment) {
        const TCompoundFragment Ranges(*Fragment);
        for (int32_t i = Ranges.Count() - 1; i >= 0; --i) {
            TDocRange R = *Ranges.Ranges(i);
            if (i < Ranges.Count() - 1 && Any) {
                if (ComparePos(R.From, Caret) > 0) R.From = Caret;
                if (ComparePos(R.To, Caret) > 0) R.To = Caret;
            }
            if (IsRangeEmpty(R)) continue;
            Any |= DeleteRange(*this, R.From, R.To, FlagsFor(R));
        }
    } else {
        TDocRange R;
        R.From = Start;
        R.To = End;
        Any = DeleteRange(*this, Start, End, FlagsFor(R));
    }
    if ((Any || Flag(dfStoryEmptied)) && !Flag(dfNoDeleteCleanUp)) {
        Selection->Clear();
        StepUpdate->Selection->Clear();
        if (Flag(dfStoryEmptied)) {
            const int32_t Style = Par(Caret.Par).ParFormat.Style;
            TDocRange R;
            MakeRange(Caret.Par, 0, Caret.Par, 0, R);
            if (Style != 0)
                ApplyStyle(nullptr, &R, 0, true, nullptr, nullptr);
            else
                ResetToStyleFormat(nullptr, &R, 0);
            if (!Any && (!CurrentOperation || CurrentOperation->IsEmpty()))
                Selection->Assign(OldSelection);
        }
        MergePendingUpdate();
    }
    return Any;
}

// ---- Replacing ----------------------------------------------------------------------------------

namespace {

// Common part of both replacements; Insert puts the new text at the given position.
template <class FInsert>
void ReplaceRange(TDoc& Doc, TDocPos Start, TDocPos End, uint16_t Flags, bool Typed,
                  bool TextHasBreak, FInsert&& Insert) {
    ClampToDocument(Doc, Start);
    // The end rule as deletion applies it: an end after a paragraph mark in the middle of the
    // story takes that mark (the start of the next paragraph); only an end after the story's
    // final mark steps back before it.
    ApplyEndRule(Doc, Start, End, uint16_t(Flags & efTakeLastPar));
    if (ComparePos(End, Start) < 0) End = Start;

    // Find and replace: the paragraphs get their formats back afterwards.
    std::vector<TParFormat> SavedPar;
    std::vector<TCharFormat> SavedMark;
    if (Typed && Doc.Flag(dfRestoreParFormats) && Start.Par != End.Par && TextHasBreak) {
        for (int32_t p = Start.Par; p <= End.Par && p < Doc.ParCount(); ++p) {
            SavedPar.push_back(Doc.Par(p).ParFormat);
            TCharFormat F;
            TDocPos M;
            MakePos(p, Doc.Par(p).CharCount() - 1, M);
            RawFormatAtPos(Doc, M, F);
            SavedMark.push_back(F);
        }
        if (SavedPar.size() < 2) {
            SavedPar.push_back(SavedPar.back());
            SavedMark.push_back(SavedMark.back());
        }
    }
    int32_t Highlight = Doc.TypingFormat.Highlight;
    if (Typed) {
        if (!Doc.Flag(dfKeepHyperlink) && !Doc.Fields.empty() &&
            HyperlinkStartsIn(Doc, Start.Par, Start.Par)) {
            Doc.UpdateFieldPositions();
            for (const auto& F : Doc.Fields)
                if (F->Kind == fkField && F->FieldType == ftHyperlink &&
                    ComparePos(F->Range.From, Start) == 0 && ComparePos(F->Range.To, End) == 0) {
                    Doc.DeactivateHyperlink(F.get());
                    break;
                }
        }
        Doc.UpdateInsertFormat(Start, true);
        Highlight = Doc.TypingFormat.Highlight;
    }
    Doc.SetFlag(dfReplaceOrMoveRunning);
    const bool OwnMarks = !Doc.Flag(dfConversionRunning);
    if (OwnMarks) Doc.LiftFieldMarks(Start, End, false);
    Doc.DeleteText(nullptr, Start, End, uint16_t(Flags & ~efAdjustSpaces));
    Doc.FormatAfter = Doc.RangeEndFormat;
    if (Start.Char == 0) Doc.FormatBefore = Doc.RangeEndFormat;
    if (Typed && !Doc.Flag(dfParagraphEndFormat)) {
        Doc.TypingFormat = Doc.DeletedStartFormat;
        Doc.TypingFormat.Highlight = Highlight;
        int32_t Lang = Doc.TypingFormat.Language, Font = Doc.TypingFormat.Font;
        Doc.GetTypingLanguageFont(Doc.TypingFormat.Font, Lang, Font);
        Doc.TypingFormat.Language = Lang;
        Doc.TypingFormat.Font = Font;
    }
    {
        TFlagScope NoLift(Doc, dfNoFieldLift);
        TDocPos At = Start;
        Insert(At);
    }
    Doc.ClearFlag(dfReplaceOrMoveRunning);
    if (OwnMarks) Doc.RestoreFieldMarks(Start, Doc.Caret);

    if (!SavedPar.empty()) {
        const size_t LastPair = SavedPar.size() - 1;
        for (int32_t p = Start.Par; p <= Doc.Caret.Par && p < Doc.ParCount(); ++p) {
            const size_t k =
                p == Doc.Caret.Par ? LastPair : std::min(size_t(p - Start.Par), LastPair - 1);
            TDocRange R;
            MakeRange(p, 0, p, 0, R);
            Doc.FormatParagraphs(nullptr, &R, SavedPar[k]);
            const int32_t M = Doc.Par(p).CharCount() - 1;
            MakeRange(p, M, p, M + 1, R);
            Doc.FormatFont(nullptr, &R, 0, SavedMark[k]);
        }
    }
    Doc.StepUpdate->Selection->Clear();
    Doc.StepUpdate->Caret = Doc.Caret;
    Doc.MergePendingUpdate();
}

} // namespace

void TDoc::ReplaceRangeWithText(TDocPos Start, TDocPos End, const TMemory& Text, int32_t ParMarks,
                                uint16_t Flags, THeldObjects* Objects) {
    ReplaceRange(*this, Start, End, Flags, false, false, [&](TDocPos& At) {
        InsertText(Text, At, ParMarks, StoryOfPar(At.Par), Flags, Objects);
    });
}

void TDoc::ReplaceRangeText(TDocPos Start, TDocPos End, const TMemory& Text, uint16_t Flags) {
    bool HasBreak = false;
    for (int32_t i = 0; i < Text.Size && !HasBreak; ++i)
        HasBreak = Text.Data[i] == 13;
    ReplaceRange(*this, Start, End, Flags, true, HasBreak,
                 [&](TDocPos& At) { InsertFormattedText(Text, At, Flags); });
}

// ---- Typing -------------------------------------------------------------------------------------

namespace {

// The selection handling shared by both typing routines: true when the text replaced a
// single selected range (Replace ran), false when it is to be inserted at the caret.
template <class FReplace> bool TypeOverSelection(TDoc& Doc, FReplace&& Replace) {
    const TCompoundFragment& S = *Doc.Selection;
    const bool Single = S.Count() == 1 && !IsRangeEmpty(*S.First());
    if (Single && Options.Edit.ReplaceSel) {
        const TDocRange R = *S.First();
        if (Doc.RangeHasNoteEndMark(R)) {
            ShowWarningMsg(NoteEndMarkWarning);
            MakePos(R.To.Par, R.To.Char, Doc.Caret);
            Doc.Selection->Clear();
            Doc.StepUpdate->Selection->Clear();
            return false;
        }
        Replace(R);
        Doc.Selection->Clear();
        return true;
    }
    if (S.Count() > 1 || !IsRangeEmpty(*S.First())) {
        const TDocRange R = *S.First();
        MakePos(R.To.Par, R.To.Char, Doc.Caret);
        Doc.Selection->Clear();
        Doc.StepUpdate->Selection->Clear();
    }
    return false;
}

bool CaretBeforeLastChar(TDoc& Doc) {
    return Doc.Caret.Par < Doc.ParCount() &&
           Doc.Caret.Char < Doc.Par(Doc.Caret.Par).CharCount() - 1;
}

void DeleteNextChar(TDoc& Doc, uint16_t Flags) {
    TDocPos To = Doc.Caret;
    ++To.Char;
    const TDocPos At = Doc.Caret;
    Doc.DeleteText(nullptr, At, To, Flags);
}

} // namespace

void TDoc::TypeText(const TMemory& Text, int32_t ParMarks, uint16_t Flags, THeldObjects* Objects) {
    const bool Replaced = TypeOverSelection(*this, [&](const TDocRange& R) {
        ReplaceRangeWithText(R.From, R.To, Text, ParMarks, Flags, Objects);
    });
    if (!Replaced) {
        TDocPos At = Caret;
        InsertText(Text, At, ParMarks, StoryOfPar(At.Par), Flags, Objects);
    }
    if (DesktopQueries().OvertypeMode() && !Flag(dfPasteRunning) && Flag(dfTypedByCode) &&
        CaretBeforeLastChar(*this))
        DeleteNextChar(*this, Flags);
}

void TDoc::TypeFormattedText(const TMemory& Text, uint16_t Flags) {
    const bool Replaced = TypeOverSelection(
        *this, [&](const TDocRange& R) { ReplaceRangeText(R.From, R.To, Text, Flags); });
    if (!Replaced) {
        UpdateInsertFormat(Caret, false);
        TDocPos At = Caret;
        InsertFormattedText(Text, At, Flags);
    }
    const bool OneChar = Text.Size == 1 && (Text.Data[0] >= 32 || Text.Data[0] == 9);
    if (OneChar && DesktopQueries().OvertypeMode() && !Flag(dfPasteRunning) &&
        CaretBeforeLastChar(*this))
        DeleteNextChar(*this, Flags);

    // Enter at a paragraph's end.
    if (Text.Size == 1 && Text.Data[0] == 13 && Caret.Par < ParCount() &&
        Caret.Char == Par(Caret.Par).CharCount() - 1) {
        const int32_t Style = Par(Caret.Par).ParFormat.Style;
        if (Styles && Styles->IsValidIndex(Style)) {
            const int32_t Next = (*Styles)[Style].NextStyle;
            if (Next >= 0 && Next != Style && Styles->IsValidIndex(Next)) {
                TDocRange R;
                MakeRange(Caret.Par, 0, Caret.Par, 0, R);
                ApplyStyle(nullptr, &R, Next, true, nullptr, nullptr);
                ClearFlag(dfTypingFormatHeld);
            }
        }
        if (Caret.Par > 0 && Par(Caret.Par - 1).CharCount() == 1 &&
            Par(Caret.Par - 1).ParFormat.HasList()) {
            Selection->SetRange(Caret.Par - 1, 0, Caret.Par, Par(Caret.Par).CharCount());
            RemoveListFromSelection();
            Selection->Clear();
            StepUpdate->Selection->Clear();
            StepUpdate->Caret = Caret;
            MergePendingUpdate();
            SetFlag(dfTypingFormatHeld);
        }
    }
}

// ---- Moving and duplicating ---------------------------------------------------------------------

namespace {
void MergeListsOfRange(TDoc& Doc, const TDocRange& Range);
} // namespace

bool TDoc::MoveText(TCompoundFragment* Fragment, TDocPos From, TDocPos To, TDocPos Target,
                    uint16_t Flags) {
    if (Fragment && Fragment->Count() > 1) return CopyRanges(*Fragment, Target, Flags, true);
    if (Fragment) {
        From = Fragment->First()->From;
        To = Fragment->First()->To;
    }
    ClampToDocument(*this, From);
    ClampToDocument(*this, Target);
    ApplyEndRule(*this, From, To, uint16_t(Flags & efTakeLastPar));
    if (ComparePos(From, To) >= 0) return true;
    if (To.Par < ParCount() && To.Char >= Par(To.Par).CharCount()) MakePos(To.Par + 1, 0, To);
    // Text moved to where it starts or ends stays where it is; lifting the field starts at
    // its own start would tear the fields it carries apart.
    if (ComparePos(To, Target) == 0 || ComparePos(From, Target) == 0) return true;
    // A target inside the moved text has nowhere to go.
    if (ComparePos(Target, From) > 0 && ComparePos(Target, To) < 0) return true;

    auto Step = std::make_unique<TMoveTextOperation>(this, From, To, Target);
    // The fields inside the range move with the text; the marks of the others, and the
    // field starts at the target, are lifted out and put back afterwards.
    {
        TFlagScope Moving(*this, {dfMoveFields1, dfMoveFields2});
        LiftFieldMarks(From, To, false);
    }
    std::vector<TPendingFieldMark> FromRange;
    std::swap(FromRange, PendingFieldMarks);
    LiftFieldMarks(Target, Target, true);
    Step->Redo();
    const TDocPos NewFrom = Step->From, NewTo = Step->To, Left = Step->Dest;
    AddSubOperation(std::move(Step));
    RestoreFieldMarks(NewTo, NewTo);
    std::swap(FromRange, PendingFieldMarks);
    RestoreFieldMarks(Left, Left);
    StepUpdate->Selection->Clear();
    TDocPos SelFrom = NewFrom, SelTo = NewTo;
    if (Flags & efAdjustSpaces) {
        // The edit points from the last in the document to the first.
        std::vector<TDocPos> Points = {NewTo, NewFrom, Left};
        std::sort(Points.begin(), Points.end(),
                  [](const TDocPos& A, const TDocPos& B) { return ComparePos(A, B) > 0; });
        // A point that no longer lies before the last one adjusted, less the spaces removed in
        // front of that one, stood among those spaces: the text there has moved up, and
        // adjusting at the old index would split the word that now stands there.
        bool Adjusted = false;
        TDocPos Limit{};
        for (TDocPos P : Points) {
            if (Adjusted && ComparePos(P, Limit) >= 0) continue;
            TSpaceCounts C;
            AdjustSpacesAround(P, C);
            const int32_t Shift = C.Inserted - C.RemovedBefore;
            for (TDocPos* Q : {&SelFrom, &SelTo})
                if (Q->Par == P.Par && Q->Char >= P.Char) Q->Char += Shift;
            MakePos(P.Par, P.Char - C.RemovedBefore, Limit);
            Adjusted = true;
        }
        MakePos(SelTo.Par, SelTo.Char, Caret);
    } else {
        MakePos(SelFrom.Par, SelFrom.Char, Caret);
    }
    if (Flags & efSelectResult)
        StepUpdate->Selection->SetRange(SelFrom.Par, SelFrom.Char, SelTo.Par, SelTo.Char);
    StepUpdate->Caret = Caret;
    MergePendingUpdate();
    // The moved paragraphs' lists join matching lists where they landed.
    if (Flags & efSelectResult) {
        TDocRange Moved;
        MakeRange(SelFrom.Par, SelFrom.Char, SelTo.Par, SelTo.Char, Moved);
        MergeListsOfRange(*this, Moved);
    }
    return true;
}

namespace {

// A paragraph mark with the paragraph's format (written only when it differs from the last).
void AppendParEnd(TMemory& Stream, const TPar& P, int32_t& Marks, TParFormat& LastFormat) {
    Stream.AppendByte(StreamParEnd);
    if (Marks == 0 || std::memcmp(&LastFormat, &P.ParFormat, sizeof(TParFormat)) != 0)
        AppendStreamParFormat(Stream, P.ParFormat);
    LastFormat = P.ParFormat;
    ++Marks;
}

// The byte span of paragraph p that From..To covers: From and To are the offsets of its
// first character and past its last (with the records in front of its end); Lead is where
// the records in front of its first character begin (field marks at the range's start).
struct TParSpan {
    int32_t FirstChar, EndChar, Lead, From, To;
};
TParSpan ParSpanOf(TPar& P, int32_t p, const TDocPos& From, const TDocPos& To) {
    const int32_t A = p == From.Par ? From.Char : 0;
    const int32_t B = p == To.Par ? std::min(To.Char, P.CharCount()) : P.CharCount();
    const int32_t O = A > 0 ? P.CharIndexToOffset(A) : 0;
    const int32_t E = B >= P.CharCount() ? P.Text.Size : P.CharIndexToOffset(B);
    int32_t Lead = 0;
    if (A > 0) {
        const int32_t Before = P.CharIndexToOffset(A - 1);
        Lead = std::min(O, Before + std::max<int32_t>(1, TextItemAt(P.Text, Before).Len));
    }
    return {A, B, Lead, O, E};
}

// The ordinary fields and bookmarks that lie wholly inside From..To (their start mark met
// before their end mark in the text of the range, and not both in front of its first
// character), each paired with a new field of the same kind, type and code that the copy of
// the text carries: text that is moved takes its hyperlinks, references and bookmarks along,
// as the deletion of the range removes them there.
void CopyFieldsInside(TDoc& Doc, const TDocPos& From, const TDocPos& To,
                      std::vector<std::pair<TField*, TField*>>& Copies, THeldObjects& Objects) {
    std::vector<TField*> Open;
    for (int32_t p = From.Par; p <= To.Par && p < Doc.ParCount(); ++p) {
        TPar& P = Doc.Par(p);
        P.Normalize();
        const TParSpan S = ParSpanOf(P, p, From, To);
        for (int32_t Pos = S.Lead; Pos < S.To;) {
            const bool Leading = Pos < S.From;
            TControlRecord R;
            if (P.Text.Data[Pos] != 0 || !DecodeControlRecord(P.Text.Bytes(), Pos, R)) {
                ++Pos;
                continue;
            }
            Pos += ControlRecordSize;
            TField* F = R.Code == rcFieldStart || R.Code == rcFieldEnd
                            ? FieldOfHandle(TObjectHandle(uint32_t(R.Value)))
                            : nullptr;
            if (!F || (F->Kind != fkField && F->Kind != fkBookmark)) continue;
            if (R.Code == rcFieldStart) {
                Open.push_back(F);
                continue;
            }
            // An empty field at the range's start, and a field that starts at its end, stay
            // where they are (the deletion keeps them).
            if (Leading || std::find(Open.begin(), Open.end(), F) == Open.end() ||
                ComparePos(Doc.GetFieldRange(F).From, To) == 0)
                continue;
            auto Copy = std::make_unique<TField>();
            Copy->Kind = F->Kind;
            Copy->FieldType = F->FieldType;
            Copy->Code = F->Code;
            Copy->SavedResult = F->SavedResult;
            Copy->ReaderValue = F->ReaderValue;
            Copy->ReaderValue2 = F->ReaderValue2;
            Copies.emplace_back(F, Copy.get());
            Objects.Fields.push_back(std::move(Copy));
        }
    }
}

// The text of From..To as paragraph-stream text, appended to Stream: the marks of the fields
// in Copies are written as their copies' marks, every other field mark is left out (the
// shown text stays); section breaks become new sections held in Objects. Objects and notes
// need their own copies, which the object and note code makes: false for such a range.
// StoryText: the text goes into a note or a header or footer, where no section or column
// break may stand: a section break becomes a plain paragraph end, a column break goes.
bool AppendRangeStream(TDoc& Doc, const TDocPos& From, const TDocPos& To, TMemory& Stream,
                       THeldObjects& Objects, int32_t& Marks, TParFormat& LastFormat,
                       const std::vector<std::pair<TField*, TField*>>& Copies = {},
                       bool StoryText = false) {
    for (int32_t p = From.Par; p <= To.Par && p < Doc.ParCount(); ++p) {
        TPar& P = Doc.Par(p);
        P.Normalize();
        const TParSpan S = ParSpanOf(P, p, From, To);
        for (int32_t i = S.FirstChar; i < S.EndChar; ++i)
            if (P.Chars.Data[i] == PictureCharByte || P.Chars.Data[i] == OLEObjectCharByte ||
                P.Chars.Data[i] == scNoteRefMark)
                return false;
        TCharFormat F;
        RawFormatAtPos(Doc, TDocPos{p, S.FirstChar, 0, 0}, F);
        for (int n = 0; n < CharFormatFieldCount; ++n)
            AppendControlRecord(Stream, n, F[n]);
        // In front of the first character only the marks of carried fields are taken.
        for (int32_t Pos = Copies.empty() ? S.From : S.Lead; Pos < S.To;) {
            const bool Leading = Pos < S.From;
            if (P.Text.Data[Pos] != 0) {
                if (Leading) {
                    ++Pos;
                    continue;
                }
                const int32_t n =
                    std::min(PlainRunLength(P.Text.Data + Pos, S.To - Pos), S.To - Pos);
                Stream.Append(P.Text.Data + Pos, n);
                Pos += n;
                continue;
            }
            TControlRecord R;
            if (!DecodeControlRecord(P.Text.Bytes(), Pos, R)) {
                ++Pos;
                continue;
            }
            if (Leading && R.Code != rcFieldStart && R.Code != rcFieldEnd) {
                Pos += ControlRecordSize;
                continue;
            }
            if (StoryText && R.Code == rcSectionBreak) {
                AppendControlRecord(Stream, rcSpecialChar, scParMark);
            } else if (StoryText && R.Code == rcSpecialChar && R.Value == scColumnBreak) {
                // dropped
            } else if (R.Code == rcSectionBreak) {
                auto Sec = std::make_unique<TSection>(&Doc);
                if (TSection* Old = R.Object<TSection>()) Sec->AssignFormat(*Old);
                AppendControlRecord(Stream, rcSectionBreak, int32_t(Sec->Handle()));
                Objects.Sections.push_back(std::move(Sec));
            } else if (R.Code == rcFieldStart || R.Code == rcFieldEnd) {
                const TField* Field = FieldOfHandle(TObjectHandle(uint32_t(R.Value)));
                for (const auto& [Original, Copy] : Copies)
                    if (Original == Field)
                        AppendControlRecord(Stream, R.Code, int32_t(Copy->Handle()));
            } else {
                Stream.Append(P.Text.Data + Pos, ControlRecordSize);
            }
            Pos += ControlRecordSize;
        }
        if (S.EndChar >= P.CharCount() && p < To.Par) AppendParEnd(Stream, P, Marks, LastFormat);
    }
    return true;
}

// Text copied to Target goes into a note or a header or footer (the notes stories, or an area
// being edited), which hold neither section nor column breaks.
bool IntoStoryText(TDoc& Doc, const TDocPos& Target) {
    return Doc.EditedHeaderFooter || Doc.StoryOfPar(Target.Par) != stBody;
}

// The lists of the paragraphs of Range, each once, merged with matching lists next to them:
// a list item moved or copied beside a list of the same kind joins it.
void MergeListsOfRange(TDoc& Doc, const TDocRange& Range) {
    Doc.InsertedLists.clear();
    for (int32_t p = std::max(0, Range.From.Par); p <= Range.To.Par && p < Doc.ParCount(); ++p) {
        TAutoList* L = Doc.Par(p).ParFormat.GetList();
        if (L && std::find(Doc.InsertedLists.begin(), Doc.InsertedLists.end(), L) ==
                     Doc.InsertedLists.end())
            Doc.InsertedLists.push_back(L);
    }
    if (!Doc.InsertedLists.empty()) Doc.MergeInsertedLists(&Range);
}

// The ranges of a move leave, from the last to the first, each limited to the caret that the
// deletion after it left; with smart deletion a range on word boundaries closes up the spaces
// at its start. Target follows the text that the deletions take away before it.
void DeleteMovedRanges(TDoc& Doc, const std::vector<TDocRange>& Ranges, uint16_t Flags,
                       TDocPos& Target) {
    bool First = true;
    for (auto It = Ranges.rbegin(); It != Ranges.rend(); ++It) {
        TDocRange R = *It;
        if (!First) {
            if (ComparePos(R.To, Doc.Caret) > 0) R.To = Doc.Caret;
            if (ComparePos(R.From, Doc.Caret) > 0) R.From = Doc.Caret;
        }
        First = false;
        if (ComparePos(R.From, R.To) >= 0) continue;
        const bool Smart = (Flags & efSmartDelete) && Doc.IsRangeAtWordBounds(R);
        const int32_t Pars = Doc.ParCount();
        const bool Inside = ComparePos(Target, R.From) > 0 && ComparePos(Target, R.To) < 0;
        const bool After = ComparePos(Target, R.To) >= 0;
        if (!Doc.DeleteText(nullptr, R.From, R.To, efTakeLastPar)) continue;
        TSpaceCounts Spaces;
        if (Smart) {
            TDocPos At = Doc.Caret;
            Doc.AdjustSpacesAround(At, Spaces);
        }
        if (Inside) {
            Target = Doc.Caret;
        } else if (After) {
            if (Target.Par == R.To.Par) {
                const int32_t Char = Target.Char - (R.To.Char - R.From.Char) -
                                     Spaces.RemovedBefore + Spaces.Inserted -
                                     std::min(Spaces.RemovedAfter, Target.Char - R.To.Char);
                MakePos(R.From.Par, std::max(0, Char), Target);
            } else {
                Target.Par -= Pars - Doc.ParCount();
            }
        }
    }
}

} // namespace

bool TDoc::DuplicateText(TCompoundFragment* Fragment, TDocPos From, TDocPos To, TDocPos Target,
                         uint16_t Flags) {
    if (Fragment && Fragment->Count() > 1) return CopyRanges(*Fragment, Target, Flags, false);
    if (Fragment) {
        From = Fragment->First()->From;
        To = Fragment->First()->To;
    }
    ClampToDocument(*this, From);
    StepBackEnd(*this, To);
    ClampToDocument(*this, Target);
    if (ComparePos(From, To) >= 0) return true;
    TMemory Stream;
    THeldObjects Objects;
    int32_t Marks = 0;
    TParFormat LastFormat{};
    if (!AppendRangeStream(*this, From, To, Stream, Objects, Marks, LastFormat, {},
                           IntoStoryText(*this, Target)))
        return false;
    InsertStreamAt(Stream, Target, Marks, Flags, Objects);
    return true;
}

void TDoc::InsertStreamAt(TMemory& Stream, TDocPos Target, int32_t Marks, uint16_t Flags,
                          THeldObjects& Objects) {
    TCharFormat After;
    RawFormatAtPos(*this, Target, After);
    for (int n = 0; n < CharFormatFieldCount; ++n)
        AppendControlRecord(Stream, n, After[n]);
    UpdateInsertFormat(Target, true);
    InsertText(Stream, Target, Marks, StoryOfPar(Target.Par), uint16_t(Flags | efOwnFormats),
               &Objects);
}

// Several ranges travel as one text: each range becomes a paragraph of its own, in document
// order, after a paragraph break when the target lies inside a paragraph. Moving deletes the
// ranges first, from the last to the first, and carries the target along with the text the
// deletions remove (and the spaces they adjust) before it; the fields wholly inside the moved
// ranges go with the text, while a copy shows only their text.
bool TDoc::CopyRanges(TCompoundFragment& Fragment, TDocPos Target, uint16_t Flags, bool Move) {
    ClampToDocument(*this, Target);
    const uint8_t TargetStory = StoryOfPar(Target.Par);
    std::vector<TDocRange> Ranges;
    for (int32_t i = 0; i < Fragment.Count(); ++i) {
        TDocRange R = *Fragment.Ranges(i);
        ClampToDocument(*this, R.From);
        StepBackEnd(*this, R.To);
        if (ComparePos(R.From, R.To) < 0) Ranges.push_back(R);
    }
    if (Ranges.empty()) return true;
    std::sort(Ranges.begin(), Ranges.end(),
              [](const TDocRange& A, const TDocRange& B) { return ComparePos(A.From, B.From) < 0; });
    TMemory Stream;
    THeldObjects Objects;
    int32_t Marks = 0;
    TParFormat LastFormat{};
    if (Target.Char > 0) AppendParEnd(Stream, Par(Target.Par), Marks, LastFormat);
    for (const TDocRange& R : Ranges) {
        std::vector<std::pair<TField*, TField*>> Copies;
        if (Move) CopyFieldsInside(*this, R.From, R.To, Copies, Objects);
        if (!AppendRangeStream(*this, R.From, R.To, Stream, Objects, Marks, LastFormat, Copies,
                               IntoStoryText(*this, Target)))
            return false;
        AppendParEnd(Stream, Par(R.To.Par), Marks, LastFormat);
    }
    if (Move) DeleteMovedRanges(*this, Ranges, Flags, Target);
    Target.Par = std::clamp(Target.Par, 0, ParCount() - 1);
    Target.Char = std::clamp(Target.Char, 0, std::max(0, Par(Target.Par).CharCount() - 1));
    // The ranges arrive as whole paragraphs: no spaces are adjusted at their edges (adjusting
    // at a paragraph break took the break away).
    const uint16_t InsertFlags = uint16_t(Flags & ~(efSmartDelete | efAdjustSpaces));
    TCharFormat After;
    RawFormatAtPos(*this, Target, After);
    for (int n = 0; n < CharFormatFieldCount; ++n)
        AppendControlRecord(Stream, n, After[n]);
    UpdateInsertFormat(Target, true);
    const TDocPos Start = Target;
    InsertText(Stream, Target, Marks, TargetStory, uint16_t(InsertFlags | efOwnFormats), &Objects);
    TDocRange Inserted;
    MakeRange(Start.Par, Start.Char, Target.Par, Target.Char, Inserted);
    MergeListsOfRange(*this, Inserted);
    return true;
}

// ---- Languages of new text
// ------------------------------------------------------------------------

void TDoc::GetTypingLanguageFont(int32_t FontIndex, int32_t& Lang, int32_t& Font) {
    if (Flag(dfKeepTypingFont)) return;
    TDesktopQueries& Shell = DesktopQueries();
    uint32_t L = 0;
    if (Flag(dfClipboardLanguage)) L = Shell.ClipboardLocale();
    if (!L && Flag(dfDefaultLocale)) L = Shell.UserDefaultLocale();
    if (!L && Flag(dfCommandLanguage)) L = uint32_t(CommandLanguage);
    if (!L) {
        const int32_t Cur = CurCharFormat.Language;
        const uint32_t Keyboard = Shell.KeyboardLanguage();
        if (Cur == NotSet || Flag(dfUntouched) || GetLocaleAnsiCodePage(uint32_t(Cur)) != 1252 ||
            (Keyboard && GetLocaleAnsiCodePage(Keyboard) != 1252))
            L = Keyboard ? Keyboard
                         : (Cur == NotSet ? uint32_t(DefaultCharFormat.Language) : uint32_t(Cur));
        else
            L = uint32_t(Cur);
    }
    Lang = DefaultLanguage != 0 ? DefaultLanguage : int32_t(L & 0xFFFF);
    Font = FontIndex;
    if (FontManager && FontIndex >= 0) {
        if (const TRegFont* R = FontManager->RegFont(FontIndex)) {
            const int32_t V = FontManager->GetCharsetVariant(R->FontId, GetLocaleCharset(L, true));
            if (V >= 0) Font = V;
        }
    }
}

int32_t TDoc::GetCurrentLanguage() {
    if (CurCharFormat.Language != NotSet) return CurCharFormat.Language;
    // Without a selection (a cleared one is an empty range at the start) the caret's place.
    const TDocPos At = HasSelection() ? Selection->First()->From : Caret;
    return GetLanguageAt(At.Par, At.Char + 1);
}

} // namespace mv
