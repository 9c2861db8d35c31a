// Painting, auto-scroll during drags (timer 3), cancel mode, the middle-button anchor and the
// page hint of the vertical scroll thumb.
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <memory>

#include "document/Doc.h"
#include "docwindow/Completion.h"
#include "docwindow/DocForm.h"
#include "docwindow/Hooks.h"
#include "docwindow/Ruler.h"
#include "foundation/Colors.h"
#include "foundation/Options.h"
#include "foundation/SoundIds.h"
#include "foundation/SystemRoutines.h"
#include "layout/DocLayout.h"
#include "layout/LinePaint.h"
#include "platform/base/Clock.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"

namespace mv {

namespace {

// Pixels between the view's edge and the area where the pointer scrolls nothing.
constexpr int32_t AutoScrollMargin = 10;
// A pending drag of the selection lets auto-scroll start only after this many milliseconds.
constexpr uint32_t DragScrollDelay = 200;
// The anchor of middle-button scrolling: a 32 x 32 glyph whose centre is the anchor point.
constexpr int32_t AnchorSize = 32, AnchorOffset = 15;
// Heading texts in the page hint are cut to this many characters.
constexpr size_t HintHeadingChars = 100;
// Spaces put before a heading for each heading already shown above it: the third heading shown
// starts after 14 spaces, whatever its outline level.
constexpr int HintIndent = 7;

// An inverted rectangle counts as empty too, which is the form Intersect returns for areas that do
// not meet.
bool Empty(const TRect& R) {
    return R.Right <= R.Left || R.Bottom <= R.Top;
}

// The result is not normalised: spans 0..10 and 20..30 give Left 20 and Right 10. Test it with
// Empty before using it as an area.
TRect Intersect(const TRect& A, const TRect& B) {
    return TRect{std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right),
                 std::min(A.Bottom, B.Bottom)};
}

// Edges may coincide, so a rectangle contains itself.
bool Contains(const TRect& Outer, const TRect& Inner) {
    return Inner.Left >= Outer.Left && Inner.Top >= Outer.Top && Inner.Right <= Outer.Right &&
           Inner.Bottom <= Outer.Bottom;
}

// The hint beside the vertical scroll bar: lines separated by "\r", drawn in the hint's font
// on the tooltip colours.
class TPageHintWindow : public platform::THintWindow {
public:
    explicit TPageHintWindow(platform::TComponent* AOwner) : platform::THintWindow(AOwner) {
        SetColor(platform::clInfoBk);
        Font().SetStyle({platform::fsBold});
        Font().SetColor(platform::clInfoText);
    }
    // Two "\r" in a row give a blank row. The window does not size itself from this text;
    // ShowPageHint works out the bounds from the same separators.
    WideString Text;

    int LineHeight() { return Measure().TextHeight(u"Ag"); }
    int TextWidth(const WideString& S) { return Measure().TextWidth(S); }

    void Paint() override {
        platform::TCanvas& C = Canvas();
        const TRect R = ClientRect();
        C.Brush().Color = platform::clInfoBk;
        C.FillRect(TRect{R.Left + 2, R.Top + 2, R.Right, R.Bottom});
        C.Brush().Color = platform::clBtnShadow;
        C.FrameRect(R);
        C.Brush().Style = platform::bsClear;
        C.Font().SetColor(platform::clInfoText);
        const int H = C.TextHeight(u"Ag");
        int Y = R.Top + 2;
        size_t From = 0;
        // The test is <= so that an empty last line still takes a row. For "A\r\rB" From runs 0,
        // 2, 3 and then 5, which ends the loop after three rows, the middle one blank.
        while (From <= Text.size()) {
            size_t End = Text.find(u'\r', From);
            if (End == WideString::npos) End = Text.size();
            C.TextRect(TRect{R.Left + 2, Y, R.Right - 2, Y + H}, R.Left + 3, Y,
                       Text.substr(From, End - From));
            Y += H;
            From = End + 1;
        }
        C.Brush().Style = platform::bsSolid;
    }

private:
    // Text is measured on a canvas of its own with the hint's font (outside painting).
    platform::TCanvas& Measure() {
        // The device context is made on first use and then kept. The font is copied again on each
        // call, so a later change to the hint's font is measured correctly.
        if (!FMeasureDC) FMeasureDC = std::make_unique<platform::TDeviceContext>(1, 1);
        FMeasure.SetHandle(FMeasureDC.get());
        FMeasure.Font().Assign(Font());
        return FMeasure;
    }
    // Declared before FMeasure so that it is destroyed after it: the canvas still holds this
    // handle when its own destructor runs.
    std::unique_ptr<platform::TDeviceContext> FMeasureDC;
    platform::TCanvas FMeasure;
};

// Strips only the plain space character from both ends; a string of nothing but spaces becomes
// empty.
void TrimSpaces(WideString& S) {
    const size_t B = S.find_first_not_of(u' ');
    if (B == WideString::npos) {
        S.clear();
        return;
    }
    S = S.substr(B, S.find_last_not_of(u' ') - B + 1);
}

} // namespace

