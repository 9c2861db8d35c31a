// Commands on whole paragraphs: joining, splitting at laid-out lines, sorting and moving up
// or down. Each runs inside the operation that TDoc::PerformOperation opened for its opcode,
// adds its steps there and leaves caret and selection in the pending after-edit update.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "document/CommandMethods.h"
#include "document/Doc.h"
#include "document/Operations.h"
#include "document/PostActions.h"
#include "document/ReplaceText.h"
#include "document/Selection.h"
#include "document/TextSteps.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "platform/base/Encoding.h"
#include "platform/base/Locale.h"

namespace mv {

namespace {

constexpr int JoinParsKind = 25;
constexpr int SortParsKind = 27;
constexpr int MoveParsKind = 61;

constexpr uint8_t LineBreakByte = scLineBreak;

// The operation's name put into a message.
std::string ParCmdMessage(const char* Text, int Kind) {
    std::string S = Text;
    const auto At = S.find("%s");
    if (At != std::string::npos) S.replace(At, 2, std::string(OperationName(Kind)));
    return S;
}

const char* const ParCmdNeedsParagraphs =
    "The \"%s\" operation can only be applied to a multiple selection of paragraphs.\r"
    "Make a selection of paragraphs and try again.";

bool ParCmdIsBlankChar(uint8_t C) {
    return C == 32 || C == scNonBreakingSpace || C == scEnSpace || C == scEmSpace ||
           C == scQuarterEmSpace;
}

// A paragraph whose characters before the mark are all blanks (an empty one too).
bool ParCmdIsBlankPar(const TPar& P) {
    for (int32_t i = 0; i + 1 < P.CharCount(); ++i)
        if (!ParCmdIsBlankChar(P.Chars.Data[i])) return false;
    return true;
}

// The paragraph ends a table cell or row.
bool ParCmdEndsCell(const TPar& P) {
    if (P.CharCount() == 0) return false;
    const uint8_t C = P.Chars.Data[P.CharCount() - 1];
    return C == CellEndCharByte || C == RowEndCharByte;
}

// The last character (the mark) is a section break.
bool ParCmdEndsSection(const TPar& P) {
    return P.CharCount() > 0 && P.Chars.Data[P.CharCount() - 1] == SectionBreakCharByte;
}

// Ends the progress display a command began, also on an exception.
struct TParCmdProgress {
    bool On = false;
    ~TParCmdProgress() {
        if (On) ProgressReport().EndProgress(true);
    }
};

// One paragraph break as typed text.
const TMemory& ParCmdBreakText() {
    static const TMemory Text = [] {
        TMemory M;
        M.AppendByte(13);
        return M;
    }();
    return Text;
}

// The whole paragraph as the pending selection, the caret at its end.
void ParCmdSelectPars(TDoc& Doc, int32_t First, int32_t Last, const TDocPos& Caret) {
    Doc.StepUpdate->Selection->SetRange(First, 0, Last, Doc.Par(Last).CharCount());
    Doc.StepUpdate->Caret = Caret;
    Doc.StepUpdate->Caret.Line = 0;
    Doc.MergePendingUpdate();
}

// The locale order of two paragraphs' characters (marks included) under the user's default
// locale. The sort builds each paragraph's wide text first: one unit per character, with the
// real characters of Unicode records and of fonts in other code pages, which the one byte per
// character does not tell apart. What the collation finds equal falls back to the units and
// then the bytes, so that the order stays total and the sort consistent.
int CompareParsByLocale(const TPar& A, const TPar& B) {
    const bool Wide = (A.Flags & pfWideTextValid) && (B.Flags & pfWideTextValid);
    const std::string_view SA(reinterpret_cast<const char*>(A.Chars.Data), size_t(A.Chars.Size));
    const std::string_view SB(reinterpret_cast<const char*>(B.Chars.Data), size_t(B.Chars.Size));
    // Equal paragraphs (blank lines, repeated items) are common and need no collation.
    if (SA == SB && (!Wide || A.WideText() == B.WideText())) return 0;
    WideString TA, TB;
    if (!Wide) {
        TA = platform::AnsiToWideAcp(SA);
        TB = platform::AnsiToWideAcp(SB);
    }
    const std::u16string_view WA = Wide ? std::u16string_view(A.WideText()) : TA;
    const std::u16string_view WB = Wide ? std::u16string_view(B.WideText()) : TB;
    const int C = platform::CompareStringLocale(DesktopQueries().UserDefaultLocale(), 0, WA, WB);
    if (C != 0) return C;
    if (WA != WB) return WA < WB ? -1 : 1;
    return CompareParChars(A, B);
}

// The first and last paragraph of the story the caret edits (the header/footer area while
// one is edited).
void ParCmdStoryBounds(TDoc& Doc, int32_t Par, int32_t& First, int32_t& Last) {
    if (Doc.EditedHeaderFooter && Doc.FindFieldParSpan(Doc.EditedHeaderFooter, First, Last) &&
        Par >= First && Par <= Last)
        return;
    const uint8_t Story = Doc.StoryOfPar(Par);
    First = Doc.StoryFirstPar(Story);
    Last = Doc.StoryLastPar(Story);
}

// ---- Opcode methods ----------------------------------------------------------------------

bool OpJoinParagraphs(TDoc& D, TOpCall& C) {
    D.JoinParagraphs(C.Args.Get<int32_t>(0), C.Args.Get<int32_t>(1));
    return true;
}
bool OpSplitParagraphs(TDoc& D, TOpCall& C) {
    D.SplitParagraphs(C.Args.Get<int32_t>(0), C.Args.Get<int32_t>(1));
    return true;
}
bool OpSortParagraphs(TDoc& D, TOpCall& C) {
    C.SortFoundDuplicates = D.SortParagraphs(C.Args.Get<int32_t>(0), C.Args.Get<int32_t>(1),
                                             C.Args.Get<uint8_t>(2) != 0);
    return true;
}
bool OpMoveParagraphs(TDoc& D, TOpCall& C) {
    D.MoveParagraphs(C.Args.Get<int32_t>(0));
    return true;
}

} // namespace

void RegisterParagraphMethods(TOpMethodTable& Table) {
    Table[opJoinParagraphs] = &OpJoinParagraphs;
    Table[opSplitParagraphs] = &OpSplitParagraphs;
    Table[opSortParagraphs] = &OpSortParagraphs;
    Table[opMoveParagraphs] = &OpMoveParagraphs;
}

// ---- Joining ---------------------------------------------------------------------------------

void TDoc::JoinParagraphs(int32_t First, int32_t Last) {
    if (ParCount() == 0) return;
    First = std::clamp(First, 0, ParCount() - 1);
    Last = std::clamp(Last, First, ParCount() - 1);

    TProgressReport& Shell = ProgressReport();
    const int32_t Span = Last - First;
    TParCmdProgress Progress;
    if (Span > 50 && !Shell.ProgressRunning()) {
        Shell.BeginProgress(Span + Span / 10, ParCmdMessage("Performing %s ...", JoinParsKind));
        Progress.On = true;
    }

    bool Cleared = false;
    auto ClearOnce = [&] {
        if (!Cleared) ClearSelection(0);
        Cleared = true;
    };
    bool LineBreaksChanged = false;
    const bool Several = Last > First;

    // Line breaks: only when something is selected.
    if (HasSelection()) {
        const bool Single = HasSingleSelection();
        const TDocRange Sel = *Selection->First();
        for (int32_t p = First; p <= Last;) {
            if (Progress.On && Span > 0) Shell.SetProgress((p - First) * (Span / 10) / Span);
            bool Changed = false;
            int32_t Work = p;  // the paragraph whose single line breaks go
            int32_t Added = 0; // paragraphs the block added
            if (Single && Sel.From.Par == p && Sel.To.Par == p) {
                // The block of lines the selection touches becomes a paragraph of its own.
                TFlagScope KeepFont(*this, dfKeepTypingFont);
                const TPar& P = Par(p);
                const int32_t Marks = P.CharCount() - 1;
                int32_t Start = -1, End = -1;
                for (int32_t i = std::min(Sel.From.Char, Marks) - 1; i >= 0; --i)
                    if (P.Chars.Data[i] == LineBreakByte) {
                        Start = i;
                        break;
                    }
                for (int32_t i = std::max(Sel.To.Char, 0); i < Marks; ++i)
                    if (P.Chars.Data[i] == LineBreakByte) {
                        End = i;
                        break;
                    }
                // Characters From..To of the paragraph give way to a paragraph break.
                auto BreakParagraph = [&](int32_t From, int32_t To) {
                    ClearOnce();
                    TDocPos A, B;
                    MakePos(p, From, A);
                    MakePos(p, To, B);
                    DeleteText(nullptr, A, B, 0);
                    UpdateInsertFormat(A, true);
                    InsertFormattedText(ParCmdBreakText(), A, 0);
                    ++Added;
                    Changed = true;
                };
                if (End >= 0) {
                    int32_t From = End;
                    if (Options.Edit.WiseCutPaste)
                        while (From > Start + 1 && ParCmdIsBlankChar(Par(p).Chars.Data[From - 1]))
                            --From;
                    BreakParagraph(From, End + 1);
                }
                if (Start >= 0) {
                    BreakParagraph(Start, Start + 1);
                    Work = p + 1; // the work goes on in the block
                }
            }
            // Single line breaks become joints, from the end backwards; runs of two or more
            // stay.
            for (int32_t i = Par(Work).CharCount() - 2; i >= 0; --i) {
                const TPar& P = Par(Work);
                if (i >= P.CharCount() - 1 || P.Chars.Data[i] != LineBreakByte) continue;
                if (i > 0 && P.Chars.Data[i - 1] == LineBreakByte) {
                    // The run's earlier breaks stay too.
                    while (i > 0 && Par(Work).Chars.Data[i - 1] == LineBreakByte)
                        --i;
                    continue;
                }
                if (P.Chars.Data[i + 1] == LineBreakByte) continue;
                ClearOnce();
                TDocPos A, B;
                MakePos(Work, i, A);
                MakePos(Work, i + 1, B);
                DeleteText(nullptr, A, B, efAdjustSpaces);
                Changed = true;
            }
            if (Changed) {
                LineBreaksChanged = true;
                TDocPos End;
                MakePos(Work, Par(Work).CharCount() - 1, End);
                ParCmdSelectPars(*this, Work, Work, End);
            }
            p += Added + 1;
            Last += Added;
        }
    }

    if (Several) {
        // Boundaries next to a blank paragraph stay: blank paragraphs separate the groups. The
        // end of a table cell or row is no paragraph mark and stays too.
        auto Stays = [&](int32_t c) {
            return ParCmdIsBlankPar(Par(c)) || ParCmdIsBlankPar(Par(c + 1)) ||
                   ParCmdEndsCell(Par(c));
        };
        int32_t Kept = 0;
        for (int32_t c = First; c < Last; ++c)
            if (Stays(c)) ++Kept;
        if (Kept < Last - First) {
            ClearOnce();
            // From the last boundary back to the first: the result is that of a walk from
            // First (joining two non-blank paragraphs leaves a non-blank one), and the
            // boundaries still to come keep their indexes.
            int32_t Examined = 0;
            for (int32_t c = Last - 1; c >= First; --c) {
                if (Progress.On) Shell.SetProgress(Span / 10 + ++Examined);
                if (Stays(c)) continue;
                TDocPos A, B;
                MakePos(c, Par(c).CharCount() - 1, A);
                MakePos(c + 1, 0, B);
                DeleteText(nullptr, A, B, efAdjustSpaces);
            }
            const int32_t To = std::min(First + Kept, ParCount() - 1);
            TDocPos End;
            MakePos(To, Par(To).CharCount() - 1, End);
            ParCmdSelectPars(*this, First, To, End);
        }
    } else if (!LineBreaksChanged) {
        ShowInfoMsg(ParCmdMessage(ParCmdNeedsParagraphs, JoinParsKind));
    }
}

// ---- Splitting -------------------------------------------------------------------------------

void TDoc::SplitParagraphs(int32_t First, int32_t Last) {
    if (ParCount() == 0) return;
    First = std::clamp(First, 0, ParCount() - 1);
    Last = std::clamp(Last, First, ParCount() - 1);
    if (First == Last && Par(First).Lines.empty()) return;

    const bool HadRange = Selection->Count() > 0;
    const TDocRange Remembered = HadRange ? *Selection->First() : TDocRange{};
    ClearSelection(0);
    // Lines are laid out up to the end of Last.
    TDocPos EndOfLast;
    MakePos(Last, Par(Last).CharCount(), EndOfLast);
    CaretGeometry().LocatePosition(*this, EndOfLast, false);

    const uint16_t Flags = Options.Edit.WiseCutPaste ? uint16_t(efAdjustSpaces) : uint16_t(0);
    int32_t Inserted = 0;
    for (int32_t p = Last; p >= First; --p) {
        if (Par(p).LineCount() < 2) continue;
        // The line starts before the first break goes in: each insertion lays the paragraph
        // out again.
        std::vector<int32_t> Starts;
        for (int32_t l = 1; l < Par(p).LineCount(); ++l)
            Starts.push_back(Par(p).Lines[size_t(l)]->FirstChar);
        for (auto It = Starts.rbegin(); It != Starts.rend(); ++It) {
            if (*It <= 0 || *It >= Par(p).CharCount()) continue;
            TDocPos At;
            MakePos(p, *It, At);
            UpdateInsertFormat(At, true);
            InsertFormattedText(ParCmdBreakText(), At, Flags);
            ++Inserted;
        }
    }
    if (Inserted == 0) {
        // The range comes back as a selection the window repaints, as clearing it was.
        if (HadRange)
            SetSelection(Remembered.From.Par, Remembered.From.Char, Remembered.To.Par,
                         Remembered.To.Char, 0);
        return;
    }
    const int32_t NewLast = std::min(Last + Inserted, ParCount() - 1);
    TDocPos Caret;
    MakePos(NewLast, std::max(0, Par(NewLast).CharCount() - 1), Caret);
    ParCmdSelectPars(*this, First, NewLast, Caret);
}

// ---- Sorting ---------------------------------------------------------------------------------

bool TDoc::SortParagraphs(int32_t First, int32_t Last, bool Descending) {
    if (ParCount() == 0) return false;
    First = std::clamp(First, 0, ParCount() - 1);
    Last = std::clamp(Last, 0, ParCount() - 1);
    if (First >= Last) {
        ShowInfoMsg(ParCmdMessage(ParCmdNeedsParagraphs, SortParsKind));
        return false;
    }
    TDocRange Whole;
    MakeRange(First, 0, Last, Par(Last).CharCount(), Whole);
    if (RangeTouchesMultiParField(Whole)) {
        ShowInfoMsg(ParCmdMessage("The \"%s\" operation cannot be applied to a selection "
                                  "containing complex bookmarks and fields.",
                                  SortParsKind));
        return false;
    }
    for (int32_t p = First; p <= Last; ++p) {
        const TPar& P = Par(p);
        for (int32_t i = 0; i < P.CharCount(); ++i) {
            const uint8_t C = P.Chars.Data[i];
            if (C == SectionBreakCharByte || C == scColumnBreak || C == scPageBreak) {
                ShowInfoMsg("The \"Sort paragraphs\" operation cannot be applied to paragraphs "
                            "containing page, column or section breaks.");
                return false;
            }
        }
    }

    bool Sorted = false;
    for (int32_t Start = First; Start < Last;) {
        int32_t End = Start;
        if (ParCmdEndsCell(Par(Start))) {
            // A cell's last paragraph stays where it is.
        } else if (Par(Start).Table()) {
            // One table cell, without the paragraph that ends it.
            while (End < Last && !ParCmdEndsCell(Par(End + 1)))
                ++End;
        } else {
            while (End < Last && !Par(End + 1).Table())
                ++End;
        }
        if (End > Start) {
            for (int32_t p = Start; p <= End; ++p)
                Par(p).BuildWideText();
            auto Step = std::make_unique<TSortParsOperation>(this, Start, End, Descending,
                                                             &CompareParsByLocale);
            Step->Redo();
            AddSubOperation(std::move(Step));
            TDocPos At;
            MakePos(Caret.Par, 0, At);
            ParCmdSelectPars(*this, First, Last, At);
            Sorted = true;
        }
        Start = End + 1;
    }
    return Sorted;
}

// ---- Moving ----------------------------------------------------------------------------------

void TDoc::GetCellRange(int32_t P, TDocRange& Range) {
    int32_t StoryFirst, StoryLast;
    ParCmdStoryBounds(*this, P, StoryFirst, StoryLast);
    int32_t From = P;
    while (From > StoryFirst && Par(From - 1).Table() && !ParCmdEndsCell(Par(From - 1)))
        --From;
    int32_t To = P;
    while (To < ParCount() - 1 && !ParCmdEndsCell(Par(To)))
        ++To;
    MakeRange(From, 0, To, Par(To).CharCount(), Range);
}

void TDoc::MoveParagraphs(int32_t Delta) {
    if (ParCount() == 0) return;
    const bool Selected = HasSelection();
    TDocRange FirstRange{}, LastRange{};
    int32_t FirstP, LastP;
    if (Selected) {
        FirstRange = *Selection->First();
        LastRange = *Selection->Last();
        FirstP = FirstRange.From.Par;
        LastP = std::max(FirstP, LastRange.To.Par);
    } else {
        FirstP = LastP = Caret.Par;
    }
    FirstP = std::clamp(FirstP, 0, ParCount() - 1);
    LastP = std::clamp(LastP, FirstP, ParCount() - 1);
    const int32_t Count = LastP - FirstP + 1;
    const bool Up = Delta < 0;
    const int32_t Target = Up ? FirstP - 1 : FirstP + Count + 1;

    int32_t StoryFirst, StoryLast;
    ParCmdStoryBounds(*this, FirstP, StoryFirst, StoryLast);
    if (LastP > StoryLast) return;
    if (Up) {
        if (FirstP <= StoryFirst) return;
        if (ParCmdEndsSection(Par(FirstP - 1)) && LastP == StoryLast) return;
    } else {
        if (LastP >= StoryLast) return;
        if (ParCmdEndsSection(Par(LastP)) && LastP + 1 == StoryLast) return;
    }

    // Tables: a block moves only inside its own cell, never past the cell's last paragraph.
    auto TableOf = [&](int32_t p) -> void* {
        return p >= 0 && p < ParCount() ? Par(p).Table() : nullptr;
    };
    if (TableOf(FirstP) || TableOf(LastP) || TableOf(Target)) {
        bool Refused = TableOf(FirstP) != TableOf(LastP) || TableOf(FirstP) != TableOf(Target);
        if (!Refused) {
            TDocRange Cell, LastCell, TargetCell;
            GetCellRange(FirstP, Cell);
            GetCellRange(LastP, LastCell);
            GetCellRange(Target, TargetCell);
            Refused = LastCell.From.Par != Cell.From.Par || TargetCell.From.Par != Cell.From.Par ||
                      Cell.To.Par == FirstP || Cell.To.Par == LastP || Target > Cell.To.Par;
        }
        if (Refused) {
            ShowInfoMsg("This operation is not possible on tables.");
            return;
        }
    }

    // A field or bookmark with one mark in the block and the other in the paragraph the block
    // passes would end before it starts.
    const int32_t Passed = Up ? FirstP - 1 : LastP + 1;
    std::vector<const TField*> PassedMarks;
    textwalk::ForEachFieldMark(Par(Passed), [&](int, TField* F, int32_t) {
        PassedMarks.push_back(F);
        return true;
    });
    bool Crossing = false;
    for (int32_t p = FirstP; p <= LastP && !Crossing && !PassedMarks.empty(); ++p)
        textwalk::ForEachFieldMark(Par(p), [&](int, TField* F, int32_t) {
            Crossing =
                F && std::find(PassedMarks.begin(), PassedMarks.end(), F) != PassedMarks.end();
            return !Crossing;
        });
    if (Crossing) {
        ShowInfoMsg(ParCmdMessage("The \"%s\" operation cannot be applied to a selection "
                                  "containing complex bookmarks and fields.",
                                  MoveParsKind));
        return;
    }

    auto Step = std::make_unique<TMoveParsOperation>(this, FirstP, Count, Target);
    Step->Redo();
    AddSubOperation(std::move(Step));

    const int32_t Shift = Up ? -1 : 1;
    if (Selected) {
        TDocPos From = FirstRange.From, To = LastRange.To;
        From.Par += Shift;
        To.Par += Shift;
        StepUpdate->Selection->SetRange(From.Par, From.Char, To.Par, To.Char);
        StepUpdate->Caret = Up ? From : To;
        SetFlag(dfKeepCaret);
    } else {
        StepUpdate->Selection->Clear();
        StepUpdate->Caret = Caret;
        StepUpdate->Caret.Par += Shift;
    }
    StepUpdate->Caret.Line = 0;
    SetFlag(dfForcedScroll);
    MergePendingUpdate();
}

} // namespace mv
