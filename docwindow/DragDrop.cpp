// Drag and drop of the selection. Inside the window the drag runs on the window's own mouse
// messages: a caret-shaped drop mark follows the pointer and the release moves or copies the
// selection as one operation. Beyond the window the same drag goes on as the system's drag
// and drop, offering the selection in the clipboard's formats. The window is a drop target as
// well: text, formatted content, pictures and files from other programs or from another
// document window are pasted at the drop point; a move between two document windows becomes
// one linked pair of operations, undone together.
#include <algorithm>
#include <exception>

#include "document/Doc.h"
#include "document/DocFlags.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/PerformOp.h"
#include "document/Selection.h"
#include "document/Services.h"
#include "docwindow/Clipboard.h"
#include "docwindow/DocForm.h"
#include "docwindow/HitTest.h"
#include "docwindow/Hooks.h"
#include "files/DocFiles.h"
#include "files/Hooks.h"
#include "foundation/CommandIds.h"
#include "foundation/MsgBox.h"
#include "foundation/OffscreenBitmaps.h"
#include "foundation/Options.h"
#include "foundation/SoundIds.h"
#include "foundation/SystemRoutines.h"
#include "layout/DocLayout.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DragDrop.h"

namespace mv {

namespace {

// Pixels the window's rectangle is widened by before the drag counts as leaving it.
constexpr int32_t LeaveMargin = 3;
// The command that inserts the clip library's highlighted clip.
// Characters of the character buffer that a note cannot hold.
constexpr uint8_t chSectionBreak = 3, chColumnBreak = 6, chPageBreak = 8;
// Edit flags of a drop: select the result, a range past the final mark takes the last
// paragraph; with smart spacing the spaces at the edit points are adjusted (one range) or
// the ranges are taken apart as words (several).
constexpr uint16_t DropFlags = 0x82, DropSmartSpaces = 0x20, DropSmartRanges = 0x40;

const char* const NoteEndMarkRefusal =
    "Sorry, but this action is not possible when the selection includes the last paragraph "
    "mark of a footnote/endnote.";
const char* const NotesRefusal = "Sorry, but this action is not possible in footnotes/endnotes.";

// The system drag started by a document window (one at a time): the document it came from
// and the operation that a drop into another document window recorded.
struct TSystemDrag {
    TDoc* SourceDoc = nullptr;
    TOperation* Partner = nullptr;
};
TSystemDrag& SystemDrag() {
    static TSystemDrag S;
    return S;
}


// The selection holds a break that a note cannot take, or a note reference.
bool SelectionHasNoteBreaker(TDoc& D) {
    const TCompoundFragment& Sel = *D.Selection;
    for (int32_t i = 0; i < Sel.Count(); ++i) {
        const TDocRange& R = *Sel.Ranges(i);
        for (int32_t p = std::max(0, R.From.Par); p <= R.To.Par && p < D.ParCount(); ++p) {
            const TPar& Par = D.Par(p);
            const int32_t From = p == R.From.Par ? std::max(0, R.From.Char) : 0;
            const int32_t To =
                p == R.To.Par ? std::min(R.To.Char, Par.CharCount()) : Par.CharCount();
            for (int32_t c = From; c < To; ++c) {
                const uint8_t Ch = Par.Chars.Data[c];
                if (Ch == chSectionBreak || Ch == chColumnBreak || Ch == chPageBreak) return true;
            }
        }
        if (D.RangeHasNoteRef(R)) return true;
    }
    return false;
}

// Event sounds off for a scope (activating a window plays its own sound otherwise).
class TSoundsOff {
public:
    TSoundsOff() { DocWindowServices().Sounds->DisableSounds(); }
    ~TSoundsOff() { DocWindowServices().Sounds->EnableSounds(); }
    TSoundsOff(const TSoundsOff&) = delete;
    TSoundsOff& operator=(const TSoundsOff&) = delete;
};

// The clipboard manager reads a drag's data in place of the clipboard for a scope.
class TDataObjectScope {
public:
    explicit TDataObjectScope(const platform::TDataObject& Data) {
        ClipboardManager().OpenDataObject(&Data);
    }
    ~TDataObjectScope() {
        ClipboardManager().Close();
        ClipboardManager().OpenDataObject(nullptr);
    }
    TDataObjectScope(const TDataObjectScope&) = delete;
    TDataObjectScope& operator=(const TDataObjectScope&) = delete;
};

// The window's drop target: the platform's callbacks go to the window.
class TDocDropTarget : public platform::TDropTarget {
public:
    explicit TDocDropTarget(TDocForm& AForm) : Form(AForm) {}
    ~TDocDropTarget() override {
        if (platform::DropTargetOf(Form.View()) == this) platform::RevokeDropTarget(Form.View());
    }
    uint32_t DragEnter(const platform::TDataObject& Data, uint32_t KeyState, TPoint Point,
                       uint32_t Allowed) override {
        return Form.DropTargetEnter(Data, KeyState, Point, Allowed);
    }
    uint32_t DragOver(uint32_t KeyState, TPoint Point, uint32_t Allowed) override {
        return Form.DropTargetOver(KeyState, Point, Allowed);
    }
    void DragLeave() override { Form.DropTargetLeave(); }
    uint32_t Drop(const platform::TDataObject& Data, uint32_t KeyState, TPoint Point,
                  uint32_t Allowed) override {
        return Form.DropTargetDrop(Data, KeyState, Point, Allowed);
    }

private:
    TDocForm& Form;
};

} // namespace

// ---- Registration ---------------------------------------------------------------------------

void TDocForm::RegisterAsDropTarget() {
    if (!FView) return;
    FDropTarget = std::make_shared<TDocDropTarget>(*this);
    platform::RegisterDropTarget(FView, FDropTarget.get());
}

uint32_t TDocForm::DropEffectFor(uint32_t KeyState, uint32_t Allowed) {
    const bool CtrlOnly = (KeyState & MK_CONTROL) && !(KeyState & MK_SHIFT);
    return CtrlOnly || !(Allowed & platform::deMove) ? platform::deCopy : platform::deMove;
}

// ---- The drag inside the window -------------------------------------------------------------

void TDocForm::DragMove(uint32_t /*Keys*/, int32_t /*X*/, int32_t /*Y*/, const THitInfo& Hit) {
    if (!Options.Edit.DragDrop || !FView) return;
    TDoc& D = Doc();
    UpdateAutoScroll();

    // The window's rectangle on the screen, a little wider: with the pointer beyond it the
    // drag leaves. The pointer decides, not the move's point: the auto-scroll timer replays
    // moves at points that drift outwards while the pointer rests. A drag from outside is
    // over the window by definition.
    const TPoint Origin = FView->ClientToScreen(TPoint{0, 0});
    int32_t Left = Origin.X - LeaveMargin, Top = Origin.Y - LeaveMargin;
    int32_t Width = FView->Width() + 2 * LeaveMargin, Height = FView->Height() + 2 * LeaveMargin;
    LeaveRoomForAutoHideTaskbar(Left, Top, Width, Height);
    const TPoint P = platform::GetCursorPos();
    const bool Inside = (FFlags & dwOleDragOver) ||
                        (P.X >= Left && P.X < Left + Width && P.Y >= Top && P.Y < Top + Height);
    if (!Inside) {
        if (!(FFlags & dwOleDragOver)) StartSystemDrag();
        return;
    }

    if (!SaveHost().IsActiveDoc(D)) {
        // A drag over another document window brings that window to the front.
        TSoundsOff Quiet;
        DocFiles(D).ActivateWindow();
    }
    ShowDragFeedback();

    const TDocPos DropPos = IsTextKind(Hit.Kind) && !D.IsParDimmed(Hit.Pos.Par) ? Hit.Pos : D.Caret;
    const bool SameAsCaret = ComparePos(DropPos, D.Caret) == 0 && DropPos.Line == D.Caret.Line;
    if (!(SameAsCaret && (FFlags & dwInsertMarkShown))) {
        TFlagScope KeepView(D, dfNoScrollToCaret);
        const TDocPos Old = D.Caret;
        TDocPos Target = DropPos;
        TDocSpan Word;
        // Whole words snap for the window's own selection; what comes in from outside is not
        // this document's selection (which may be cleared, or unrelated).
        const bool OwnWords =
            Options.Edit.SelWholeWords && !(FFlags & dwOleDragOver) && D.HasSelection();
        if (OwnWords) D.GetWordAt(DropPos, Word);
        if (OwnWords && Word.Count > 0 && D.AreRangesAtWordBounds(*D.Selection) &&
            !D.IsObjectSelected()) {
            // Whole words dragged land between words: at the nearer end of the word pointed at.
            const int32_t Start = Word.Pos.Char, End = Word.Pos.Char + Word.Count;
            MakePos(DropPos.Par, DropPos.Char - Start <= End - DropPos.Char ? Start : End, Target);
            Target.Line = LineHintEarlier;
        }
        D.SetCaret(Target, 0);
        const bool Moved = ComparePos(D.Caret, Old) != 0 || D.Caret.Line != Old.Line;
        if (Moved || !(FFlags & dwInsertMarkShown)) {
            TDocLayout& L = DocLayout(D);
            if (FFlags & dwInsertMarkShown) {
                // The old mark is erased where it was drawn.
                const TDocPos New = D.Caret;
                D.Caret = Old;
                L.UpdateCaretPos();
                L.InvertCaretMark();
                D.Caret = New;
                L.UpdateCaretPos();
            }
            L.InvertCaretMark();
            FFlags |= dwInsertMarkShown;
            FDesiredX = kNone;
        }
    }
    SetMouseCursor((FFlags & dwDragCopies) ? crDupText : crDragText);
}

// ---- The drag beyond the window -------------------------------------------------------------

void TDocForm::StartSystemDrag() {
    TDoc& D = Doc();
    const TDocWindowServices& Services = DocWindowServices();
    if (FFlags & dwAutoScrollTimer) FView->KillTimer(AutoScrollTimer);
    HideTransientMarks();
    FFlags &= ~(dwInsertMarkShown | dwAutoScrollTimer);
    FFlags |= dwDragHandedOver;
    if (Services.Status->StatusMode() != 0) Services.Status->SetStatusMode(0);

    platform::TItemsDataObject Data;
    if (!ClipboardManager().RenderSelection(D, Data.Items)) {
        FFlags &= ~dwDragHandedOver;
        WMCancelMode();
        return;
    }
    TSystemDrag& S = SystemDrag();
    S.SourceDoc = &D;
    S.Partner = nullptr;
    FDragCameBack = false;
    uint32_t Effect = platform::deNone;
    platform::TDragResult R = platform::TDragResult::Canceled;
    try {
        R = platform::DoDragDrop(FView, Data, platform::deCopy | platform::deMove, Effect);
    } catch (...) {
        S = TSystemDrag{};
        FFlags &= ~dwDragHandedOver;
        WMCancelMode();
        throw;
    }
    TOperation* Partner = S.Partner;
    S = TSystemDrag{};
    FFlags &= ~dwDragHandedOver;
    if (!CanProcess()) return;

    if (R == platform::TDragResult::Dropped && Effect == platform::deMove && D.HasSelection()) {
        // The moved selection leaves this document as the drag's other half.
        const TDocPos From = D.Selection->First()->From, To = D.Selection->Last()->To;
        TPerformResult Done;
        {
            TOpKindScope Named(D, okDragDrop);
            Done = D.PerformOperation(opDeleteText, {D.Selection.get(), From, To, uint16_t(0)});
        }
        if (Partner && Done.Recorded() && D.LastOperation() && Partner->Doc && Partner->Doc != &D) {
            TOperation::LinkPartners(*D.LastOperation(), *Partner);
            Partner->Kind = okDragDrop;
            Services.Documents->MovedBetweenWindows(D, *Partner->Doc);
        }
    }
    CaptureMouse();
    if (FDragCameBack && R == platform::TDragResult::Canceled) {
        // Back over the window with the button held: the drag goes on inside it.
        FDragCameBack = false;
        return;
    }
    WMCancelMode();
}

// ---- The release -----------------------------------------------------------------------------

void TDocForm::DropSelection(uint32_t Was, const THitInfo& Hit) {
    TDoc& D = Doc();
    if (!D.HasSelection()) return;
    const bool Copies = (Was & dwDragCopies) != 0;
    const TDocPos DropPos = D.Caret;

    if (D.HasSingleSelection()) {
        // Dropped on itself: nothing moves, the selection goes.
        const TDocRange& R = *D.Selection->First();
        const int A = ComparePos(DropPos, R.From), B = ComparePos(DropPos, R.To);
        if (Copies ? (A > 0 && B < 0) : (A >= 0 && B <= 0)) {
            D.ClearSelection(0);
            return;
        }
    }
    if (Was & dwInsertMarkShown) {
        if (D.SelectionHasNoteEndMark()) {
            ShowInfoMsg(NoteEndMarkRefusal);
            return;
        }
        const uint8_t Story = D.StoryOfPar(DropPos.Par);
        if ((Story == stFootnotes || Story == stEndnotes) && SelectionHasNoteBreaker(D)) {
            ShowInfoMsg(NotesRefusal);
            return;
        }
        uint16_t Flags = DropFlags;
        if (Options.Edit.WiseCutPaste) {
            if (D.HasSingleSelection() && D.IsRangeAtWordBounds(*D.Selection->First()))
                Flags |= DropSmartSpaces;
            else if (D.Selection->Count() > 1)
                Flags |= DropSmartRanges;
        }
        const TDocPos From = D.Selection->First()->From, To = D.Selection->Last()->To;
        D.PerformOperation(Copies ? opDuplicateText : opMoveText,
                           {D.Selection.get(), From, To, DropPos, Flags});
        if (Was & dwDragSoundPlayed) DocWindowServices().Sounds->PlayEvent(seDrop);
        return;
    }
    if (Hit.InSelection) {
        // A click inside the selection without a drag: the range pointed at leaves it.
        TDocRange Span;
        D.Selection->GetSpan(Span);
        const TCompoundFragment& Sel = *D.Selection;
        if (Sel.Count() == 1) {
            D.ClearSelection(0);
        } else {
            for (int32_t i = Sel.Count() - 1; i >= 0; --i)
                if (PosInRange(Hit.PointedChar, *Sel.Ranges(i))) {
                    D.Selection->Delete(i);
                    break;
                }
        }
        D.RedrawRange(Span);
        D.UpdateCurrentFormat();
        MainWindowRefresh().RequestUpdateUI();
    }
}

// ---- The drop target -------------------------------------------------------------------------

uint32_t TDocForm::DropTargetEnter(const platform::TDataObject& Data, uint32_t KeyState,
                                   TPoint /*Point*/, uint32_t Allowed) {
    FAutoScrollMsg.X = -1;
    FAutoScrollMsg.Y = -1;
    FOleDragAllowed = Allowed;
    FOleDragAcceptable = false;
    FOleDragEffect = platform::deNone;
    if (!CanProcess()) return platform::deNone;
    if (FFlags & dwDragHandedOver) {
        // The window's own drag came back over it: the system drag ends and the drag goes on
        // inside the window.
        FDragCameBack = true;
        platform::CancelDrag();
        return platform::deNone;
    }
    if (!Options.Edit.DragDrop) return platform::deNone;
    TDoc& D = Doc();
    {
        TDataObjectScope Reading(Data);
        TClipboardManager& Cm = ClipboardManager();
        Cm.Open();
        FOleDragIsClip = Data.HasFormat(cf::ClipLib);
        const bool Usable = Cm.CanPaste() || FOleDragIsClip || !Data.FilePaths().empty();
        FOleDragAcceptable = Usable && (Allowed & (platform::deCopy | platform::deMove)) != 0;
    }
    if (!FOleDragAcceptable) return platform::deNone;
    {
        TSoundsOff Quiet;
        if (!SaveHost().IsActiveDoc(D)) DocFiles(D).ActivateWindow();
    }
    HideDocCaret();
    FFlags |= dwDragPending | dwOleDragOver;
    FFlags &= ~dwDragSoundPlayed;
    if (!(FFlags & dwInsertMarkShown)) {
        DocLayout(D).InvertCaretMark();
        FFlags |= dwInsertMarkShown;
    }
    FOleDragEffect = DropEffectFor(KeyState, Allowed);
    FOleDragCopies = FOleDragEffect == platform::deCopy;
    return FOleDragEffect;
}

uint32_t TDocForm::DropTargetOver(uint32_t KeyState, TPoint Point, uint32_t Allowed) {
    if (FDragCameBack || !FOleDragAcceptable || !CanProcess() || !FView) return platform::deNone;
    FOleDragAllowed = Allowed;
    FOleDragEffect = DropEffectFor(KeyState, Allowed);
    FOleDragCopies = FOleDragEffect == platform::deCopy;
    const TPoint P = FView->ScreenToClient(Point);
    const int16_t OldX = FAutoScrollMsg.X, OldY = FAutoScrollMsg.Y;
    const uint32_t Kept = FAutoScrollStartTick;
    WMMouseMove(KeyState, P.X, P.Y);
    // The pointer resting over the window lets the auto-scroll delay run out.
    if (FAutoScrollMsg.X == OldX && FAutoScrollMsg.Y == OldY) FAutoScrollStartTick = Kept;
    return FOleDragEffect;
}

void TDocForm::DropTargetLeave() {
    FOleDragAcceptable = false;
    if (FDragCameBack) return;
    WMCancelMode();
}

uint32_t TDocForm::DropTargetDrop(const platform::TDataObject& Data, uint32_t KeyState,
                                  TPoint /*Point*/, uint32_t Allowed) {
    if (FDragCameBack || !CanProcess()) return platform::deNone;
    const bool Acceptable = FOleDragAcceptable;
    FOleDragAcceptable = false;
    WMCancelMode();
    if (!Acceptable || !Options.Edit.DragDrop) return platform::deNone;
    TDoc& D = Doc();
    const TDocWindowServices& Services = DocWindowServices();

    TDataObjectScope Reading(Data);
    TClipboardManager& Cm = ClipboardManager();
    Cm.Open();
    const bool Pasteable = Cm.CanPaste();
    const bool IsClip = Data.HasFormat(cf::ClipLib);
    Cm.Close();
    // A file manager offers its files as text as well: local files go in as files.
    const std::vector<std::string> Files = Data.FilePaths();
    {
        TFlagScope KeepView(D, dfNoScrollToCaret);
        D.SetCaret(4);
    }
    bool Done = false;
    {
        TSoundsOff Quiet;
        if (!Files.empty()) {
            Done = Services.Documents->OpenDroppedFiles(D, Files, (KeyState & MK_CONTROL) ? 2 : 1);
        } else if (Pasteable) {
            TOperation* Before = D.LastOperation();
            Done = Cm.Paste(D);
            TSystemDrag& S = SystemDrag();
            if (S.SourceDoc && S.SourceDoc != &D && D.LastOperation() != Before)
                S.Partner = D.LastOperation();
        } else if (IsClip) {
            // A clip of the clip library: the highlighted clip goes in at the drop point.
            TOperation* Before = D.LastOperation();
            Services.Commands->Execute(cmInsertClip);
            Done = D.LastOperation() != Before;
        }
    }
    Services.Sounds->PlayEvent(seDrop);
    // Nothing went in: no effect, so that a moving source keeps its data.
    return Done ? DropEffectFor(KeyState, Allowed) : platform::deNone;
}

} // namespace mv
