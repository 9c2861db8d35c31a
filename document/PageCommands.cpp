// Commands over a whole document: shrinking it by a page (opcode 5), the hyphenation settings
// (opcode 48) and the manual hyphenation run. Envelopes (opcode 47) are in Envelopes.cpp.
#include <algorithm>
#include <any>
#include <array>
#include <string>

#include "document/CommandMethods.h"
#include "document/Doc.h"
#include "document/FormatSteps.h"
#include "document/Operations.h"
#include "document/PostActions.h"
#include "foundation/MsgBox.h"

namespace mv {

namespace {

const char* const OnePageMessage = "Cannot shrink page count. Document has only one page.";
const char* const CannotShrinkMessage = "Cannot shrink page count.";
const char* const HyphenationCompleteMessage = "Hyphenation is complete.";
const char* const HyphenationSkippedMessage =
    "Hyphenation is complete.\r\rMervolin skipped over %d paragraph(s) which had the \"Do not "
    "hyphenate\" attribute set. If you now want to hyphenate these paragraphs either "
    "automatically or manually, you must first toggle the \"Do not hyphenate\" attribute off "
    "for these paragraphs (\"Format | Paragraph...\" dialog, \"Line and Page Breaks\" tab).";

// The largest step a size can take: sizes run from 2 to 2000 half-points.
constexpr int32_t ShrinkMaxStep = 1998;

// Takes back the steps of the open operation, last first, and drops them.
void TakeBackOpenSteps(TDoc& Doc) {
    TOperation* Op = Doc.CurrentOperation;
    if (!Op) return;
    for (auto It = Op->SubOperations.rbegin(); It != Op->SubOperations.rend(); ++It)
        (*It)->Undo();
    Op->SubOperations.clear();
}

void RepaginateWholeDocument(TDoc& Doc) {
    MainWindowRefresh().SaveStatusBarState();
    Pagination().Paginate(Doc, 0, 0x7FFFFFFF, 0);
    MainWindowRefresh().RestoreStatusBarState();
}

bool OpShrinkPageCount(TDoc& Doc, TOpCall&) {
    Doc.ShrinkPageCount();
    return true;
}

bool OpEnvelope(TDoc& Doc, TOpCall& C) {
    Doc.CreateEnvelope(C.Args.Get<std::string>(0), C.Args.Get<std::string>(1),
                       C.Args.Get<uint8_t>(2));
    return true;
}

bool OpHyphenationOptions(TDoc& Doc, TOpCall& C) {
    const auto* S = std::any_cast<std::array<int32_t, 3>>(&C.Args.Get<std::any>(0));
    if (!S) return false;
    Doc.ChangeHyphenationOptions(*S);
    return true;
}

// Performs an opcode of the hyphenation run: recorded under "Hyphenation" and undone together
// with what the run did before it.
bool PerformHyphenationStep(TDoc& Doc, uint8_t Opcode, const TOpArgs& Args) {
    return PerformLinked(Doc, Opcode, 59, Args).Changed();
}

bool ParIsNotHyphenated(const TPar& P) {
    const int32_t V = P.ParFormat.NoHyphenation;
    return V != 0 && V != NotSet;
}

} // namespace

void RegisterPageCommandMethods(TOpMethodTable& Table) {
    Table[opShrinkPageCount] = &OpShrinkPageCount;
    Table[opEnvelope] = &OpEnvelope;
    Table[opHyphenationOptions] = &OpHyphenationOptions;
}

// ---- Shrinking by a page ------------------------------------------------------------------------

// Every character of the main text gets smaller by the same number of half-points (each at
// least 1 pt) until the page count drops. Stepping one half-point a round costs a full
// repagination per half-point, hundreds on a document of large text whose pages never drop.
// The smallest step that drops the count is found instead by doubling the step and then
// halving the interval: at most about two dozen rounds whatever the sizes. A trial starts
// from the original text (the previous trial's steps are taken back), so the open operation
// holds only the steps of the size that is kept, as if stepped one half-point at a time.
void TDoc::ShrinkPageCount() {
    TPagination& Layout = Pagination();
    Layout.PaginateAll(*this);
    const int32_t Original = Layout.PageCount(*this);
    if (Original <= 1) {
        ShowInfoMsg(OnePageMessage);
        return;
    }
    const TCompoundFragment KeptSelection = *Selection;
    const TDocPos KeptCaret = Caret;
    TFlagScope Flags(*this);
    Flags.On(dfNoSelectionRepaint);
    Flags.On(dfNoFitArrange);
    Flags.Off(dfReady);

    TDocRange Main;
    GetMainTextRange(Main);
    auto SelectMainText = [&] {
        SetSelection(Main.From.Par, Main.From.Char, Main.To.Par, Main.To.Char, 1 | 2);
        UpdateCurrentFormat();
    };
    // Applies a step of Step half-points to the original text and answers the page count.
    int32_t Tried = 0;
    auto Trial = [&](int32_t Step) {
        TakeBackOpenSteps(*this);
        SelectMainText();
        StepCharFormat(Selection.get(), nullptr, cfSize, -Step);
        Tried = Step;
        RepaginateWholeDocument(*this);
        return Layout.PageCount(*this);
    };
    auto AllAtSmallest = [&] {
        SelectMainText();
        return CurCharFormat[cfSize] == 2;
    };

    bool Shrunk = false;
    if (!AllAtSmallest()) {
        int32_t Fails = 0, Drops = 0; // largest step known to keep the count, smallest to drop it
        for (int32_t Step = 1;; Step = std::min(Step * 2, ShrinkMaxStep)) {
            if (Trial(Step) < Original) {
                Drops = Step;
                break;
            }
            Fails = Step;
            if (Step >= ShrinkMaxStep || AllAtSmallest()) break;
        }
        if (Drops > 0) {
            while (Drops - Fails > 1) {
                const int32_t Mid = Fails + (Drops - Fails) / 2;
                if (Trial(Mid) < Original)
                    Drops = Mid;
                else
                    Fails = Mid;
            }
            if (Tried != Drops) Trial(Drops);
            Shrunk = true;
        }
    }
    if (!Shrunk) {
        TakeBackOpenSteps(*this);
        RepaginateWholeDocument(*this);
        ShowInfoMsg(CannotShrinkMessage);
    }

    Selection->Assign(KeptSelection);
    Caret = KeptCaret;
    UpdateCurrentFormat();
    StepUpdate->Selection->Assign(*Selection);
    StepUpdate->Caret = Caret;
    StepUpdate->FullUpdate = 1;
    MergePendingUpdate();
}

// ---- Hyphenation settings and the manual run ----------------------------------------------------

void TDoc::ChangeHyphenationOptions(const std::array<int32_t, 3>& Settings) {
    auto Step = std::make_unique<TChangeHyphOptionsOperation>(this, Settings);
    Step->Redo();
    StepUpdate->Selection->Assign(*Selection);
    StepUpdate->Caret = Caret;
    MergePendingUpdate();
    AddSubOperation(std::move(Step));
}

TDoc::THyphenationRunResult TDoc::HyphenateRange(const std::array<int32_t, 3>& Settings) {
    THyphenationRunResult Result;
    PerformOperation(opHyphenationOptions, TOpArgs{std::any(Settings)});

    std::vector<TDocRange> Ranges;
    for (int32_t i = 0; i < Selection->Count(); ++i)
        if (!IsRangeEmpty(*Selection->Ranges(i))) Ranges.push_back(*Selection->Ranges(i));
    if (Ranges.empty()) {
        TDocRange Story;
        GetCurrentStoryRange(Story);
        Ranges.push_back(Story);
    }

    for (const TDocRange& R : Ranges) {
        for (int32_t P = std::max(0, R.From.Par);
             !Result.Cancelled && P <= R.To.Par && P < ParCount(); ++P) {
            if (ParIsNotHyphenated(Par(P))) {
                ++Result.Skipped;
                continue;
            }
            for (int32_t L = 0; !Result.Cancelled && L < Par(P).LineCount(); ++L) {
                ClearFlag(dfHyphenationWordFound);
                SetFlag(dfHyphenationRun);
                const TManualHyphenation Found = LineBuilding().FindManualHyphenation(*this, P, L);
                ClearFlag(dfHyphenationRun);
                if (!Flag(dfHyphenationWordFound) || !Found.DecisionNeeded) continue;
                ClearFlag(dfHyphenationWordFound);
                if (Found.Word.From.Par != P) continue;
                const int32_t Start = Found.Word.From.Char;
                SetSelection(P, Start, P, Found.Word.To.Char, 0);
                // The optional hyphens already in the word go first, last first.
                int32_t Removed = 0;
                for (int32_t c = Found.Word.To.Char - 1; c >= Start; --c) {
                    if (c >= Par(P).CharCount() || Par(P).Chars.Data[c] != scOptionalHyphen)
                        continue;
                    TDocPos A, B;
                    MakePos(P, c, A);
                    MakePos(P, c + 1, B);
                    if (PerformHyphenationStep(*this, opDeleteText,
                                               TOpArgs{std::monostate{}, A, B, uint16_t(0)}))
                        ++Removed;
                }
                const int32_t Length = Found.Word.To.Char - Start - Removed;
                TDocRange WordRange;
                MakeRange(P, Start, P, Start + Length, WordRange);
                WideString Word;
                GetRangeTextW(WordRange, false, Word);
                int32_t Break = Found.BreakOffset;
                const int Answer =
                    ProofingServices().ManualHyphenationDialog(*this, Word, Found.Language, Break);
                if (Answer == 0) {
                    Result.Cancelled = true;
                    break;
                }
                if (Answer == 2 && Break > 0 && Break < Length) {
                    SetCaretAt(P, Start + Break, 0, 4);
                    TMemory Hyphen;
                    Hyphen.AppendByte(31);
                    PerformHyphenationStep(
                        *this, opTypeFormattedText,
                        TOpArgs{&static_cast<const TMemory&>(Hyphen), uint16_t(0)});
                }
            }
        }
        if (Result.Cancelled) break;
    }
    PagePainting().RepaintView(*this);
    SetCaret(0);
    if (!Result.Cancelled) {
        if (Result.Skipped == 0) {
            ShowInfoMsg(HyphenationCompleteMessage);
        } else {
            std::string Text = HyphenationSkippedMessage;
            Text.replace(Text.find("%d"), 2, std::to_string(Result.Skipped));
            ShowInfoMsg(Text);
        }
    }
    return Result;
}

} // namespace mv
