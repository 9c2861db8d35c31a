// Mouse buttons: clicks, double and triple clicks, dragging by characters, words, sentences,
// lines and paragraphs, column blocks, header and footer areas, the mouse tools of the main
// window, the middle button's auto-scroll and the shape of the pointer.
#include <algorithm>
#include <any>
#include <string>

#include "document/Bookmarks.h"
#include "document/Doc.h"
#include "document/DocFlags.h"
#include "document/FieldCodes.h"
#include "document/Fields.h"
#include "document/Par.h"
#include "document/PerformOp.h"
#include "document/Selection.h"
#include "document/SmallCommands.h"
#include "docwindow/DocForm.h"
#include "docwindow/HitTest.h"
#include "docwindow/Hooks.h"
#include "files/Encryption.h"
#include "foundation/Fonts.h"
#include "foundation/Hooks.h"
#include "foundation/Links.h"
#include "foundation/OffscreenBitmaps.h"
#include "foundation/Options.h"
#include "layout/DocLayout.h"
#include "layout/Page.h"
#include "platform/base/Clock.h"
#include "platform/ui/SystemMetrics.h"

namespace mv {

namespace {

// The text kinds other than the selection bar.
bool IsLineKind(uint8_t Kind) {
    return IsTextKind(Kind) && Kind != hkSelBar;
}

// Tools that select normally and then format the selection: no click sounds for them.
bool FormatsSelection(int Tool) {
    return Tool == mtBrush || Tool == mtHighlighter || Tool == mtFontColor;
}

// The key flags compared by "exactly": the buttons, Shift and Ctrl.
constexpr uint32_t KeyFlagMask = MK_LBUTTON | MK_RBUTTON | MK_SHIFT | MK_CONTROL | MK_MBUTTON;
bool KeysAre(uint32_t Keys, uint32_t Exactly) {
    return (Keys & KeyFlagMask) == Exactly;
}

constexpr int32_t sndClick = 13000;
constexpr int32_t sndDoubleClick = 13100;
constexpr int32_t sndFollowAddress = 10140;

constexpr int32_t cmdPageSettings = 260;
constexpr int32_t cmdToolNone = 700;
constexpr int32_t cmdUndo = 3840;
constexpr int32_t cmdFootnote = 5050;

TLine* MouseLineOf(TDoc& Doc, const TDocPos& Pos) {
    if (Pos.Par < 0 || Pos.Par >= Doc.ParCount()) return nullptr;
    TPar& P = Doc.Par(Pos.Par);
    if (P.Lines.empty()) return nullptr;
    int32_t L = Pos.Line;
    if (L < 0 || L >= P.LineCount()) L = P.FindLine(Pos.Char, 0, false);
    return P.Lines[size_t(std::clamp(L, 0, P.LineCount() - 1))].get();
}

int32_t LineEnd(const TLine& L) {
    return L.FirstChar + L.CharCount;
}

TDocPos At(int32_t Par, int32_t Char, int32_t Line = 0) {
    TDocPos P;
    P.Par = Par;
    P.Char = Char;
    P.Line = Line;
    return P;
}

TPage* PageAt(TDoc& Doc, int32_t Index) {
    TDocLayout& L = DocLayout(Doc);
    return Index >= 0 && Index < L.PageCount() ? L.Pages[size_t(Index)].get() : nullptr;
}

// The header (kind 1) or footer (kind 2) area a page shows.
TField* AreaOfPage(TDoc& Doc, int32_t PageIndex, uint8_t Kind) {
    TPage* P = PageAt(Doc, PageIndex);
    if (!P) return nullptr;
    return Kind == hkHeader ? P->Header : P->Footer;
}

uint32_t TickNow() {
    // 0 means "no double click"; a tick that happens to be 0 counts as 1.
    return std::max<uint32_t>(platform::GetTickCount(), 1);
}

} // namespace

// ---- Shared steps ------------------------------------------------------------------------------

bool TDocForm::MousePrologue(int32_t X, int32_t Y, bool ButtonDown) {
    TEncryptionManager& E = GetEncryptionManager();
    E.AddEntropy(uint8_t(X));
    E.AddEntropy(uint8_t(Y));
    if (ButtonDown && CanProcess()) EditHooks().HidePopupWindows();
    return CanProcess();
}

void TDocForm::TakeFocus() {
    if (CanFocus()) SetFocus();
}

void TDocForm::ForgetDesiredX() {
    FDesiredX = kNone;
    FPageKeyRect = TRect{};
}

bool TDocForm::OverHyperlink() const {
    return !FAtPointer.Links.empty() ||
           (!FAtPointer.Fields.empty() && FieldHasHyperlinkSwitch(FAtPointer.Fields.front()));
}

// Selects the whole story from the selection bar: the anchors and the caret go to its start,
// and the mouse tool applies to it.
void TDocForm::SelectAllFromMouse() {
    TDoc& D = Doc();
    D.SelectAll();
    const TDocPos Start = D.Selection->First()->From;
    D.SelAnchor = Start;
    FMouseAnchors.Start = FMouseAnchors.End = Start;
    SetCaretTo(Start);
    ApplyMouseTool();
}

void TDocForm::BeginMouseSelection(uint8_t Mode) {
    FFlags |= dwMouseSelecting;
    FMouseSelMode = Mode;
    CaptureMouse();
}

void TDocForm::StartCharMode(const THitInfo& Hit, bool ClearSelection) {
    TDoc& D = Doc();
    D.SetCaret(Hit.Pos, ClearSelection ? 4 : 0);
    FFlags |= dwMouseSelecting;
    FMouseSelMode = 0;
    // The caret may have stepped back before the break characters that end its line.
    D.SelAnchor = D.Caret;
    FMouseAnchors.Start = FMouseAnchors.End = D.Caret;
    FMouseAnchors.Clicked = Hit.Pos;
    CaptureMouse();
}

// Selects (or with Flags 4 adds) the line under the pointer and begins line mode there.
void TDocForm::SelectLineOf(const THitInfo& Hit, int32_t Flags) {
    TDoc& D = Doc();
    TLine* L = MouseLineOf(D, Hit.Pos);
    if (!L) return;
    const TDocPos Start = At(Hit.Pos.Par, L->FirstChar, L->LineIndex);
    D.SetSelection(Start.Par, Start.Char, Start.Par, LineEnd(*L), Flags);
    D.SelAnchor = Start;
    FMouseAnchors.LinePar = Hit.Pos.Par;
    FMouseAnchors.Line = L->LineIndex;
    FMouseAnchors.Start = FMouseAnchors.End = Start;
    SetCaretTo(Start);
    BeginMouseSelection(2);
}

// Selects (or with Flags 4 adds) the paragraph under the pointer and begins paragraph mode.
void TDocForm::SelectParagraphOf(const THitInfo& Hit, int32_t Flags) {
    TDoc& D = Doc();
    const int32_t P = Hit.Pos.Par;
    D.SetSelection(P, 0, P, D.Par(P).CharCount(), Flags);
    D.SelAnchor = At(P, 0);
    FMouseAnchors.Par = P;
    FMouseAnchors.Start = FMouseAnchors.End = D.SelAnchor;
    SetCaretTo(D.SelAnchor);
    BeginMouseSelection(3);
}

// A program cursor is loaded (and registered with the window layer) on first use; the shape
// becomes the window's and the current pointer shape.
void TDocForm::SetMouseCursor(int32_t Shape) {
    FMouseCursor = Shape;
    if (Shape > 0) LoadAppCursor(Shape);
    SetCursor(Shape);
    if (const auto& SetCurrent = FoundationHooks().SetCurrentCursor) SetCurrent(Shape);
}

// ---- Left button down --------------------------------------------------------------------------

void TDocForm::WMLButtonDown(uint32_t Keys, int32_t X, int32_t Y) {
    if (!MousePrologue(X, Y, true)) return;
    // A press that switched the header or footer area being edited is handled again on the
    // new area; one switch is all a press can make.
    if (LeftPress(Keys, X, Y)) LeftPress(Keys, X, Y);
}

bool TDocForm::LeftPress(uint32_t Keys, int32_t X, int32_t Y) {
    TDoc& D = Doc();
    const TDocWindowServices& Services = DocWindowServices();
    const int Tool = Services.MouseTools->MouseToolMode();
    THitInfo Hit;

    // Pressing a list label in bullet mode leaves the focus with the bullets toolbar.
    bool KeepFocusAway = false;
    if (BulletMode()) {
        HitTest(X, Y, Hit);
        KeepFocusAway = Hit.OnListLabel;
    }
    if (!KeepFocusAway) {
        TFlagScope NoScroll(D, dfNoScrollToCaret);
        TakeFocus();
    }

    // A click right after a Click & Type double click takes that formatting back.
    if (D.Flag(dfClickAndTypeRecorded)) {
        TFlagScope NoScroll(D, dfNoScrollToCaret);
        if (!Services.Commands->Execute(cmdUndo)) D.Undo();
        D.ClearFlag(dfClickAndTypeRecorded);
    }

    // A third press within the system's double-click time after a double click is a triple
    // click.
    const bool Triple = FLastDblClickTick != 0 &&
                        platform::GetTickCount() - FLastDblClickTick <= platform::DoubleClickTime();

    switch (Tool) {
    case mtHand:
        StartPan(X, Y);
        return false;
    case mtMagnifier:
        ZoomAtPoint(X, Y, true, Keys);
        return false;
    case mtFormatPicker:
        HitTest(X, Y, Hit);
        if (IsTextKind(Hit.Kind) && !D.IsParDimmed(Hit.Pos.Par)) {
            TCharFormat F;
            D.GetCharFormatAt(Hit.Pos, F);
            Services.Panels->AddFormatToPalette(F);
            Services.Commands->Execute(cmdToolNone);
        }
        return false;
    default:
        break;
    }

    HitTest(X, Y, Hit);
    if (!IsTextKind(Hit.Kind) || D.IsParDimmed(Hit.Pos.Par)) {
        if ((Hit.Kind == hkHeader || Hit.Kind == hkFooter) && D.EditedHeaderFooter) {
            if (TField* Area = AreaOfPage(D, Hit.Pos.Page, Hit.Kind)) {
                D.EditHeaderFooter(Area, Hit.Pos.Page);
                return true;
            }
        }
        return false;
    }

    // Where Click & Type is offered the caret lands without scrolling the view.
    TFlagScope ClickAndTypeScope(D);
    if (Hit.ClickAndType.Offered) ClickAndTypeScope.On(dfNoScrollToCaret);

    // Alt starts a column block, unless another modifier is held or a header or footer is
    // being edited.
    if ((Keys & MK_ALT) && KeysAre(Keys, MK_LBUTTON) && !D.EditedHeaderFooter) {
        D.SetCaret(Hit.Pos, 4);
        FColumnBlock.Anchor = FColumnBlock.Current = Hit.Pos;
        FColumnBlock.AnchorX = FColumnBlock.CurrentX = Hit.X;
        FFlags |= dwColumnBlock;
        CaptureMouse();
        return false;
    }

    if (!FormatsSelection(Tool)) Services.Sounds->PlayEvent(sndClick);

    if (KeysAre(Keys, MK_LBUTTON | MK_CONTROL) && !Hit.InSelection && !Hit.OnListLabel &&
        !OverHyperlink())
        CtrlPress(Hit);
    else
        PlainPress(Hit, Keys, X, Y, Triple);

    ForgetDesiredX();
    return false;
}

// Ctrl+click outside the selection: sentences, further ranges, addresses, lines, the story.
void TDocForm::CtrlPress(const THitInfo& Hit) {
    TDoc& D = Doc();
    const TDocPos& PC = Hit.PointedChar;
    if (IsLineKind(Hit.Kind)) {
        if (D.HasSelection()) {
            if (Hit.OverObject) {
                AddObjectToSelection(PC);
            } else {
                // Dragging on adds a new range (ExtendSelection adds while Ctrl is down).
                StartCharMode(Hit, false);
            }
        } else if (Hit.OnAddress) {
            FollowAddress(Hit);
        } else {
            TDocRange S;
            D.GetSentenceRange(Hit.Pos, S);
            FMouseAnchors.Sentence = S;
            D.SetSelection(S.From.Par, S.From.Char, S.To.Par, S.To.Char, 0);
            D.SelAnchor = S.From;
            FMouseAnchors.Start = FMouseAnchors.End = S.From;
            SetCaretTo(S.From);
            BeginMouseSelection(1);
        }
    } else if (Hit.Kind == hkSelBar) {
        if (D.HasSelection()) {
            SelectLineOf(Hit, 4);
        } else {
            SelectAllFromMouse();
            WMCancelMode();
        }
    }
}

// A web or e-mail address written as plain text, Ctrl+clicked with nothing selected. It
// opens by the rules hyperlinks follow: web pages and mail addresses at once, other schemes
// only after the warning, local programs and scripts never.
void TDocForm::FollowAddress(const THitInfo& Hit) {
    TDoc& D = Doc();
    D.SetCaret(Hit.Pos, 0);
    std::string Text;
    D.GetSpanText(Hit.AddressSpan, Text);
    if (!IsURLText(Text)) return;
    DocWindowServices().Sounds->PlayEvent(sndFollowAddress);
    OpenURLOrFile(Text);
}

void TDocForm::PlainPress(const THitInfo& Hit, uint32_t Keys, int32_t X, int32_t Y, bool Triple) {
    TDoc& D = Doc();
    const int Tool = DocWindowServices().MouseTools->MouseToolMode();
    const TDocPos& PC = Hit.PointedChar;

    if (KeysAre(Keys, MK_LBUTTON | MK_CONTROL) && Hit.InSelection && Triple) {
        SelectParagraphOf(Hit, 4);
        return;
    }
    if (KeysAre(Keys, MK_LBUTTON | MK_SHIFT)) {
        // The mouse anchors of an earlier drag may lie beyond an edited document; a selection
        // made by keys extends from its own anchor.
        if (!D.HasSelection()) {
            D.SelAnchor = D.Caret;
            FMouseAnchors.Start = FMouseAnchors.End = D.Caret;
        } else if (FMouseAnchors.Start.Par >= D.ParCount() ||
                   FMouseAnchors.End.Par >= D.ParCount()) {
            FMouseAnchors.Start = FMouseAnchors.End = D.SelAnchor;
        }
        ExtendSelection(Hit.Pos);
        ApplyMouseTool();
        return;
    }
    if (Hit.Kind == hkSelBar) {
        if (Hit.OnListLabel && Tool == mtNone) {
            BulletModePress(Hit, Keys & KeyFlagMask, Triple ? 3 : 1);
        } else if (Hit.ClickAndType.Offered) {
            StartCharMode(Hit, true);
        } else if (Triple) {
            SelectAllFromMouse();
        } else {
            SelectLineOf(Hit, 0);
        }
        return;
    }

    // Text kinds.
    if (!D.HasSelection() && OverHyperlink()) {
        FFlags |= dwLinkClickPending;
        FPendingLinkClick = TPoint{X, Y};
    }
    if (!Hit.InSelection) {
        if (Hit.OverObject)
            SelectObjectAt(PC, Hit.ObjectRect);
        else
            StartCharMode(Hit, true);
        return;
    }
    if (Triple) {
        SelectParagraphOf(Hit, 0);
        return;
    }
    if (Hit.OverObject && Hit.Handle >= 1 && Hit.Handle <= 8) {
        BeginObjectResize(Hit, X, Y);
        return;
    }
    if (Options.Edit.DragDrop || D.Selection->Count() > 1) {
        // The selection may be dragged away; a release without a move collapses it.
        if (D.Selection->ColumnBlock) {
            FFlags |= dwDownInSelection;
        } else {
            FFlags |= dwDragPending;
            FFlags &= ~dwDragSoundPlayed;
            FFlags |= (Keys & MK_CONTROL) ? dwDragCopies : dwDownInSelection;
        }
        D.SetCaret(Hit.Pos, 0);
        CaptureMouse();
    } else {
        D.SetCaret(Hit.Pos, 4);
    }
}

// ---- Pointer moves -----------------------------------------------------------------------------

void TDocForm::WMMouseMove(uint32_t Keys, int32_t X, int32_t Y) {
    if (!MousePrologue(X, Y, false)) return;
    if (FFlags & dwDragHandedOver) return;
    TDoc& D = Doc();
    const int Tool = DocWindowServices().MouseTools->MouseToolMode();

    if (FFlags & dwMiddleScroll) {
        const int Row = Y < FAnchorPoint.Y - 16 ? 0 : Y > FAnchorPoint.Y + 16 ? 2 : 1;
        int Column = X < FAnchorPoint.X - 16 ? 0 : X > FAnchorPoint.X + 16 ? 2 : 1;
        const TDocLayout& L = DocLayout(D);
        if (L.ViewSize.cx <= FViewWidth || (L.FitMode >= 1 && L.FitMode <= 4)) Column = 1;
        SetMouseCursor(crWhlScl00 + 3 * Row + Column);
        return;
    }
    if (Tool == mtHand) {
        if (FFlags & dwPanning) PanMove(X, Y);
        SetMouseCursor((FFlags & dwPanning) ? crFist : crHand);
        return;
    }
    if (Tool == mtMagnifier) {
        SetMouseCursor(crMagnGlass);
        return;
    }

    THitInfo Hit;
    HitTest(X, Y, Hit);
    const bool InText = IsTextKind(Hit.Kind) && !D.IsParDimmed(Hit.Pos.Par);
    if (!InText && !(FFlags & (dwDragPending | dwResizing))) {
        if (FFlags & (dwMouseSelecting | dwColumnBlock))
            UpdateAutoScroll();
        else
            SetMouseCursor((Hit.Kind == hkHeader || Hit.Kind == hkFooter) && D.EditedHeaderFooter
                               ? crNormCar
                               : platform::crArrow);
        return;
    }

    // A move means the press inside the selection no longer collapses it on release, and
    // counts towards the end of the triple-click window.
    FFlags &= ~dwDownInSelection;
    if (FMoveCountdown > 0 && --FMoveCountdown == 0) FLastDblClickTick = 0;

    if (FFlags & dwMouseSelecting) {
        UpdateAutoScroll();
        DragSelection(Hit, Keys);
        return;
    }
    if (FFlags & dwDragPending) {
        DragMove(Keys, X, Y, Hit); // DragDrop.cpp
        return;
    }
    if (FFlags & dwResizing) {
        ObjectResizeMove(X, Y);
        return;
    }
    if (FFlags & dwColumnBlock) {
        UpdateAutoScroll();
        TColumnBlockState State = FColumnBlock;
        State.Current = Hit.Pos;
        State.CurrentX = Hit.X;
        SelectColumnBlock(State);
        SetMouseCursor(Tool == mtBrush         ? crFBrNormArr
                       : Tool == mtHighlighter ? crHltNormArr
                       : Tool == mtFontColor   ? crFntClrNormArr
                                               : platform::crArrow);
        return;
    }
    HoverCursor(Hit, Keys);
}

// Extends the mouse selection to the hit, by the granularity of the mode.
void TDocForm::DragSelection(const THitInfo& Hit, uint32_t Keys) {
    TDoc& D = Doc();
    // A mouse selection never leaves its story.
    if (D.StoryOfPar(Hit.Pos.Par) != D.StoryOfPar(FMouseAnchors.Start.Par)) return;
    TFlagScope KeepView(D, dfNoScrollToCaret);
    const int32_t AddFlags = KeysAre(Keys, MK_LBUTTON | MK_CONTROL) ? 4 : 0;

    switch (FMouseSelMode) {
    case 0:
        // Back on the pressed position after dragging ahead of it: the selection shrinks to
        // nothing at the anchor instead of keeping a stale end.
        if (ComparePos(Hit.Pos, FMouseAnchors.Clicked) == 0 &&
            ComparePos(D.SelAnchor, FMouseAnchors.Clicked) < 0)
            ExtendSelection(D.SelAnchor);
        else
            ExtendSelection(Hit.Pos);
        break;
    case 4:
        ExtendSelection(Hit.Pos);
        break;
    case 1: {
        TDocRange W;
        D.GetSentenceRange(Hit.Pos, W);
        const TDocRange& A = FMouseAnchors.Sentence;
        TDocRange New;
        TDocPos Anchor, CaretPos;
        if (ComparePos(W.From, A.From) <= 0) {
            New = TDocRange{W.From, A.To};
            Anchor = A.To;
            CaretPos = New.From;
        } else {
            New = TDocRange{A.From, W.To};
            Anchor = A.From;
            CaretPos = New.To;
        }
        const TDocRange* First = D.Selection->First();
        if (!First || !RangesEqual(New, *First)) {
            D.SetSelection(New.From.Par, New.From.Char, New.To.Par, New.To.Char, 0);
            D.SelAnchor = Anchor;
            SetCaretTo(CaretPos);
        }
        break;
    }
    case 2: {
        TLine* Hl = MouseLineOf(D, Hit.Pos);
        TLine* Al = MouseLineOf(D, At(FMouseAnchors.LinePar, 0, FMouseAnchors.Line));
        if (!Hl || !Al) break;
        const int32_t HPar = Hit.Pos.Par, APar = FMouseAnchors.LinePar;
        const bool After = HPar > APar || (HPar == APar && Hl->LineIndex > Al->LineIndex);
        TDocPos From, To, Anchor, CaretPos;
        if (After) {
            From = At(APar, Al->FirstChar, Al->LineIndex);
            To = At(HPar, LineEnd(*Hl), Hl->LineIndex);
            Anchor = From;
            CaretPos = To;
        } else {
            From = At(HPar, Hl->FirstChar, Hl->LineIndex);
            To = At(APar, LineEnd(*Al), Al->LineIndex);
            Anchor = To;
            CaretPos = From;
        }
        D.SetSelection(From.Par, From.Char, To.Par, To.Char, AddFlags);
        D.SelAnchor = Anchor;
        SetCaretTo(CaretPos);
        break;
    }
    case 3: {
        const int32_t A = FMouseAnchors.Par, H = Hit.Pos.Par;
        if (A < H) {
            D.SetSelection(A, 0, H, D.Par(H).CharCount(), AddFlags);
            D.SelAnchor = At(A, 0);
            SetCaretTo(At(H, D.Par(H).CharCount()));
        } else {
            D.SetSelection(H, 0, A, D.Par(A).CharCount(), AddFlags);
            D.SelAnchor = At(A, D.Par(A).CharCount());
            SetCaretTo(At(H, 0));
        }
        break;
    }
    default:
        break;
    }
    ForgetDesiredX();
    if (FMouseSelMode == 0 || FMouseSelMode == 1 || FMouseSelMode == 4) TextCursor(Hit);
}

// The pointer while no mode runs.
void TDocForm::HoverCursor(const THitInfo& Hit, uint32_t Keys) {
    TDoc& D = Doc();
    const int Tool = DocWindowServices().MouseTools->MouseToolMode();
    if (Hit.ClickAndType.Offered && Tool == mtNone) {
        SetMouseCursor(Hit.ClickAndType.Cursor);
        return;
    }
    if (!IsTextKind(Hit.Kind)) {
        SetMouseCursor(platform::crArrow);
        return;
    }
    if (Hit.Kind == hkSelBar) {
        SetMouseCursor(Tool == mtBrush          ? crFBrSelLine
                       : Tool == mtHighlighter  ? crHltSelLine
                       : Tool == mtFontColor    ? crFntClrSelLine
                       : Tool == mtFormatPicker ? crFmtPick
                       : Hit.OnListLabel        ? crSelBul
                                                : crSelLine);
        return;
    }
    if (OverHyperlink()) {
        const bool Ctrl = (Keys & MK_CONTROL) != 0;
        const bool Finger = Options.Edit.CtrlClkToFollowHLink ? Ctrl : !(D.HasSelection() && Ctrl);
        if (Finger) {
            SetMouseCursor(crFinger);
            return;
        }
    }
    if (Hit.NoteRef || Hit.NoteNumber) {
        SetMouseCursor(crFootnote);
        return;
    }
    if (Hit.InSelection) {
        if (Tool == mtFormatPicker) {
            SetMouseCursor(crFmtPick);
        } else if (Hit.OverObject) {
            // Over the selected object: the sizing shape of the handle under the pointer.
            static constexpr platform::TCursor ByHandle[9] = {
                platform::crArrow,    platform::crSizeNWSE, platform::crSizeNS,
                platform::crSizeNESW, platform::crSizeWE,   platform::crSizeWE,
                platform::crSizeNESW, platform::crSizeNS,   platform::crSizeNWSE};
            SetMouseCursor(ByHandle[Hit.Handle <= 8 ? Hit.Handle : 0]);
        } else {
            SetMouseCursor(platform::crArrow);
        }
        return;
    }
    if (Hit.OverObject) {
        SetMouseCursor(crSelObj);
        return;
    }
    if (Hit.OnAddress && !D.HasSelection() &&
        (KeysAre(Keys, MK_CONTROL) || KeysAre(Keys, MK_LBUTTON | MK_CONTROL))) {
        SetMouseCursor(crFinger);
        return;
    }
    TextCursor(Hit);
}

// The text pointer of the tool, upright or slanted like the text under it.
void TDocForm::TextCursor(const THitInfo& Hit) {
    TDoc& D = Doc();
    const int Tool = DocWindowServices().MouseTools->MouseToolMode();
    if (Tool == mtFormatPicker) {
        SetMouseCursor(crFmtPick);
        return;
    }
    const int32_t Italic = D.IsItalicAt(Hit.Pos.Par, Hit.Pos.Char) ? 1 : 0;
    const int32_t Base = Tool == mtHighlighter ? crHltNormCar
                         : Tool == mtFontColor ? crFntClrNormCar
                         : Tool == mtBrush     ? crFBrNormCar
                                               : crNormCar;
    SetMouseCursor(Base + Italic);
}

// ---- Left button up ----------------------------------------------------------------------------

void TDocForm::WMLButtonUp(uint32_t Keys, int32_t X, int32_t Y) {
    if (!MousePrologue(X, Y, false)) return;
    if (FollowPendingLink(Keys, X, Y)) return; // ContextMenu.cpp
    TDoc& D = Doc();
    THitInfo Hit;
    HitTest(X, Y, Hit);
    const uint32_t Was = FFlags;
    // A press inside the selection and no move since: the caret stays where the press put it.
    if (Was & dwDownInSelection) D.ClearSelection(0);
    // The end of a resize ends the mode itself before it applies the new size.
    if ((Was & dwResizing) && !(Was & dwDragPending))
        EndObjectResize();
    else if (D.IsMouseTracking())
        WMCancelMode();
    if ((Was & dwDragPending) && D.HasSelection()) DropSelection(Was, Hit); // DragDrop.cpp
    if (Was & (dwMouseSelecting | dwColumnBlock)) ApplyMouseTool();
}

// ---- Double click ------------------------------------------------------------------------------

void TDocForm::WMLButtonDblClk(uint32_t Keys, int32_t X, int32_t Y) {
    if (!MousePrologue(X, Y, true)) return;
    const TDocWindowServices& Services = DocWindowServices();
    const int Tool = Services.MouseTools->MouseToolMode();
    if (Tool == mtHand || Tool == mtFormatPicker) return;
    if (Tool == mtMagnifier) {
        ZoomAtPoint(X, Y, true, Keys);
        return;
    }
    THitInfo Hit;
    HitTest(X, Y, Hit);
    if (!Services.Sounds->IsEventDisabled(sndClick) && !FormatsSelection(Tool))
        Services.Sounds->PlayEvent(sndDoubleClick);
    DoubleClick(Hit, Keys);
    ForgetDesiredX();
}

void TDocForm::DoubleClick(const THitInfo& Hit, uint32_t Keys) {
    TDoc& D = Doc();
    const TDocWindowServices& Services = DocWindowServices();
    const TDocPos& PC = Hit.PointedChar;

    if (Hit.Kind == hkHeader || Hit.Kind == hkFooter) {
        if (!D.EditedHeaderFooter) {
            const TDocPos Return = At(0, 0);
            D.ToggleHeaderFooter(AreaOfPage(D, Hit.Pos.Page, Hit.Kind), Hit.Pos.Page, &Return);
        }
        return;
    }
    if (IsTextKind(Hit.Kind) && D.IsParDimmed(Hit.Pos.Par)) {
        // Between the body and the headers and footers, the caret on the clicked place.
        D.ToggleHeaderFooter(nullptr, 0, &Hit.Pos);
        return;
    }
    if (Hit.ClickAndType.Offered) {
        D.ClearSelection(0);
        D.PerformOperation(opClickAndTypeFormat, TOpArgs{std::any(Hit.ClickAndType.Request())});
        return;
    }
    if (Hit.Kind == hkOutside) {
        if (D.ViewMode != vmPrintLayout) return;
        if (Hit.OnNoteSeparator && Hit.SeparatorLine) {
            const TLine& L = *Hit.SeparatorLine;
            const int32_t Par = L.Par ? L.Par->Index : 0;
            if (!D.EditedHeaderFooter) {
                D.SetCaretAt(Par, L.FirstChar, LineHintLater, 0);
                Services.Commands->Execute(cmdFootnote);
            } else {
                const TDocPos None = At(kNone, kNone);
                D.ToggleHeaderFooter(nullptr, kNone, &None);
                D.SetCaretAt(Par, L.FirstChar, LineHintLater, 0);
            }
        } else {
            Services.Commands->Execute(cmdPageSettings);
        }
        return;
    }
    if (Hit.Kind == hkSelBar) {
        if (Hit.OnListLabel && Services.MouseTools->MouseToolMode() == mtNone) {
            BulletModePress(Hit, Keys & KeyFlagMask, 2);
            FLastDblClickTick = TickNow();
            return;
        }
        SelectParagraphOf(Hit, KeysAre(Keys, MK_LBUTTON | MK_CONTROL) ? 4 : 0);
        FLastDblClickTick = TickNow();
        FMoveCountdown = 3;
        return;
    }

    // Text kinds.
    if (Hit.OverObject) {
        ObjectDoubleClick(Hit.Pos, PC);
        return;
    }
    if (!(Keys & MK_CONTROL) && SymbolFieldDoubleClick()) return;

    TDocSpan W;
    D.GetWordAt(Hit.Pos, W);
    if (!(Keys & MK_CONTROL)) {
        if (Hit.NoteRef && Hit.NoteRef->NoteText) {
            // From a note's reference mark to its text.
            const TDocRange R = D.GetFieldRange(Hit.NoteRef->NoteText);
            D.SetCaretAt(R.From.Par, R.From.Char, LineHintEarlier, 0);
            DocLayout(D).ScrollCaretIntoView(1);
            return;
        }
        const uint8_t Story = D.StoryOfPar(Hit.Pos.Par);
        if (Hit.NoteNumber && (Story == 1 || Story == 2)) {
            // From a note's own number back to its reference mark.
            TField* Note = D.FindFieldAt(Hit.Pos, nullptr, {}, 255, fkNoteText);
            if (Note && Note->NoteRef) {
                const TDocRange R = D.GetFieldRange(Note->NoteRef);
                D.SetCaretAt(R.From.Par, R.From.Char, LineHintLater, 0);
                return;
            }
        }
    }

    const int32_t Flags = (Keys & MK_CONTROL) ? 4 : 0;
    const TDocPos& CU = Hit.CharUnder;
    const bool OutsideWord =
        CU.Char != kNone && (W.Count == 0 || CU.Par != W.Pos.Par || CU.Char < W.Pos.Char ||
                             CU.Char >= W.Pos.Char + W.Count);
    TDocPos Start, End;
    if (OutsideWord) {
        // Punctuation that belongs to no word is selected on its own.
        Start = At(CU.Par, CU.Char);
        End = At(CU.Par, CU.Char + 1);
    } else {
        Start = At(W.Pos.Par, W.Pos.Char);
        End = At(W.Pos.Par, W.Pos.Char + W.Count);
    }
    D.SetSelection(Start.Par, Start.Char, End.Par, End.Char, Flags);
    Start.Line = Hit.Pos.Line;
    D.SelAnchor = Start;
    FMouseAnchors.Start = Start;
    FMouseAnchors.End = End;
    SetCaretTo(Start);
    BeginMouseSelection(4);
    FLastDblClickTick = TickNow();
    FMoveCountdown = 3;
}

// A double click on a SYMBOL field selects it and shows its character in the Insert Symbol
// window; true when it was one.
bool TDocForm::SymbolFieldDoubleClick() {
    TDoc& D = Doc();
    if (FAtPointer.Fields.empty()) return false;
    TField* F = FAtPointer.Fields.front();
    if (!F || F->Kind != fkField || F->FieldType != ftSymbol) return false;
    const TDocRange R = D.GetFieldRange(F);
    // A note mark that holds the field's start takes the double click itself.
    for (uint8_t Kind : {uint8_t(fkNoteRef), uint8_t(fkNoteNumber)})
        if (D.FindFieldAt(R.From, nullptr, {}, 255, Kind)) return false;
    int32_t Code = 0;
    std::string Font;
    ParseSymbolCode(F->Code, Code, Font);
    const int32_t Family = FontManager ? FontManager->IndexOfFamily(Font) : -1;
    if (Code < 256 && Family >= 0 && FontManager->Families[size_t(Family)]->Charset == 2)
        Code += 0xF000;
    D.SetSelection(R.From.Par, R.From.Char, R.To.Par, R.To.Char, 0);
    if (Family < 0) Font = "Symbol";
    DocWindowServices().Panels->ShowInsertSymbol(Font, Code);
    return true;
}

// ---- Middle and right buttons ------------------------------------------------------------------

void TDocForm::WMMButtonDown(uint32_t, int32_t X, int32_t Y) {
    if (!MousePrologue(X, Y, true)) return;
    WMCancelMode();
    TakeFocus();
    FFlags |= dwMiddleScroll;
    FAnchorPoint = TPoint{X, Y};
    CaptureMouse();
    DrawScrollAnchor();
    DocWindowServices().MouseTools->RequestCursorRefresh();
}

void TDocForm::WMMButtonUp(uint32_t, int32_t X, int32_t Y) {
    if (!MousePrologue(X, Y, false)) return;
    WMCancelMode();
}

void TDocForm::WMRButtonUp(uint32_t, int32_t X, int32_t Y) {
    if (!MousePrologue(X, Y, false)) return;
    if (Doc().IsMouseTracking()) WMCancelMode();
}

void TDocForm::WMRButtonDblClk(uint32_t Keys, int32_t X, int32_t Y) {
    if (!MousePrologue(X, Y, true)) return;
    if (DocWindowServices().MouseTools->MouseToolMode() == mtMagnifier)
        ZoomAtPoint(X, Y, false, Keys);
}

} // namespace mv