// ---- Painting ---------------------------------------------------------------------------------

void TDocForm::ViewPaint() {
    platform::TDeviceContext* DC = FView->PaintSurface();
    // A paint request that arrives while a paint is running is dropped here. FPendingPaint is left
    // untouched, so the area is not lost.
    if (!DC || FInPaint) return;
    if (FView->SurfaceSerial() != FSurfaceSerial) {
        // A new surface (resized, or dropped and made again at the same size) holds nothing
        // yet: the strips around the view as well as the view are painted into it.
        FSurfaceSerial = FView->SurfaceSerial();
        FPendingPaint = TRect{0, 0, DC->Width(), DC->Height()};
    }
    const TRect Dirty = FView->Canvas().ClipRect();
    // Only what is both asked for and still pending is painted. The surface keeps its earlier
    // contents, so a request over an area with nothing pending ends at the Empty test.
    const TRect R = Intersect(Dirty, FPendingPaint);
    // Cleared before WMPaint runs, because PaintWindow may put the area back while painting is
    // held; clearing afterwards would lose it. When the clip covers only part of the pending area,
    // the whole of it stays pending.
    if (Contains(Dirty, FPendingPaint)) FPendingPaint = TRect{};
    if (Empty(R)) return;
    FInPaint = true;
    WMPaint(R);
    FInPaint = false;
}

void TDocForm::WMPaint(const TRect& UpdateRect) {
    if (!CanProcess()) return;
    platform::TDeviceContext* DC = FView ? FView->PaintSurface() : nullptr;
    if (!DC) return;
    // PaintWindow takes no rectangle and reads the layout's InvalidRegion instead, so the region
    // must be handed over before that call.
    DocLayout(*FDoc).SetUpdateRegion(UpdateRect);
    // ViewPaint has already raised the flag when it calls here, while a direct call finds it down.
    // Putting the old value back serves both.
    const bool Nested = FInPaint;
    FInPaint = true;
    // Brings back the canvas's own clipping after the paint, which removes it and narrows the clip
    // to UpdateRect.
    const int Saved = DC->SaveDC();
    // The canvas handed to the document between paints keeps to the view; a paint reaches
    // the strips around it too.
    DC->SelectClipRgn(nullptr);
    DC->IntersectClipRect(UpdateRect);
    PaintWindow(*DC);
    DC->RestoreDC(Saved);
    DC->Flush();
    FInPaint = Nested;
}

