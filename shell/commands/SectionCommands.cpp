#include <algorithm>
#include <any>
#include <memory>
#include <string>

#include "document/Doc.h"
#include "document/DocObjects.h"
#include "document/Operations.h"
#include "document/PerformOp.h"
#include "document/PostActions.h"
#include "document/ReplaceText.h"
#include "document/Sections.h"
#include "document/Selection.h"
#include "foundation/FormatDescr.h"
#include "foundation/MsgBox.h"
#include "layout/DocLayout.h"
#include "shell/MainServices.h"
#include "shell/commands/CommandHandlers.h"

namespace mv {

// File-local names in a namespace of their own: unity builds join several command files.
namespace section_commands {
namespace {

constexpr int32_t BrushAppliedSound = 10080, SectionDeletedSound = 2300;

// Commands whose worker is a window of the panels, whose table carries the command (the
// template dialog): shown disabled here.
bool NeedsMissingWindow(int32_t Command) {
    switch (Command) {
    case cmApplyDocumentTemplate:
        return true;
    default:
        return false;
    }
}

bool EditingHeaderFooter(const TDoc& Doc) {
    return Doc.EditedHeaderFooter != nullptr;
}

// The caret stands on a section break: the character at the caret, or the paragraph's last
// character when the caret is beyond it.
bool CaretOnSectionBreak(const TDoc& Doc) {
    const int32_t P = Doc.Caret.Par;
    if (P < 0 || P >= Doc.ParCount()) return false;
    const TPar& Par = Doc.Par(P);
    if (Par.CharCount() == 0) return false;
    const int32_t C = std::min(Doc.Caret.Char, Par.CharCount() - 1);
    return C >= 0 && Par.Chars.Data[C] == SectionBreakCharByte;
}

// Some selected picture has more colours than 2 to the power Level + 1.
bool SelectionHasPictureAbove(TDoc& Doc, int32_t Level) {
    std::vector<TDocObject*> Objects;
    if (!Doc.GetSelectedObjects(&Objects)) return false;
    const int32_t Colors = 1 << (Level + 1);
    for (TDocObject* Object : Objects)
        if (Object && Object->Image && Object->Image->GetColorCount() > Colors) return true;
    return false;
}

// The position of a section among the document's sections in text order; -1 when it is not
// one of them.
int32_t SectionIndex(TDoc& Doc, const TSection* Section) {
    Doc.UpdateSectionBounds();
    for (size_t i = 0; i < Doc.SectionsByStart.size(); ++i)
        if (Doc.SectionsByStart[i] == Section) return int32_t(i);
    return -1;
}

// The picture, section, template and Format Palette commands.
class TSectionCommands : public TCommandHandler {
public:
    bool IsEnabled(TCommandManager& Manager, int32_t Command) override {
        if (NeedsMissingWindow(Command)) return false;
        TDoc* Doc = Manager.GetCommandDoc();
        if (!Doc) return false;
        if (Command >= cmReduceColors2 && Command <= cmReduceColors256)
            return SelectionHasPictureAbove(*Doc, Command - cmReduceColors2);
        if (Command >= cmSectionBreakContinuous && Command <= cmSectionBreakOddPage)
            return !EditingHeaderFooter(*Doc) && CaretOnSectionBreak(*Doc);
        if (Command == cmInsertSectionBreak) return !EditingHeaderFooter(*Doc);
        if (Command >= cmGoToHighlightedSection && Command <= cmDeleteSection) {
            const int32_t Index =
                SectionIndex(*Doc, MainServices().Panels->HighlightedSection(*Doc));
            if (Index < 0) return false;
            const int32_t Count = int32_t(Doc->SectionsByStart.size());
            if (Command == cmMergeWithPreviousSection) return Index > 0;
            if (Command == cmMergeWithNextSection) return Index < Count - 1;
            if (Command == cmDeleteSection) return Count > 1;
        }
        return true;
    }

    bool Execute(TCommandManager& Manager, int32_t Command, const void*) override {
        TDoc* Doc = Manager.GetCommandDoc();
        if (Doc && !NeedsMissingWindow(Command)) {
            Doc->AddEditingTime();
            Run(Manager, *Doc, Command);
        }
        MainServices().Refresh->RequestUpdateUI();
        return true;
    }

private:
    void Run(TCommandManager& Manager, TDoc& Doc, int32_t Command) {
        if (Command >= cmReduceColors2 && Command <= cmReduceColors256) {
            Doc.PerformOperation(opReducePictureColors,
                                 TOpArgs{uint8_t(Command - cmReduceColors2)});
            return;
        }
        if (Command >= cmSectionBreakContinuous && Command <= cmSectionBreakOddPage) {
            Doc.PerformOperation(
                opChangeSectionBreak,
                TOpArgs{Doc.Caret.Par, uint8_t(Command - cmSectionBreakContinuous)});
            return;
        }
        switch (Command) {
        case cmApplyBrushFormat:
            ApplyBrush(Manager, Doc);
            break;
        case cmGoToHighlightedSection:
        case cmSelectHighlightedSection:
            GoToSection(Manager, Doc, Command == cmSelectHighlightedSection);
            break;
        case cmMergeWithPreviousSection:
        case cmMergeWithNextSection:
            MergeSections(Manager, Doc, Command == cmMergeWithNextSection ? 1 : -1);
            break;
        case cmDeleteSection:
            DeleteSection(Manager, Doc);
            break;
        default:
            // Insert Section Break only opens its drop-down menu; the other identifiers of the
            // range request the refresh and nothing else.
            break;
        }
    }

