// What the mouse handlers leave to the window: extending a drag selection (with whole-word
// snapping), the column block, the mouse tools applied to a new selection, the band of an
// object being resized and zooming at a point with the magnifying glass.
#include <algorithm>
#include <any>
#include <cmath>
#include <cstdio>

#include "document/Doc.h"
#include "document/DocObjects.h"
#include "document/Operations.h"
#include "document/Par.h"
#include "document/PerformOp.h"
#include "document/Sections.h"
#include "document/Services.h"
#include "docwindow/DocForm.h"
#include "docwindow/HitTest.h"
#include "docwindow/Hooks.h"
#include "foundation/CommandIds.h"
#include "foundation/Options.h"
#include "foundation/SoundIds.h"
#include "foundation/SystemRoutines.h"
#include "layout/DocLayout.h"
#include "layout/LineLayout.h"
#include "platform/base/Encoding.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/ui/Keys.h"

namespace mv {

namespace {

// Operation kinds that name the mouse tools' operations.
enum : uint8_t { okHighlight = 11, okFontColor = 12 };

TDocPos MakeAt(int32_t Par, int32_t Char) {
    TDocPos P;
    P.Par = Par;
    P.Char = Char;
    return P;
}

// The index of the line of Pos: its line hint when that is a line of the paragraph holding
// the character, else the line found by the character.
int32_t LineOf(const TPar& P, const TDocPos& Pos) {
    if (P.Lines.empty()) return 0;
    if (Pos.Line >= 0 && Pos.Line < P.LineCount()) {
        const TLine& L = *P.Lines[size_t(Pos.Line)];
        if (Pos.Char >= L.FirstChar && Pos.Char <= L.FirstChar + L.CharCount) return Pos.Line;
    }
    return std::clamp(P.FindLine(Pos.Char, 0, false), 0, P.LineCount() - 1);
}

// Character boundaries of a line (the whole paragraph before it is laid out).
void LineSpan(const TPar& P, int32_t Line, int32_t& Start, int32_t& Count) {
    if (P.Lines.empty()) {
        Start = 0;
        Count = P.CharCount();
        return;
    }
    const TLine& L = *P.Lines[size_t(Line)];
    Start = L.FirstChar;
    Count = L.CharCount;
}

// Zoomed pixels to the layout's pixels at 100 % (the units of a line's character x).
int32_t Unzoom(const TDoc& Doc, int32_t X) {
    const int32_t Zoom = DocLayout(Doc).Zoom;
    return Zoom > 0 && Zoom != 100 ? MulDiv(X, 100, Zoom) : X;
}

// Keeps V within Lo..Hi; a range turned upside down (limits of a tiny object) gives Lo.
int32_t Limit(int32_t V, int32_t Lo, int32_t Hi) {
    return std::max(Lo, std::min(V, Hi));
}

// The edges a handle moves.
struct THandleEdges {
    bool Left, Top, Right, Bottom;
};
THandleEdges EdgesOf(uint8_t Handle) {
    switch (Handle) {
    case 1:
        return {true, true, false, false};
    case 2:
        return {false, true, false, false};
    case 3:
        return {false, true, true, false};
    case 4:
        return {true, false, false, false};
    case 5:
        return {false, false, true, false};
    case 6:
        return {true, false, false, true};
    case 7:
        return {false, false, false, true};
    case 8:
        return {false, false, true, true};
    default:
        return {false, false, false, false};
    }
}
bool IsCorner(uint8_t Handle) {
    return Handle == 1 || Handle == 3 || Handle == 6 || Handle == 8;
}

// A frame of one pixel drawn inverted, each pixel once, so that drawing it again erases it.
void InvertFrame(platform::TDeviceContext& DC, const TRect& R) {
    if (R.Right <= R.Left || R.Bottom <= R.Top) return;
    DC.InvertRect(TRect{R.Left, R.Top, R.Right, R.Top + 1});
    if (R.Bottom - R.Top < 2) return;
    DC.InvertRect(TRect{R.Left, R.Bottom - 1, R.Right, R.Bottom});
    if (R.Bottom - R.Top < 3) return;
    DC.InvertRect(TRect{R.Left, R.Top + 1, R.Left + 1, R.Bottom - 1});
    if (R.Right - R.Left >= 2) DC.InvertRect(TRect{R.Right - 1, R.Top + 1, R.Right, R.Bottom - 1});
}

} // namespace

// ---- Extending a drag selection -----------------------------------------------------------

void TDocForm::ExtendSelection(const TDocPos& Pos) {
    TDoc& D = Doc();
    if (D.ParCount() == 0) return;
    // Ctrl held now makes the result one more range of a multi-range selection.
    const bool Ctrl = IsKeyDown(platform::VK_CONTROL);
    const int32_t AddFlag = Ctrl ? 4 : 0;
    const TDocPos Anchor = FMouseAnchors.Start;

    if (!Options.Edit.SelWholeWords && FMouseSelMode != 4) {
        const TDocPos A = D.SelAnchor;
        D.SetSelection(A.Par, A.Char, Pos.Par, Pos.Char, AddFlag);
        SetCaretTo(D.HasSelection() ? Pos : A);
        return;
    }

    TDocPos Lo = ComparePos(Anchor, Pos) <= 0 ? Anchor : Pos;
    TDocPos Hi = ComparePos(Anchor, Pos) <= 0 ? Pos : Anchor;
    if (FMouseSelMode == 4) {
        // The double-clicked word always stays selected.
        TDocRange W{FMouseAnchors.Start, FMouseAnchors.End};
        if (IsRangeEmpty(W)) {
            TDocSpan S;
            D.GetWordAt(Anchor, S);
            PosLenToRange(S, W);
        }
        if (ComparePos(W.From, Lo) < 0) Lo = W.From;
        if (ComparePos(W.To, Hi) > 0) Hi = W.To;
    }

    if (!SamePlace(Lo, Hi)) {
        // An end at the start of a paragraph stops after the previous paragraph's mark; a start
        // after a paragraph mark begins the next paragraph.
        if (Hi.Char == 0 && Hi.Par > 0) Hi = MakeAt(Hi.Par - 1, D.Par(Hi.Par - 1).CharCount());
        if (Lo.Par >= 0 && Lo.Par < D.ParCount() - 1 && Lo.Char >= D.Par(Lo.Par).CharCount())
            Lo = MakeAt(Lo.Par + 1, 0);
        if (ComparePos(Lo, Hi) > 0) Hi = Lo;

        // Whole words: the start goes back to the start of its word unless it stands right
        // after that word; the end goes on to the end of its word unless it stands right after
        // a paragraph mark or break, or at a word's start.
        TDocPos NewLo = Lo, NewHi = Hi;
        TDocSpan S;
        D.GetWordAt(Lo, S);
        if (S.Count > 0 && Lo.Char != S.Pos.Char + S.Count) NewLo = MakeAt(Lo.Par, S.Pos.Char);
        D.GetWordAt(Hi, S);
        const TPar& HiPar = D.Par(Hi.Par);
        const bool AfterBreak = Hi.Char > 0 && Hi.Char <= HiPar.CharCount() &&
                                HiPar.Chars.Data[Hi.Char - 1] >= 2 &&
                                HiPar.Chars.Data[Hi.Char - 1] <= 8;
        if (S.Count > 0 && !AfterBreak && Hi.Char != S.Pos.Char)
            NewHi = MakeAt(Hi.Par, S.Pos.Char + S.Count);
        if (!SamePlace(NewLo, NewHi)) {
            Lo = NewLo;
            Hi = NewHi;
        }
    }

    if (D.Selection->Count() <= 1 && !Ctrl) {
        const TDocRange& R = *D.Selection->First();
        if (SamePlace(R.From, Lo) && SamePlace(R.To, Hi)) return;
    }

    D.SetSelection(Lo.Par, Lo.Char, Hi.Par, Hi.Char, AddFlag);
    if (D.HasSelection()) {
        D.SelAnchor = ComparePos(Pos, Anchor) <= 0 ? Hi : Lo;
        SetCaretTo(ComparePos(Lo, D.SelAnchor) < 0 ? Lo : Hi);
    } else {
        SetCaretTo(Anchor);
    }
}

// ---- Column blocks --------------------------------------------------------------------------

void TDocForm::SelectColumnBlock(const TColumnBlockState& State) {
    if (SamePlace(State.Current, FColumnBlock.Current) && State.CurrentX == FColumnBlock.CurrentX)
        return;
    TDoc& D = Doc();
    if (D.ParCount() == 0) return;
    auto ValidPos = [&](TDocPos P) {
        P.Par = std::clamp(P.Par, 0, D.ParCount() - 1);
        P.Char = std::clamp(P.Char, 0, D.Par(P.Par).CharCount());
        return P;
    };

    // The span to repaint: the old block widened to the new pointer position.
    TDocRange Span;
    const bool OldForward = ComparePos(FColumnBlock.Anchor, FColumnBlock.Current) <= 0;
    Span.From = ValidPos(OldForward ? FColumnBlock.Anchor : FColumnBlock.Current);
    Span.To = ValidPos(OldForward ? FColumnBlock.Current : FColumnBlock.Anchor);
    const TDocPos NewPos = ValidPos(State.Current);
    if (ComparePos(NewPos, Span.From) < 0) Span.From = NewPos;
    if (ComparePos(NewPos, Span.To) > 0) Span.To = NewPos;

    FColumnBlock = State;
    const bool Forward = ComparePos(State.Anchor, State.Current) <= 0;
    TDocPos First = ValidPos(Forward ? State.Anchor : State.Current);
    TDocPos Last = ValidPos(Forward ? State.Current : State.Anchor);
    const int32_t FirstLine = LineOf(D.Par(First.Par), First);
    const int32_t LastLine = LineOf(D.Par(Last.Par), Last);
    int32_t Start, Count;
    LineSpan(D.Par(First.Par), FirstLine, Start, Count);
    First.Char = Start;
    First.Line = FirstLine;
    LineSpan(D.Par(Last.Par), LastLine, Start, Count);
    Last.Char = Start + Count;
    Last.Line = LastLine;
    FColumnBlock.First = First;
    FColumnBlock.Last = Last;

    // One range per line with characters between both x positions; the placeholder first
    // range goes once a line gave one.
    auto Fragment = std::make_unique<TCompoundFragment>();
    ColumnBlockEmptyLines.clear();
    const int32_t X1 = Unzoom(D, State.AnchorX), X2 = Unzoom(D, State.CurrentX);
    for (int32_t p = First.Par; p <= Last.Par; ++p) {
        TPar& P = D.Par(p);
        if (P.Lines.empty()) continue;
        const int32_t From = p == First.Par ? FirstLine : 0;
        const int32_t To = p == Last.Par ? LastLine : P.LineCount() - 1;
        for (int32_t l = From; l <= To; ++l) {
            TLine& L = *P.Lines[size_t(l)];
            int32_t A = 0, B = 0;
            if (!GetColumnBlockRange(L, X1, X2, A, B) || B <= A) {
                ColumnBlockEmptyLines.push_back(Fragment->Count() - 1);
                continue;
            }
            TDocRange R;
            MakeRange(p, L.FirstChar + A, p, L.FirstChar + B, R);
            R.From.Line = R.To.Line = l;
            Fragment->Insert(Fragment->Count(), R);
        }
    }
    if (Fragment->Count() > 1) {
        Fragment->Delete(0);
        Fragment->ColumnBlock = true;
    }
    D.Selection = std::move(Fragment);
    D.UpdateCurrentFormat();
    MainWindowRefresh().RequestUpdateUI();

    // Repaint whole lines from the span's first line to its last.
    TDocRange Lines = Span;
    Lines.From.Line = LineOf(D.Par(Lines.From.Par), Lines.From);
    LineSpan(D.Par(Lines.From.Par), Lines.From.Line, Start, Count);
    Lines.From.Char = Start;
    Lines.To.Line = LineOf(D.Par(Lines.To.Par), Lines.To);
    LineSpan(D.Par(Lines.To.Par), Lines.To.Line, Start, Count);
    Lines.To.Char = Start + Count;
    D.RedrawRange(Lines);
}

// ---- Mouse tools ------------------------------------------------------------------------------

void TDocForm::ApplyMouseTool() {
    const TDocWindowServices& Services = DocWindowServices();
    TDoc& D = Doc();
    // The tool's command names its operation; the name must not reach a later operation when
    // the command records none.
    auto RunNamed = [&](uint8_t Kind, int32_t Command) {
        {
            TOpKindScope Named(D, Kind);
            Services.Commands->Execute(Command);
        }
        D.SetCaret(4);
    };
    switch (Services.MouseTools->MouseToolMode()) {
    case mtBrush:
        Services.Commands->Execute(cmApplyBrushFormat);
        break;
    case mtHighlighter:
        RunNamed(okHighlight, cmApplyHighlight);
        break;
    case mtFontColor:
        RunNamed(okFontColor, cmApplyFontColor);
        break;
    default:
        break;
    }
}

// ---- Resizing an object -------------------------------------------------------------------

void TDocForm::DrawResizeBand() {
    TDoc& D = Doc();
    TDocLayout& DL = DocLayout(D);
    const TRect& R = FResize.Rect;
    const TPoint TL = ViewToClient(TPoint{R.Left, R.Top});
    TRect C{TL.X, TL.Y, TL.X + R.Width(), TL.Y + R.Height()};
    // The object's rectangle is measured from its page column's left edge.
    const TDocPos& P = FResize.Pos;
    if (P.Par >= 0 && P.Par < D.ParCount() && !D.Par(P.Par).Lines.empty()) {
        const TPar& Par = D.Par(P.Par);
        const TLine& L = *Par.Lines[size_t(LineOf(Par, P))];
        const TSection* S = D.SectionOfPar(P.Par);
        const TSection* Setup = D.PageSetupSectionOfPar(P.Par);
        if (L.Column >= 0 && S && Setup) {
            TColumnEntry Col{};
            S->GetColumnPlacement(Setup->PageSetup, L.Column, Col);
            const int32_t Dx = DL.TwipsToZoomedX(Col.Left);
            C.Left += Dx;
            C.Right += Dx;
        }
    }
    if (platform::TDeviceContext* DC = Canvas()) InvertFrame(*DC, C);
    FResize.Drawn = !FResize.Drawn;
}

void TDocForm::TrackResize(int32_t X, int32_t Y) {
    if (FResize.Drawn) DrawResizeBand();
    const TPoint P = ClientToView(TPoint{X + FResize.OffsetX, Y + FResize.OffsetY});
    TRect& R = FResize.Rect;
    const TRect& Pr = FResize.PressRect;
    const THandleEdges E = EdgesOf(FResize.Handle);
    const int32_t MinW = FResize.MinWidth, MaxW = FResize.MaxWidth;
    const int32_t MinH = FResize.MinHeight, MaxH = FResize.MaxHeight;
    // Each size stays within its limits against the edge that does not move.
    if (E.Left) R.Left = Limit(P.X, Pr.Right - MaxW, Pr.Right - MinW);
    if (E.Right) R.Right = Limit(P.X, Pr.Left + MinW, Pr.Left + MaxW);
    if (E.Top) R.Top = Limit(P.Y, Pr.Bottom - MaxH, Pr.Bottom - MinH);
    if (E.Bottom) R.Bottom = Limit(P.Y, Pr.Top + MinH, Pr.Top + MaxH);

    // A corner keeps the aspect of the present scale: the dimension that became too small
    // for it grows.
    const TDocObject* Obj = FResize.Object;
    if (IsCorner(FResize.Handle) && Obj && Obj->LockAspect && Obj->Height > 0 && Obj->ScaleY > 0 &&
        R.Height() > 0) {
        const double A = double(Obj->Width) * Obj->ScaleX / (double(Obj->Height) * Obj->ScaleY);
        const double Now = double(R.Width()) / R.Height();
        if (Now < A) {
            const int32_t W = int32_t(std::lround(R.Height() * A));
            if (E.Left)
                R.Left = R.Right - W;
            else
                R.Right = R.Left + W;
        } else if (Now > A && A > 0) {
            const int32_t H = int32_t(std::lround(R.Width() / A));
            if (E.Top)
                R.Top = R.Bottom - H;
            else
                R.Bottom = R.Top + H;
        }
    }

    DrawResizeBand();
    if (Obj) {
        const TDocLayout& DL = DocLayout(Doc());
        char Text[96];
        std::snprintf(Text, sizeof Text, "Picture size: %d%% on width, %d%% on height",
                      MulDiv(DL.ZoomedYToTwips(R.Width()), 100, Obj->Width),
                      MulDiv(DL.ZoomedYToTwips(R.Height()), 100, Obj->Height));
        DocWindowServices().Status->SetStatusText(platform::Utf8ToWide(Text));
    }
}

bool TDocForm::ApplyResize() {
    TDocObject* Obj = FResize.Object;
    if (!Obj || Obj->Width <= 0 || Obj->Height <= 0) return false;
    TDoc& D = Doc();
    const TDocLayout& DL = DocLayout(D);
    TObjectFormat F = ObjectFormatOf(*Obj);
    F.ScaleX =
        std::clamp(MulDiv(DL.ZoomedYToTwips(FResize.Rect.Width()), 100, Obj->Width), 5, 1000);
    F.ScaleY =
        std::clamp(MulDiv(DL.ZoomedYToTwips(FResize.Rect.Height()), 100, Obj->Height), 5, 1000);
    if (F.ScaleX == Obj->ScaleX && F.ScaleY == Obj->ScaleY) return false;
    const TPerformResult R = D.PerformOperation(
        opFormatPictures, TOpArgs{std::any(TFormatObjectsRequest{{F}}), std::monostate{}});
    return R.Status == TPerformStatus::Recorded;
}

// ---- Zoom at a point ------------------------------------------------------------------------

void TDocForm::ZoomAtPoint(int32_t X, int32_t Y, bool ZoomIn, uint32_t Keys) {
    if (X == kNone) {
        X = (FViewRect.Left + FViewRect.Right) / 2;
        Y = (FViewRect.Top + FViewRect.Bottom) / 2;
    }
    TZoomAtPointParam Param;
    Param.ZoomIn = ZoomIn ? 1 : 0;
    Param.ViewPoint = TPoint{X - FViewRect.Left, Y - FViewRect.Top};
    THitInfo Info;
    HitTest(X, Y, Info);
    const TPoint V = ClientToView(TPoint{X, Y});
    Param.PagePoint = V;
    const TDocLayout& DL = DocLayout(Doc());
    if (Info.Pos.Page >= 0 && Info.Pos.Page < int32_t(DL.Pages.size())) {
        TRect R;
        DL.GetPageRect(Info.Pos.Page, R);
        Param.Page = Info.Pos.Page;
        Param.PagePoint = TPoint{V.X - R.Left, V.Y - R.Top};
    }
    Param.Step = (Keys & MK_CONTROL) ? 10 : (Keys & MK_SHIFT) ? 100 : 25;
    DocWindowServices().Commands->ExecuteWithParam(cmZoomAtPoint, &Param);
    DocWindowServices().Sounds->PlayEvent(ZoomIn ? seZoomIn : seZoomOut);
}

} // namespace mv