// Copies the part of the print snapshot that lies under Area. Origin is the screen position of the
// context's pixel (0, 0). Returns false, with nothing drawn, when there is no snapshot, and the
// caller then paints normally.
bool PaintFromPrintSnapshot(platform::TDeviceContext& DC, TPoint Origin, const TRect& Area) {
    TPoint SnapshotOrigin{};
    const platform::TBitmapPixels* Snapshot =
        DocWindowServices().Desktop->PrintSnapshot(SnapshotOrigin);
    if (!Snapshot) return false;
    // Turns Origin into an offset from context pixels to snapshot pixels. With the view at (300,
    // 200) and the snapshot at (100, 50), context pixel (0, 0) reads snapshot pixel (200, 150).
    Origin.X -= SnapshotOrigin.X;
    Origin.Y -= SnapshotOrigin.Y;
    // Drawing still queued must reach the pixels first, or it could land on top of what is written
    // directly below.
    DC.Flush();
    uint8_t* Base = DC.Pixels();
    for (int32_t Y = std::max(0, Area.Top); Y < std::min(Area.Bottom, DC.Height()); ++Y) {
        const int32_t SY = Y + Origin.Y;
        for (int32_t X = std::max(0, Area.Left); X < std::min(Area.Right, DC.Width()); ++X) {
            const int32_t SX = X + Origin.X;
            // Points that fall outside the snapshot become opaque mid-grey; copied pixels get
            // their alpha byte forced to opaque as well.
            uint32_t Px = 0xFF808080u;
            if (SX >= 0 && SY >= 0 && SX < Snapshot->Width && SY < Snapshot->Height)
                Px = Snapshot->Pixels[size_t(SY) * size_t(Snapshot->Width) + size_t(SX)] |
                     0xFF000000u;
            // The stride counts bytes, so the row is found on the byte pointer, and only then is X
            // counted in 32-bit pixels.
            reinterpret_cast<uint32_t*>(Base + size_t(Y) * size_t(DC.Stride()))[X] = Px;
        }
    }
    // The pixels were written behind the context's back, so it has to be told that they changed.
    DC.MarkDirty();
    return true;
}

// Paints the layout's InvalidRegion in one of three ways: it notes the area for later while
// painting is held, copies it from the print snapshot, or fills the strips around the view and
// lets the layout draw the pages.
void TDocForm::PaintWindow(platform::TDeviceContext& DC) {
    if (!CanProcess()) return;
    TDocLayout& L = DocLayout(*FDoc);
    if (FDoc->Flag(dfNoRepaint) || DocWindowServices().Desktop->ArrangingWindows()) {
        // Painting is held back: the area is painted when painting resumes.
        const TRect R = L.InvalidRegion;
        // The pending area grows to the box around both rectangles. An empty one must stay out of
        // that: joining R at 50..80 with a zero rectangle would stretch it to 0..80.
        if (!Empty(R))
            FPendingPaint = Empty(FPendingPaint) ? R
                                                 : TRect{std::min(R.Left, FPendingPaint.Left),
                                                         std::min(R.Top, FPendingPaint.Top),
                                                         std::max(R.Right, FPendingPaint.Right),
                                                         std::max(R.Bottom, FPendingPaint.Bottom)};
        return;
    }
    // While a print job runs the window shows its part of the main window's picture.
    if (PaintFromPrintSnapshot(DC, FView ? FView->ClientOrigin() : ClientOrigin(),
                               L.InvalidRegion))
        return;
    // The strips between the view and the controls around it take the workspace colour;
    // the document paints the view itself.
    const TRect Update = L.InvalidRegion;
    const TRect V = FViewRect;
    TColor Workspace = PaintGrey;
    if (ColorManager) {
        const TColorPalette& Pal = ColorManager->GetCurrentPalette();
        // In draft view the strips take the page's background colour, so they run on from the text
        // area without a visible edge. PaintGrey remains when there is no colour manager.
        Workspace = Pal[FDoc->ViewMode == vmDraft ? csPageBackground : csInterpageSpace].Color;
    }
    // The top and bottom strips span the full update width and the side strips only the view's
    // height, so no corner is filled twice. A strip that the update does not reach comes out
    // inverted and is skipped.
    for (const TRect& S : {TRect{Update.Left, Update.Top, Update.Right, V.Top},
                           TRect{Update.Left, V.Bottom, Update.Right, Update.Bottom},
                           TRect{Update.Left, V.Top, V.Left, V.Bottom},
                           TRect{V.Right, V.Top, Update.Right, V.Bottom}}) {
        const TRect Strip = Intersect(S, Update);
        if (!Empty(Strip)) DC.FillRect(Strip, Workspace);
    }
    if (Empty(Intersect(Update, V))) return;
    // The pages stay inside the view: what lies under the rulers and bars is not theirs.
    const int Saved = DC.SaveDC();
    DC.IntersectClipRect(V);
    L.PaintVisiblePages(&DC);
    DC.RestoreDC(Saved);
}

