// Paragraph formatting: applying a paragraph format, stepping indents, spacing and list
// levels, resetting paragraphs to their style, changing tab stops and the page settings of
// sections. Every change is an undo step added to the open operation.

#include <algorithm>
#include <memory>
#include <vector>

#include "document/Doc.h"
#include "document/FormatSteps.h"
#include "document/Lists.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/PostActions.h"
#include "document/SectionSteps.h"
#include "document/Sections.h"
#include "document/Services.h"
#include "foundation/Styles.h"
#include "foundation/TabTables.h"

namespace mv {

namespace {

// Turns an unset value into 0, so that the steps below can calculate with it. Other values pass
// through, AutoSpacing among them, and the spacing steps test for that marker themselves.
int32_t ValueOr0(int32_t V) {
    return V == NotSet ? 0 : V;
}

// The range of whole paragraphs First..Last.
TDocRange ParRange(TDoc& Doc, int32_t First, int32_t Last) {
    // Last has to be an existing paragraph, because its character count gives the end of the
    // range.
    TDocRange R;
    MakeRange(First, 0, Last, Doc.Par(Last).CharCount(), R);
    return R;
}

// Text width and page height of the page setup in effect at a paragraph.
void PageLimits(TDoc& Doc, int32_t Par, int32_t& Width, int32_t& Height) {
    // Without a section that gives a page setup the default parameters fill P, so both limits get
    // a value either way.
    TPageSetup P;
    if (TSection* S = Doc.PageSetupSectionOfPar(Par))
        P = S->PageSetup;
    else
        SetDefaultPageParams(P);
    // A positive TextWidth wins; otherwise the width is what the margins leave, for example 12240
    // - 1800 - 1800 = 8640. Wide margins can make that negative, which is why StepRun uses max(0,
    // W) as its upper bound.
    Width = P.TextWidth > 0 ? P.TextWidth : P.PageWidth - P.LeftMargin - P.RightMargin;
    Height = P.PageHeight;
}

// Step modes of StepParFormat.
enum TParStepMode : uint8_t {
    // A new mode also needs its fields in LoadStepFields and its own case in StepRun, whose
    // default branches treat the mode as a level step.
    psMove = 0,
    psHanging = 1,
    psLessBefore = 2,
    psMoreBefore = 3,
    psLessAfter = 4,
    psMoreAfter = 5,
    psLevelUp = 6,
    psLevelDown = 7,
};

// The fields a step mode works on, loaded from a paragraph into an unset format.
void LoadStepFields(const TParFormat& Own, uint8_t Mode, TParFormat& F) {
    // F must arrive reset. Only the fields of the mode are filled; the others stay NotSet, and
    // that keeps FormatParagraphs from touching them later.
    switch (Mode) {
    case psMove:
    case psHanging:
        F.FirstIndent = ValueOr0(Own.FirstIndent);
        F.LeftIndent = ValueOr0(Own.LeftIndent);
        break;
    case psLessBefore:
    case psMoreBefore:
        F.SpaceBefore = ValueOr0(Own.SpaceBefore);
        break;
    case psLessAfter:
    case psMoreAfter:
        F.SpaceAfter = ValueOr0(Own.SpaceAfter);
        break;
    default:
        F.List = Own.List;
        F.ListLevel = Own.ListLevel;
        break;
    }
}

// Tells whether two paragraphs can be stepped in one run. Fields the mode does not work on are
// unset in both X and Y, so a difference there does not split a run, and an unset indent or
// spacing counts the same as 0.
bool SameStepFields(const TParFormat& A, const TParFormat& B, uint8_t Mode) {
    TParFormat X, Y;
    ResetParFormat(X);
    ResetParFormat(Y);
    LoadStepFields(A, Mode, X);
    LoadStepFields(B, Mode, Y);
    return ParFormatsEqual(X, Y);
}

// Spacing that a step up from AutoSpacing leads to, since 60 cannot be added to a marker. The next
// step up then gives 400, page limit permitting.
constexpr int32_t AutoSpacingStepped = 340;

int32_t LessSpace(int32_t V) {
    // AutoSpacing is tested first because it is a marker and not an amount. Other values go down
    // by 60 and stop at 0: 100 becomes 40, then 0.
    return V == AutoSpacing ? 0 : std::max(0, V - 60);
}

} // namespace

// ---- Applying a paragraph format ------------------------------------------------------------

void TDoc::FormatParagraphs(const TCompoundFragment* Fragment, const TDocRange* Range,
                            const TParFormat& F) {
    if (IsParFormatEmpty(F)) return;
    const TCompoundFragment Work = WorkingFragment(*this, Fragment, Range);
    for (int32_t i = 0; i < Work.Count(); ++i) {
        const TDocRange& R = *Work.Ranges(i);
        // A range may reach past either end of the document; it is cut to the existing paragraphs,
        // and one that lies wholly outside ends up with First > Last and is skipped.
        const int32_t First = std::max(0, R.From.Par);
        const int32_t Last = std::min(ParCount() - 1, R.To.Par);
        if (First > Last) continue;
        MarkChangedFrom(First);
        // Each range gets its own step, which is run before the next range is examined, so later
        // ranges are compared with formats already changed.
        auto Step = std::make_unique<TFormatParsOperation>(this);
        TFormatParsOperation::TPairs Pairs;
        for (int32_t P = First; P <= Last; ++P) {
            const TParFormat& Own = Par(P).ParFormat;
            Pairs.clear();
            // The two indents are worked out together: a negative FirstIndent counts back from
            // LeftIndent, so a request for one of them can require a new value for the other.
            if (F.FirstIndent != NotSet || F.LeftIndent != NotSet) {
                const int32_t OwnFirst = ValueOr0(Own.FirstIndent);
                const int32_t OwnLeft = ValueOr0(Own.LeftIndent);
                int32_t NewFirst, NewLeft;
                if (F.FirstIndent != NotSet && F.LeftIndent != NotSet) {
                    NewFirst = F.FirstIndent;
                    NewLeft = F.LeftIndent;
                } else if (F.LeftIndent != NotSet) {
                    // A hanging first line keeps hanging by as much as before.
                    NewFirst = OwnFirst;
                    // With an own FirstIndent of -360, a requested left indent of 720 is stored as
                    // 1080, so the hanging first line starts at 720.
                    NewLeft = OwnFirst < 0 ? F.LeftIndent - OwnFirst : F.LeftIndent;
                } else {
                    // The left edge the user sees stays where it is.
                    const int32_t Edge = OwnFirst < 0 ? OwnLeft + OwnFirst : OwnLeft;
                    // Own indents of left 1080 and first -360 put the edge at 720. A requested
                    // first indent of -200 then gives left 920, and the first line still starts at
                    // 720; a requested 300 gives left 720.
                    NewFirst = F.FirstIndent;
                    NewLeft = F.FirstIndent < 0 ? Edge - F.FirstIndent : Edge;
                }
                // The comparison uses the raw own value, not the one read as 0, so a paragraph
                // with an unset indent gets an explicit 0 when that is the result.
                if (NewFirst != Own.FirstIndent) Pairs.emplace_back(pfFirstIndent, NewFirst);
                if (NewLeft != Own.LeftIndent) Pairs.emplace_back(pfLeftIndent, NewLeft);
            }
            // Starts at pfLineSpacing so that the indents settled above are not overwritten by a
            // plain copy of the request.
            for (int n = pfLineSpacing; n < ParFormatFieldCount; ++n)
                if (F[n] != NotSet && F[n] != Own[n]) Pairs.emplace_back(n, F[n]);
            Step->AddEntry(P, Pairs);
        }
        // A step without entries is neither run nor added, so a request that changes nothing
        // leaves no undo step for this range.
        if (Step->HasEntries()) {
            Step->Redo();
            AddSubOperation(std::move(Step));
        }
    }
    KeepSelectionInUpdate(*this);
}

// ---- Stepping indents, spacing and list levels ----------------------------------------------

void TDoc::StepParFormat(const TCompoundFragment* Fragment, const TDocRange* Range, uint8_t Mode,
                         int32_t Amount) {
    // Without this check the default branches would take an unknown mode for a step to a deeper
    // list level.
    if (Mode > psLevelDown) return;
    const TCompoundFragment Work = WorkingFragment(*this, Fragment, Range);
    const bool ListMode = Mode == psLevelUp || Mode == psLevelDown;

    // Steps the local format of a run and formats the run's paragraphs with it.
    auto StepRun = [&](int32_t First, int32_t Last, TParFormat& F) {
        const TDocRange Run = ParRange(*this, First, Last);
        int32_t W = 0, H = 0;
        // The limits of the first paragraph serve the whole run, because the loop below also
        // breaks indent and spacing runs where a section starts.
        PageLimits(*this, First, W, H);
        // Spacing steps up to at most four tenths of the page height: a height of 15840 allows
        // 6336.
        const int32_t MaxSpace = H * 4 / 10;
        switch (Mode) {
        case psMove: {
            // Amount may be negative. A hanging first line must not pass the left text edge: with
            // left 720 and first -360, an Amount of -720 gives 0, which is raised to 360 so that
            // the first line starts at 0.
            F.LeftIndent += Amount;
            if (F.FirstIndent < 0 && F.LeftIndent < -F.FirstIndent)
                F.LeftIndent = -F.FirstIndent;
            else
                F.LeftIndent = std::clamp(F.LeftIndent, 0, std::max(0, W));
            break;
        }
        case psHanging: {
            // Keeps the start of the first line while the other lines move: left 720, first 0 and
            // Amount 360 give left 1080, first -360. FirstIndent is derived after the clamp, so
            // the start holds even when the limit cuts the step short.
            const int32_t Origin = F.LeftIndent + F.FirstIndent;
            F.LeftIndent = std::clamp(F.LeftIndent + Amount, 0, std::max(0, W));
            F.FirstIndent = Origin - F.LeftIndent;
            break;
        }
        case psLessBefore:
            F.SpaceBefore = LessSpace(F.SpaceBefore);
            break;
        case psMoreBefore:
            F.SpaceBefore = F.SpaceBefore == AutoSpacing ? AutoSpacingStepped
                                                         : std::min(MaxSpace, F.SpaceBefore + 60);
            break;
        case psLessAfter:
            F.SpaceAfter = LessSpace(F.SpaceAfter);
            break;
        case psMoreAfter:
            F.SpaceAfter = F.SpaceAfter == AutoSpacing ? std::min(MaxSpace, AutoSpacingStepped)
                                                       : std::min(MaxSpace, F.SpaceAfter + 60);
            break;
        default: {
            TAutoList* List = F.GetList();
            const int32_t Level = ValueOr0(F.ListLevel);
            // These returns leave only the lambda: a run without a multilevel list, or already at
            // the outermost or innermost level, stays as it is while the following runs are still
            // stepped.
            if (!List || List->SingleLevel) return;
            if (Mode == psLevelUp ? Level <= 0 : Level >= ListLevelCount - 1) return;
            const int32_t NewLevel = Level + (Mode == psLevelUp ? -1 : 1);
            const int32_t StyleIndex = Par(First).ParFormat.Style;
            if (Styles && Styles->IsValidIndex(StyleIndex) &&
                (*Styles)[StyleIndex].HasListFormat()) {
                // A style-controlled list moves to the style of the other level, if any.
                const int32_t Other =
                    Styles->IndexOfListStyle((*Styles)[StyleIndex].ParFormat.List, NewLevel);
                // The return that follows applies with or without a matching style, so the level
                // and indents of a style-controlled list are not set directly on its paragraphs.
                if (Other >= 0) ApplyStyle(nullptr, &Run, Other, true, nullptr, nullptr);
                return;
            }
            F.ListLevel = NewLevel;
            // The list's own indents for the level are the starting point; they stay when no
            // paragraph is at that level yet or when those that are disagree.
            F.FirstIndent = ValueOr0(List->Levels[size_t(NewLevel)].ParFormat.FirstIndent);
            F.LeftIndent = ValueOr0(List->Levels[size_t(NewLevel)].ParFormat.LeftIndent);
            // Paragraphs already at that level that agree on their indents set the example.
            bool Found = false, Agree = true;
            int32_t First0 = 0, Left0 = 0;
            // Searches the whole document, not just the range, and stops at the first
            // disagreement. Left indents of 720, 720 and 1080 set no example.
            for (int32_t P = ParCount() - 1; P >= 0 && Agree; --P) {
                const TParFormat& Own = Par(P).ParFormat;
                if (Own.List != F.List || ValueOr0(Own.ListLevel) != NewLevel) continue;
                if (!Found) {
                    Found = true;
                    First0 = ValueOr0(Own.FirstIndent);
                    Left0 = ValueOr0(Own.LeftIndent);
                } else if (ValueOr0(Own.FirstIndent) != First0 ||
                           ValueOr0(Own.LeftIndent) != Left0) {
                    Agree = false;
                }
            }
            if (Found && Agree) {
                F.FirstIndent = First0;
                F.LeftIndent = Left0;
            }
            break;
        }
        }
        // For a level step F now has both indents set, so FormatParagraphs takes them as they are,
        // without its adjustments for a single indent.
        FormatParagraphs(nullptr, &Run, F);
    };

    for (int32_t i = 0; i < Work.Count(); ++i) {
        const TDocRange R = *Work.Ranges(i);
        const int32_t First = std::max(0, R.From.Par);
        const int32_t Last = std::min(ParCount() - 1, R.To.Par);
        if (First > Last) continue;
        // F carries the starting values of the current run. StepRun changes it in place, so it has
        // to be reset and loaded again for each new run.
        TParFormat F;
        ResetParFormat(F);
        LoadStepFields(Par(First).ParFormat, Mode, F);
        int32_t RunStart = First;
        for (int32_t P = First + 1; P <= Last; ++P) {
            // A run is stepped only once its end is known, so this compares formats the current
            // run has not changed yet. Left indents 0, 0, 720 make two runs, and each paragraph
            // moves from its own indent.
            bool NewRun = !SameStepFields(Par(P).ParFormat, Par(RunStart).ParFormat, Mode);
            // Level steps do not use the page limits, so their runs may go on across a section
            // start.
            if (!NewRun && !ListMode) {
                // Limits come from the page settings of the paragraph's section.
                const TSection* S = SectionOfPar(P);
                NewRun = S && S->FirstPar == P;
            }
            if (!NewRun) continue;
            StepRun(RunStart, P - 1, F);
            ResetParFormat(F);
            LoadStepFields(Par(P).ParFormat, Mode, F);
            RunStart = P;
        }
        // The last run has no following paragraph to close it; a range of one paragraph is handled
        // entirely here.
        StepRun(RunStart, Last, F);
    }
}

// ---- Resetting to the style ------------------------------------------------------------------

void TDoc::ResetToStyleFormat(const TCompoundFragment* Fragment, const TDocRange* Range,
                              uint8_t Mode) {
    TCompoundFragment Work = WorkingFragment(*this, Fragment, Range);
    // With nothing to work on, the reset applies at the caret.
    if (Work.IsEmpty()) Work.SetRange(Caret.Par, Caret.Char, Caret.Par, Caret.Char);

    auto ResetPiece = [&](const TDocRange& Piece) {
        // The first paragraph's style stands for the whole piece, so callers must pass pieces of a
        // single style. Without a valid style the piece is left alone.
        const int32_t StyleIndex = Par(Piece.From.Par).ParFormat.Style;
        if (!Styles || !Styles->IsValidIndex(StyleIndex)) return;
        TCharFormat C;
        TParFormat P;
        (*Styles)[StyleIndex].GetEffectiveFormats(&C, &P, efListIndents);
        // Mode 0 resets the paragraph format, for which only the paragraph numbers of the piece
        // count; other modes reset the character format over its characters.
        if (Mode == 0)
            FormatParagraphs(nullptr, &Piece, P);
        else
            FormatFont(nullptr, &Piece, 0, C);
    };

    for (int32_t i = 0; i < Work.Count(); ++i) {
        const TDocRange R = *Work.Ranges(i);
        // A range reaching outside the document is skipped whole, not cut to fit as in
        // FormatParagraphs.
        if (R.From.Par < 0 || R.To.Par >= ParCount() || R.From.Par > R.To.Par) continue;
        if (R.From.Par == R.To.Par) {
            ResetPiece(R);
            continue;
        }
        // A longer range is split by paragraph: from paragraph 2, character 5 to paragraph 6,
        // character 3 it becomes the rest of 2, then 3 to 5 in runs of one style, then the first
        // three characters of 6.
        TDocRange Piece;
        MakeRange(R.From.Par, R.From.Char, R.From.Par, Par(R.From.Par).CharCount(), Piece);
        ResetPiece(Piece);
        // The paragraphs between, in runs of one style.
        for (int32_t First = R.From.Par + 1; First < R.To.Par;) {
            int32_t Last = First;
            while (Last + 1 < R.To.Par &&
                   Par(Last + 1).ParFormat.Style == Par(First).ParFormat.Style)
                ++Last;
            ResetPiece(ParRange(*this, First, Last));
            First = Last + 1;
        }
        // A range that ends at the start of a paragraph does not reach into it.
        if (R.To.Char > 0) {
            MakeRange(R.To.Par, 0, R.To.Par, R.To.Char, Piece);
            ResetPiece(Piece);
        }
    }
}

// ---- Tab stops -------------------------------------------------------------------------------

void TDoc::FormatTabs(TFormatTabsRequest& Request) {
    // Whatever fragment the request came with is replaced by the selection, or by the caret
    // position when nothing is selected.
    if (HasSelection())
        Request.Fragment.Assign(*Selection);
    else
        Request.Fragment.SetRange(Caret.Par, Caret.Char, Caret.Par, Caret.Char);
    auto Step = std::make_unique<TFormatTabsOperation>(this, Request.DefaultTab, Request.TabTable,
                                                       Request.Fragment);
    // The step has to run before ChangedNothing is asked; one without effect is then dropped and
    // leaves nothing to undo.
    Step->Redo();
    if (!Step->ChangedNothing()) AddSubOperation(std::move(Step));
}

// ---- Page settings -----------------------------------------------------------------------------

void TDoc::ChangePageSettings(const TPageSetup& PageSetup, const TDocRange& Range) {
    uint8_t Item = ppOrientation; // no margin or distance set
    TPageSetup Request = PageSetup;
    // All four margins together replace the whole page setup. Otherwise a single value is applied,
    // the set one with the lowest number, and other set values are passed over.
    if (PageSetup.LeftMargin != NotSet && PageSetup.RightMargin != NotSet &&
        PageSetup.TopMargin != NotSet && PageSetup.BottomMargin != NotSet) {
        Item = ppWhole;
    } else {
        for (uint8_t i = 0; i < ppOrientation; ++i)
            if (PageParamsValue(Request, i) != NotSet) {
                Item = i;
                break;
            }
    }
    // No margin or distance set: the request turns the pages when it sets the orientation.
    if (Item == ppOrientation && PageSetup.Orientation == NotSet) return;
    auto Step = std::make_unique<TChangePageParamsOperation>(this, Range, Item);
    const std::vector<TSection*> Targets = SectionsOfRange(*this, Range);
    if (Targets.empty()) return;
    // Records runs parallel to Targets: entry i holds the new settings of section i, starting from
    // a copy of its present ones.
    Step->Records.resize(Targets.size());
    for (size_t i = Targets.size(); i-- > 0;) {
        TSection* S = Targets[i];
        TPageSetup& Rec = Step->Records[i];
        Rec = S->PageSetup;
        if (Item == ppWhole) {
            // A whole setup is taken as given; the limit below applies only to a single margin or
            // distance.
            Rec = PageSetup;
            continue;
        }
        if (Item == ppOrientation) continue;
        // A margin or distance takes at most 40 % of the page in effect for the section.
        const TSection* Setup = PageSetupSectionOfPar(S->FirstPar);
        const TPageSetup& Page = Setup ? Setup->PageSetup : S->PageSetup;
        // Items up to ppRightMargin are measured against the page width, later ones against the
        // height. At 40 percent, a width of 11906 caps a side margin at 4762.
        const int32_t Extent = Item <= ppRightMargin ? Page.PageWidth : Page.PageHeight;
        PageParamsValue(Rec, Item) =
            std::min(PageParamsValue(Request, Item), Extent * MaxMarginPercent / 100);
    }
    // The step is run before AddSubOperation takes ownership of it, since Step is empty after the
    // move.
    Step->Redo();
    StepUpdate->Caret = Caret;
    MergePendingUpdate();
    AddSubOperation(std::move(Step));
}

} // namespace mv