    // The Format Brush's stored formats go onto the selection. Run directly, the selection
    // is let go afterwards; run by the tool-mode switch while selecting, it stays.
    static void ApplyBrush(TCommandManager& Manager, TDoc& Doc) {
        TOpArg Style = std::monostate{};
        if (!ParFormatClipboard.StyleName.empty()) Style = ParFormatClipboard.StyleName;
        Doc.PerformOperation(opFormatBrush, TOpArgs{FontFormatClipboard.CharFormat,
                                                    ParFormatClipboard.ParFormat, Style});
        if (!Manager.StateFlag(TCommandStateFlags::BrushApplying)) Doc.SetCaret(Doc.Caret, 4);
        PlayEvent(BrushAppliedSound);
    }

    static TSection* Highlighted(TDoc& Doc) {
        TSection* S = MainServices().Panels->HighlightedSection(Doc);
        return SectionIndex(Doc, S) >= 0 ? S : nullptr;
    }

    // Header and footer editing ends first: section commands work on the main text.
    static void LeaveHeaderFooter(TCommandManager& Manager, TDoc& Doc) {
        if (EditingHeaderFooter(Doc)) Manager.Execute(cmHeaderFooter);
    }

    static void GoToSection(TCommandManager& Manager, TDoc& Doc, bool Select) {
        TSection* S = Highlighted(Doc);
        if (!S) return;
        if (Select) {
            LeaveHeaderFooter(Manager, Doc);
        } else {
            // Going to the section leaves header and footer editing with the interface
            // refresh held off: the refresh follows once the caret stands in the section.
            TUIUpdatesLock Held;
            LeaveHeaderFooter(Manager, Doc);
        }
        Doc.UpdateSectionBounds();
        const int32_t First = S->FirstPar, Last = S->LastPar;
        if (!Select) {
            {
                TFlagScope NoScroll(Doc, dfNoScrollToCaret);
                Doc.SetCaretAt(First, 0, LineHintLater, 4);
            }
            DocLayout(Doc).ScrollCaretIntoView(1);
        } else {
            {
                TFlagScope Quiet(Doc, {dfStoreScrollOnly, dfNoSelectionRepaint});
                Doc.SetCaretAt(First, 0, LineHintLater, 4);
                DocLayout(Doc).ScrollCaretIntoView(1);
                Doc.SetSelection(First, 0, Last, Doc.Par(Last).CharCount(), 0);
            }
            PagePainting().RepaintView(Doc);
            // The caret goes back to the start of the selected section.
            Doc.CollapseSelectionToStart();
        }
        MainServices().Windows->FocusDocWindow(Doc);
    }

    static void MergeSections(TCommandManager& Manager, TDoc& Doc, int32_t Direction) {
        TSection* S = Highlighted(Doc);
        if (!S) return;
        LeaveHeaderFooter(Manager, Doc);
        const int32_t Index = SectionIndex(Doc, S) + Direction;
        if (Index < 0 || Index >= int32_t(Doc.SectionsByStart.size())) return;
        TSection* Other = Doc.SectionsByStart[size_t(Index)];
        Doc.PerformOperation(opAssignSection, TOpArgs{std::any(S), std::any(Other)});
    }

    // Deletes the highlighted section's text with its break. The last section has no break
    // of its own: a paragraph end typed before the previous section's break moves that break
    // into a paragraph of its own, which goes with the section. The text before then joins
    // the section that ends the document, which keeps the deleted section's settings.
    static void DeleteSection(TCommandManager& Manager, TDoc& Doc) {
        TSection* S = Highlighted(Doc);
        if (!S || Doc.Sections.size() < 2) return;
        LeaveHeaderFooter(Manager, Doc);
        Doc.UpdateSectionBounds();
        const int32_t Index = SectionIndex(Doc, S);
        const bool IsLast = Index == int32_t(Doc.SectionsByStart.size()) - 1;
        {
            TSensitiveOpScope Sensitive(Doc);
            auto Op = std::make_unique<TOperation>(&Doc, okDeleteText);
            TOperation* Open = Op.get();
            {
                TOperationScope Scope(Doc, Open);
                TDocPos From, To;
                MakePos(S->FirstPar, 0, From);
                MakePos(S->LastPar, Doc.Par(S->LastPar).CharCount(), To);
                if (IsLast && Index > 0) {
                    const int32_t P = S->FirstPar - 1;
                    Doc.SetCaretAt(P, std::max(0, Doc.Par(P).CharCount() - 1), LineHintLater, 4);
                    Doc.GetCharFormatAt(Doc.Caret, Doc.CurCharFormat);
                    Doc.UpdateInsertFormat(Doc.Caret, true);
                    TMemory Break;
                    Break.AppendByte(13);
                    Break.AppendByte(10);
                    Doc.TypeFormattedText(Break, 0);
                    MakePos(P + 1, 0, From);
                    MakePos(To.Par + 1, Doc.Par(To.Par + 1).CharCount(), To);
                }
                Doc.DeleteText(nullptr, From, To, efTakeLastPar | efNoSectionMerge);
            }
            if (Op->IsEmpty()) {
                Doc.PendingUpdate->Clear();
                Doc.StepUpdate->Clear();
            } else {
                // The selection after the operation is the document's, with its caret.
                Op->Finish();
                Doc.MergePendingUpdate();
                Doc.UpdateAfterEdit();
                if (!Doc.Flag(dfNoWindow)) Doc.RecordOperation(std::move(Op));
            }
        }
        PlayEvent(SectionDeletedSound);
        MainServices().Windows->FocusDocWindow(Doc);
    }
};

} // namespace
} // namespace section_commands

std::unique_ptr<TCommandHandler> MakeSectionCommands() {
    return std::make_unique<section_commands::TSectionCommands>();
}

} // namespace mv