// ---- Auto-scroll ------------------------------------------------------------------------------

void TDocForm::UpdateAutoScroll() {
    UpdateAutoScrollAt(platform::GetCursorPos());
}

void TDocForm::UpdateAutoScrollAt(TPoint ScreenPoint) {
    // Stopping the timer first makes each call decide afresh: a pointer that has come back inside
    // ends the scrolling.
    if (FFlags & dwAutoScrollTimer) {
        if (FView) FView->KillTimer(AutoScrollTimer);
        FFlags &= ~dwAutoScrollTimer;
    }
    TPoint P;
    bool Outside;
    // A dragged ruler is judged along its own axis only, in its own client coordinates, so moving
    // off it sideways starts no scrolling. WMTimer tests the rulers in the same order and must
    // read the stored point in the same coordinates.
    if (Ruler && Ruler->Dragging()) {
        P = Ruler->ScreenToClient(ScreenPoint);
        Outside = P.X < 0 || P.X >= Ruler->Width();
    } else if (VerRuler && VerRuler->Dragging()) {
        P = VerRuler->ScreenToClient(ScreenPoint);
        Outside = P.Y < 0 || P.Y >= VerRuler->Height();
    } else {
        P = FView ? FView->ScreenToClient(ScreenPoint) : ScreenPoint;
        // With a view spanning 0..400, positions 10..389 are neutral and 390 already scrolls.
        const TRect R{FViewRect.Left + AutoScrollMargin, FViewRect.Top + AutoScrollMargin,
                      FViewRect.Right - AutoScrollMargin, FViewRect.Bottom - AutoScrollMargin};
        Outside = !(P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom);
    }
    if (Outside && FView) {
        FView->SetTimer(AutoScrollTimer, 1);
        FFlags |= dwAutoScrollTimer;
    }
    // The message fields hold 16 bits. Clamping keeps a far pointer on its own side: 40000 becomes
    // 32767, where a plain cast would wrap to a negative place.
    FAutoScrollMsg.X = int16_t(std::clamp<int32_t>(P.X, INT16_MIN, INT16_MAX));
    FAutoScrollMsg.Y = int16_t(std::clamp<int32_t>(P.Y, INT16_MIN, INT16_MAX));
    // DragScrollDelay is counted from here, so each call starts the wait of a pending drag again.
    FAutoScrollStartTick = platform::GetTickCount();
    // The left button is always reported as down, since WMTimer replays this message as a move
    // within a drag.
    FAutoScrollMsg.Keys =
        uint32_t(MK_LBUTTON) | (IsKeyDown(platform::VK_CONTROL) ? uint32_t(MK_CONTROL) : 0u);
}

// Distances of 1, 18 and 28 pixels give steps of 1, 10 and 16; a distance of 0 gives no step.
int32_t TDocForm::AutoScrollStep(int32_t Distance) const {
    // The rule of the NT-family systems: the distance / 1.8, rounded half to even.
    return int32_t(std::nearbyint(double(Distance) / 1.8));
}

// One tick of auto-scroll: it works out a new scroll position from the stored pointer, moves the
// view, then replays the pointer as a mouse move so that the drag follows the content now under
// it.
void TDocForm::WMTimer(uint32_t TimerId) {
    if (TimerId != AutoScrollTimer || !CanProcess()) return;
    TDocLayout& L = DocLayout(*FDoc);
    const TAutoScrollMsg Copy = FAutoScrollMsg;
    TPoint Origin = L.ScrollPos;
    int32_t X = FAutoScrollMsg.X, Y = FAutoScrollMsg.Y;
    TRuler* Dragged = nullptr;
    if (Ruler && Ruler->Dragging()) {
        Dragged = Ruler;
        const int32_t W = Ruler->Width();
        // The stored pointer moves out by the same step as the view: X = -18 gives a step of 10
        // and leaves X at -28, so the next step is 16.
        if (X < 0) {
            const int32_t S = AutoScrollStep(-X);
            Origin.X -= S;
            X -= S;
        } else if (X >= W) {
            const int32_t S = AutoScrollStep(X - W);
            Origin.X += S;
            X += S;
        }
    } else if (VerRuler && VerRuler->Dragging()) {
        Dragged = VerRuler;
        const int32_t H = VerRuler->Height();
        // Ruler.cpp: the vertical ruler scrolls only while its dragged item lies near that end.
        if (Y < 0 && VerRuler->DraggedItemNearEnd(false)) {
            const int32_t S = AutoScrollStep(-Y);
            Origin.Y -= S;
            Y -= S;
        } else if (Y >= H && VerRuler->DraggedItemNearEnd(true)) {
            const int32_t S = AutoScrollStep(Y - H);
            Origin.Y += S;
            Y += S;
        }
    } else if (!(FFlags & dwDragPending) ||
               platform::GetTickCount() - FAutoScrollStartTick >= DragScrollDelay) {
        // The same neutral area as in UpdateAutoScrollAt; the two must agree, or the timer would
        // run without scrolling.
        const TRect R{FViewRect.Left + AutoScrollMargin, FViewRect.Top + AutoScrollMargin,
                      FViewRect.Right - AutoScrollMargin, FViewRect.Bottom - AutoScrollMargin};
        // Each step comes from the distance before the move; as the pointer's place moves
        // outwards with the view, the speed grows on every tick.
        if (X <= R.Left) {
            // Exactly on the boundary the distance is 0 and so is the step, which is why the <=
            // test does no harm.
            const int32_t S = AutoScrollStep(R.Left - X);
            Origin.X -= S;
            X -= S;
        }
        if (Y <= R.Top) {
            const int32_t S = AutoScrollStep(R.Top - Y);
            Origin.Y -= S;
            Y -= S;
        }
        if (X >= R.Right) {
            const int32_t S = AutoScrollStep(X - R.Right);
            Origin.X += S;
            X += S;
        }
        if (Y >= R.Bottom) {
            const int32_t S = AutoScrollStep(Y - R.Bottom);
            Origin.Y += S;
            Y += S;
        }
    }
    // Clamping comes before the comparison, so a view already at the document's edge counts as not
    // moved. The tick then ends without redrawing, and the stored pointer does not drift further
    // out.
    L.ClampScrollPos(Origin);
    if (Origin == L.ScrollPos) {
        FAutoScrollMsg = Copy;
        return;
    }
    // The marks come off while the view still stands where they were drawn. The insertion mark and
    // the resize band are drawn again after the scroll.
    HideTransientMarks();
    L.SetScrollPos(Origin);
    if ((FFlags & dwDragPending) && Options.Edit.DragDrop) {
        L.InvertCaretMark();
        FFlags |= dwInsertMarkShown;
    }
    if ((FFlags & dwResizing) && !FResize.Drawn) DrawResizeBand();
    FAutoScrollMsg.X = int16_t(std::clamp<int32_t>(X, INT16_MIN, INT16_MAX));
    FAutoScrollMsg.Y = int16_t(std::clamp<int32_t>(Y, INT16_MIN, INT16_MAX));
    // The replay works from a copy, so the values passed on stay the ones set here even if a
    // handler stores a new message.
    const TAutoScrollMsg M = FAutoScrollMsg;
    if (Dragged) {
        platform::TShiftState S;
        S << platform::ssLeft;
        if (M.Keys & MK_CONTROL) S << platform::ssCtrl;
        Dragged->MouseMove(S, M.X, M.Y);
    } else {
        // The replayed move must not restart the drag delay, or the next tick of a pending drag
        // could be held back for another 200 ms. Ruler drags do not use the delay, so their branch
        // needs no such care.
        const uint32_t Kept = FAutoScrollStartTick;
        WMMouseMove(M.Keys, M.X, M.Y);
        FAutoScrollStartTick = Kept;
    }
}

// ---- Cancel mode --------------------------------------------------------------------------------

void TDocForm::WMCancelMode() {
    // Asked before anything is cancelled, because the steps below end the very modes it asks
    // about; the answer decides whether the caret is made again.
    const bool ModeRan = FDoc && !FDetached && FDoc->IsMouseTrackingCancelable();
    HideTransientMarks();
    if (Ruler) Ruler->CancelMode();
    if (VerRuler) VerRuler->CancelMode();
    if (FFlags & dwAutoScrollTimer) {
        if (FView) FView->KillTimer(AutoScrollTimer);
    }
    const TDocWindowServices& Services = DocWindowServices();
    if (Services.Status->StatusMode() != 0) Services.Status->SetStatusMode(0);
    // Tested before the cancel bits are cleared, while the flags still tell whether a pan was
    // running.
    if (FFlags & dwPanning) Services.Sounds->PlayEvent(sePanEnd);
    FFlags &= ~dwCancelMask;
    if (FView && FView->HasCapture()) FView->ReleaseCapture();
    if (ModeRan) RecreateCaret();
    HidePopupWindows();
}

// ---- The middle-button anchor -------------------------------------------------------------------

void TDocForm::DrawScrollAnchor() {
    if (FScrollAnchorShown) return;
    platform::TDeviceContext* DC = Canvas();
    // Set even when there is no canvas to draw on, so that EraseScrollAnchor still runs its course
    // and later calls return at once.
    FScrollAnchorShown = true;
    if (!DC) return;
    // A grey disc with arrows up and down, centred on the anchor point.
    const int32_t L = FAnchorPoint.X - AnchorOffset, T = FAnchorPoint.Y - AnchorOffset;
    // For an anchor at (100, 100) the square starts at 85 and C and M are 101. The disc spans
    // 89..113, the upper arrow's tip is at 92 and the lower one's at 109.
    const int32_t C = L + AnchorSize / 2, M = T + AnchorSize / 2;
    const int Saved = DC->SaveDC();
    DC->SetBrush(clWhite);
    DC->SetPen(TColor(0x606060));
    DC->Ellipse(L + 4, T + 4, L + AnchorSize - 4, T + AnchorSize - 4);
    DC->SetBrush(TColor(0x303030));
    const TPoint Up[] = {{C, T + 7}, {C - 5, M - 3}, {C + 5, M - 3}};
    const TPoint Down[] = {{C, T + AnchorSize - 8}, {C - 5, M + 2}, {C + 5, M + 2}};
    DC->Polygon(Up);
    DC->Polygon(Down);
    DC->FillRect(TRect{C - 1, M - 1, C + 1, M + 1}, TColor(0x303030));
    DC->RestoreDC(Saved);
    DC->Flush();
}

void TDocForm::EraseScrollAnchor() {
    if (!FScrollAnchorShown) return;
    FScrollAnchorShown = false;
    const int32_t L = FAnchorPoint.X - AnchorOffset, T = FAnchorPoint.Y - AnchorOffset;
    // The square is worked out again from FAnchorPoint, so the point must not change between
    // drawing and erasing, or the old glyph would stay on screen.
    InvalidateView(TRect{L, T, L + AnchorSize, T + AnchorSize});
}

// ---- The page hint ------------------------------------------------------------------------------

void TDocForm::ShowPageHint(int32_t Pos) {
    if (!CanProcess()) return;
    TDoc& D = *FDoc;
    TDocLayout& L = DocLayout(D);
    // A document of one page gets no hint.
    if (L.PageCount() <= 1) return;
    // The first call of a thumb drag makes the window and resets the remembered page and text.
    // Later calls reuse it until HidePageHint drops the flag.
    if (!(FFlags & dwPageHintShown)) {
        FFlags |= dwPageHintShown;
        FPageHint.Page = kNone;
        FPageHint.Text.clear();
        delete FPageHint.Window;
        FPageHint.Window = new TPageHintWindow(this);
        FPageHint.Window->Hide();
    }
    auto* Hint = static_cast<TPageHintWindow*>(FPageHint.Window);
    const bool Draft = D.ViewMode == vmDraft;
    // For Pos = 1000 and a view 600 high the target is 1300, in the same coordinates as the page
    // rectangles.
    const int32_t Target = Pos + FViewHeight / 2;

    // The page whose middle lies nearest the middle of the view the thumb stands for.
    const int32_t Step = std::max(1, L.PagesPerRow);
    int32_t Page = 0;
    int64_t Best = -1;
    for (int32_t i = 0; i < L.PageCount(); i += Step) {
        TRect R;
        L.GetPageRect(i, R);
        const int64_t Dist = std::llabs(int64_t(R.Top + R.Bottom) / 2 - Target);
        // Going down the rows the distance falls and then rises, so the first one that is no
        // better ends the search. Middles at 400, 1220 and 2040 with target 1300 give 900, 80 and
        // 740, which picks the second; a tie keeps the earlier page.
        if (Best >= 0 && Dist >= Best) break;
        Best = Dist;
        Page = i;
    }
    Page = std::min(Page, L.PageCount() - 1);
    // In page view the text depends on the page alone, so the same page needs no work. In draft
    // view it also depends on where the target falls within the page.
    if (!Draft && Page == FPageHint.Page) return;
    FPageHint.Page = Page;

    // Levels 0 to 8 are headings, 0 being the highest; the code below treats 9 as ordinary text.
    auto Level = [&](int32_t P) { return D.Par(P).ParFormat.OutlineLevel; };
    auto IsMain = [&](int32_t P) { return D.StoryOfPar(P) == stBody; };
    TRect PageRect;
    L.GetPageRect(Page, PageRect);
    const TPage& Pg = *L.Pages[size_t(Page)];
    // The heading that governs the page.
    int32_t Governing = -1;
    if (Draft) {
        // Draft view takes the last heading that starts above the target, so the page's lines are
        // walked from the bottom up.
        for (auto It = Pg.Lines.rbegin(); It != Pg.Lines.rend() && Governing < 0; ++It) {
            const TLine* Ln = *It;
            if (!Ln || !Ln->Par) continue;
            const int32_t P = Ln->Par->Index;
            if (IsMain(P) && Level(P) != 9 && PageRect.Top + L.ZoomY(Ln->Top) < Target)
                Governing = P;
        }
    } else {
        // Page view takes the first heading on the page. A negative First means no body paragraph,
        // and the loop does not run.
        const int32_t First = L.FirstBodyParOfPage(Page), Last = L.LastBodyParOfPage(Page);
        for (int32_t P = First; P >= 0 && P <= Last && Governing < 0; ++P)
            if (IsMain(P) && Level(P) != 9) Governing = P;
    }
    const int32_t FirstPar = L.FirstBodyParOfPage(Page);
    if (Governing < 0)
        for (int32_t P = std::min(FirstPar, D.ParCount()) - 1; P >= 0 && Governing < 0; --P)
            if (IsMain(P) && Level(P) != 9) Governing = P;

    // The heading path, from the top level down.
    std::array<WideString, 9> Levels;
    // Kept apart from the texts because a heading whose text is empty still takes its place in the
    // path.
    std::array<bool, 9> Stored{};
    auto Store = [&](int32_t P) {
        const int32_t Lv = std::clamp(Level(P), 0, 8);
        WideString W;
        D.GetParagraphDisplayText(P, W);
        if (W.size() > HintHeadingChars) {
            W = W.substr(0, HintHeadingChars) + u"\u2026";
            TrimSpaces(W);
        }
        Levels[size_t(Lv)] = W;
        Stored[size_t(Lv)] = true;
        return Lv;
    };
    if (Governing >= 0) {
        int32_t Lv = Store(Governing);
        // Walks back to the enclosing headings, taking one only if it ranks above the last taken.
        // From level 2, earlier headings met as 2, 1, 1, 0 store the first 1 and the 0. Ordinary
        // text, at 9, never passes.
        for (int32_t P = Governing - 1; P >= 0 && Lv > 0; --P) {
            if (!IsMain(P) || Level(P) >= Lv) continue;
            Lv = Store(P);
        }
        int32_t Last = Level(Governing);
        const int32_t PageLast = L.LastBodyParOfPage(Page);
        // Walks forward on the same page while the headings go deeper: after level 0, the levels
        // 1, 2, 1 store 1 and 2 and stop at the second 1. These slots lie below the governing
        // level, so the enclosing headings are not overwritten.
        for (int32_t P = Governing + 1; P <= PageLast && P < D.ParCount() && Last < 8; ++P) {
            if (!IsMain(P) || Level(P) == 9) continue;
            if (Level(P) <= Last) break;
            Last = Store(P);
        }
    }

    // The lines, each indented by its place and cut to two fifths of the screen.
    const int32_t MaxWidth = (platform::Screen ? platform::Screen->Width() : 1024) * 2 / 5;
    WideString Text;
    int32_t Width = 0;
    if (!Draft) {
        const std::string P = "Page " + std::to_string(Page + 1);
        Text.assign(P.begin(), P.end());
        Width = Hint->TextWidth(Text);
    }
    // Counts the headings shown rather than their levels, so a missing level leaves no gap: levels
    // 0 and 3 are indented by 0 and 7 spaces.
    int Placed = 0;
    for (size_t Lv = 0; Lv < Levels.size(); ++Lv) {
        if (!Stored[Lv]) continue;
        WideString Line(size_t(HintIndent * Placed), u' ');
        Line += Levels[Lv];
        if (Hint->TextWidth(Line) + 6 > MaxWidth) {
            // The ellipsis is measured along with the text, so the finished line fits. If nothing
            // fits, the line shrinks to the ellipsis alone.
            while (!Line.empty() && Hint->TextWidth(Line + u"\u2026") + 6 > MaxWidth)
                Line.pop_back();
            Line += u"\u2026";
        }
        Width = std::max(Width, Hint->TextWidth(Line));
        // In page view the first heading gets two separators, which leaves a blank row under the
        // page number: "Page 5", a blank row, then the heading.
        if (!Draft && Placed == 0) Text += u'\r';
        if (!Text.empty()) Text += u'\r';
        Text += Line;
        ++Placed;
    }
    // The width only grows while the hint is up, so its left edge does not jump back and forth as
    // the thumb moves; HidePageHint resets it.
    FPageHintWidth = std::max(FPageHintWidth, Width + 6);

    // The same text leaves the window as it stands, without moving or repainting it.
    if (Text == FPageHint.Text) return;
    FPageHint.Text = Text;
    if (Text.empty()) {
        Hint->Hide();
        return;
    }
    Hint->Text = Text;
    const int32_t Lines = int32_t(std::count(Text.begin(), Text.end(), u'\r')) + 1;
    // The 4 extra pixels leave 2 above the first row, where Paint starts, and 2 below the last.
    const int32_t Height = Lines * Hint->LineHeight() + 4;
    const TPoint TopRight = ClientToScreen(TPoint{FViewRect.Right, FViewRect.Top});
    // The hint ends at the view's right edge and extends leftwards, but it does not start left of
    // screen coordinate 0.
    const int32_t Left = std::max(0, TopRight.X - FPageHintWidth);
    Hint->ActivateHint(TRect{Left, TopRight.Y, Left + FPageHintWidth, TopRight.Y + Height}, "");
    Hint->Repaint();
}

// Ends the hint and clears its page, text and width, so the next thumb drag starts with a new
// window and a width of its own. Without a hint up it does nothing.
void TDocForm::HidePageHint() {
    if (!(FFlags & dwPageHintShown)) return;
    delete FPageHint.Window;
    FPageHint.Window = nullptr;
    FPageHint.Page = kNone;
    FPageHint.Text.clear();
    FFlags &= ~dwPageHintShown;
    FPageHintWidth = 0;
}

} // namespace mv
