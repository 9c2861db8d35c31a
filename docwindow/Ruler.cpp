/*
 * Draws the horizontal and vertical rulers of a document window and lets the mouse change margins,
 * indents, tab stops and column gaps on them. UpdateFromDoc gathers a snapshot of the document,
 * Layout turns it into pixel areas, and both Paint and HitTest work from these. A press records
 * the starting values, moves change only the snapshot and the drag fields, and the release applies
 * the result to the document. While a finished drag is applied, a bit in FSuppress keeps the
 * document's notices from reloading the ruler; afterwards a fresh snapshot is taken.
 */
#include "docwindow/Ruler.h"

#include <algorithm>
#include <any>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "document/Doc.h"
#include "document/DocFlags.h"
#include "document/FormatSteps.h"
#include "document/Par.h"
#include "document/PerformOp.h"
#include "document/SectionCommands.h"
#include "docwindow/DocForm.h"
#include "docwindow/Hooks.h"
#include "foundation/Colors.h"
#include "foundation/CommandIds.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/SoundIds.h"
#include "foundation/SystemRoutines.h"
#include "foundation/TabTables.h"
#include "foundation/Units.h"
#include "layout/DocLayout.h"
#include "layout/Printing.h"
#include "platform/base/Encoding.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Graphics.h"

namespace mv {

// One value serves the rulers of all windows, which is why NextTabKind repaints the others too.
int32_t TRuler::CurrentTabKind = tkLeft;

namespace {

// The bit of TRuler::FSuppress set while the ruler applies its own change: the document's
// notices of that change do not reload the ruler mid-way (UpdateFromDoc ignores them).
constexpr uint8_t RulerApplying = 1;

// The ruler's sound events.

// Sets RulerApplying for a scope, and clears it however the scope ends.
class TRulerApplying {
public:
    // The bit is not counted, so these scopes must not be nested: the end of the inner one would
    // clear the bit for the outer one as well.
    explicit TRulerApplying(uint8_t& Bits) : Bits(Bits) { Bits |= RulerApplying; }
    ~TRulerApplying() { Bits &= uint8_t(~RulerApplying); }
    // A copy would clear the bit at its own end, while the first object still needs it.
    TRulerApplying(const TRulerApplying&) = delete;
    TRulerApplying& operator=(const TRulerApplying&) = delete;

private:
    uint8_t& Bits;
};

// Where the vertical ruler's shaded areas end and begin, in twips from the page's top: the
// margins in normal editing, else the limits of the header or footer being edited.
void VerticalAreaLimits(const TRulerState& S, int32_t& TopEnd, int32_t& BottomStart) {
    const TPageSetup& P = S.PageSetup;
    TopEnd = P.TopMargin;
    BottomStart = P.PageHeight - P.BottomMargin;
    if (!S.EditedHeaderFooter) return;
    if (S.EditingFooter) {
        // A footer taller than the bottom margin pushes the edge up. With a page height of 15840,
        // a bottom margin of 1440, a footer distance of 720 and an area height of 1000, TopEnd is
        // 15840 - max(1440, 1720) = 14120 and BottomStart is 15120.
        TopEnd = P.PageHeight - std::max(P.BottomMargin, P.FooterDistance + S.AreaHeight);
        BottomStart = P.PageHeight - P.FooterDistance;
    } else {
        TopEnd = P.HeaderDistance;
        // A tall header pushes the edge down in the same way: 720 + 1000 = 1720 wins over a top
        // margin of 1440.
        BottomStart = std::max(P.HeaderDistance + S.AreaHeight, P.TopMargin);
    }
}

// The page-setup field a vertical margin edge stands for: while a header is edited the top
// edge is the header distance and the bottom edge the top margin; while a footer is edited
// the top edge is the bottom margin and the bottom edge the footer distance.
int32_t& VerticalEdgeField(TPageSetup& P, const TRulerState& S, bool TopEdge) {
    // The result is a reference into P, so the same choice serves for reading a margin at the
    // press and for writing it during and after the drag. P need not be the page setup inside S:
    // FinishMarginDrag passes its request together with the shown state.
    if (!S.EditedHeaderFooter) return TopEdge ? P.TopMargin : P.BottomMargin;
    if (S.EditingFooter) return TopEdge ? P.BottomMargin : P.FooterDistance;
    return TopEdge ? P.HeaderDistance : P.TopMargin;
}

// Colours of the ruler's parts: the current colour palette's ruler slots, these values without
// a colour manager. The indent markers are the ruler's own artwork in fixed colours.
TColor PaletteColor(int32_t Slot, TColor Fallback) {
    return ColorManager ? ColorManager->GetCurrentPalette()[Slot].Color : Fallback;
}
TColor RulerBackground() {
    return PaletteColor(csRulerBackground, platform::clBtnFace);
}
TColor RulerMarginColor() {
    return PaletteColor(csRulerMargin, RGBColor(160, 160, 160));
}
TColor RulerTextAreaColor() {
    return PaletteColor(csRulerCore, RGBColor(255, 255, 255));
}
TColor RulerScaleColor() {
    return PaletteColor(csRulerText, RGBColor(0, 0, 0));
}
TColor TabNormalColor() {
    return PaletteColor(csRulerTabPosition, RGBColor(0, 0, 0));
}
TColor TabDraggedColor() {
    return PaletteColor(csRulerGrayedTab, RGBColor(150, 150, 150));
}
TColor TabPreviewColor() {
    return PaletteColor(csRulerNewTab, RGBColor(0, 0, 200));
}
constexpr TColor RulerHighlight = RGBColor(255, 255, 255);
constexpr TColor RulerMarkerColor = RGBColor(64, 64, 64);
constexpr TColor RulerMarkerGrey = RGBColor(150, 150, 150);

// Width, height and the offset of the glyph's left edge before the stop, by tab kind.
struct TTabGlyph {
    int32_t W, H, Offset;
};
// The offset puts the glyph's upright stroke on the stop: the centred glyph's stroke begins 3
// pixels from its left edge and the right one's 4 pixels, so they start that far before the stop.
constexpr TTabGlyph TabGlyphs[5] = {{6, 6, 0}, {8, 6, 3}, {6, 6, 4}, {8, 6, 3}, {2, 6, 0}};
const TTabGlyph& GlyphOf(int32_t Kind) {
    // A kind outside the table gets the first glyph instead of reading past the end.
    return TabGlyphs[(Kind >= 0 && Kind < 5) ? Kind : 0];
}

constexpr int32_t ExtentTop = 5;
constexpr int32_t ExtentBottom = 18;   // horizontal: 5 + 13
constexpr int32_t VerExtentRight = 19; // vertical: 5 + 14
// Pixels of a margin area next to the text that Layout takes away from the area, so that HitTest
// can report them as the draggable edge.
constexpr int32_t EdgeZone = 3;
constexpr int32_t MarkerW = 9;
constexpr int32_t FirstLineTop = 2;

TRect RulerClip(const TRect& A, const TRect& B) {
    TRect R{std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right),
            std::min(A.Bottom, B.Bottom)};
    // Rectangles that do not meet would give a negative size. 10 to 20 clipped to 24 and beyond
    // gives Left 24 and Right 20, and Right is then raised to 24, so the result is empty.
    if (R.Right < R.Left) R.Right = R.Left;
    if (R.Bottom < R.Top) R.Bottom = R.Top;
    return R;
}

bool Contains(const TRect& R, int X, int Y) {
    // The right and bottom limits are excluded, so two areas that touch never both claim the same
    // pixel.
    return X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom;
}

} // namespace

const TRulerUnitInfo& RulerUnitInfo(int32_t Unit) {
    // The table is static, so the returned reference stays valid after the call. An unknown unit
    // uses the first row.
    static const TRulerUnitInfo Rows[5] = {
        {100, 16, 4, 6}, {100, 16, 8, 6}, {3600, 20, 6, 6}, {600, 16, 6, 6}, {2000, 16, 10, 6}};
    return Rows[(Unit >= 0 && Unit < 5) ? Unit : 0];
}

// The conversion to pixels is passed in, so the result depends on nothing but the unit and that
// function. The label step is widened first, then the subdivisions are thinned out until their
// marks are far enough apart.
TRulerScale CalcRulerScale(int32_t Unit, const std::function<int32_t(int32_t)>& PixelsOf) {
    const TRulerUnitInfo& U = RulerUnitInfo(Unit);
    TRulerScale S;
    // The step doubles until two labels are LabelSpacing pixels apart. If the base step of 100 is
    // 7 pixels wide and 16 are needed, it goes to 200 (14 pixels) and stops at 400 (28 pixels).
    // The upper limit of the step ends the loop even if the pixel width never grows.
    S.LabelStep = U.BaseStep;
    // A step of at least one pixel ends the doubling even at the smallest zoom.
    while (PixelsOf(UnitsToTwips(S.LabelStep, Unit)) < U.LabelSpacing && S.LabelStep < (1 << 24))
        S.LabelStep *= 2;
    S.Subdivisions = U.Subdivisions;
    // Held as a double so that the division by the number of subdivisions below is not cut to
    // whole pixels.
    const double BasePx = PixelsOf(UnitsToTwips(U.BaseStep, Unit));
    while (S.Subdivisions >= 2 && BasePx / S.Subdivisions < U.SubdivisionSpacing) {
        // The counts fall in steps that still divide the label step sensibly: 8 to 4 to 2, and 6
        // straight to 2. With a base step of 24 pixels and a spacing of 6, 8 subdivisions would be
        // 3 pixels apart, so 4 are kept. A count of 1 means no marks between labels, because
        // PaintScale draws them only above 1.
        if (S.Subdivisions == 4 || S.Subdivisions == 6)
            S.Subdivisions = 2;
        else if (S.Subdivisions == 8)
            S.Subdivisions = 4;
        else
            S.Subdivisions /= 2;
    }
    return S;
}

int32_t SnapToRulerGrid(int32_t Value, int32_t Sticky, bool AllowAltBypass, bool AltDown,
                        int32_t Unit) {
    // The key counts only where the caller allows it: the drags do, adding a tab does not.
    if (AllowAltBypass && AltDown) return Value;
    const TRulerUnitInfo& U = RulerUnitInfo(Unit);
    // The grid is half a subdivision. If the base step is 1440 twips with 8 subdivisions, the grid
    // is 1440 / 8 / 2 = 90 twips, and a value of 200 goes to 180.
    const double Grid = double(UnitsToTwips(U.BaseStep, Unit)) / U.Subdivisions / 2;
    // Nearest integers, halves to even (the default rounding mode).
    const double Point = std::nearbyint(std::nearbyint(Value / Grid) * Grid);
    // Converting to the unit and back leaves a value that the unit conversion itself yields, so
    // the position fits the figure shown for it.
    const int32_t Candidate = UnitsToTwips(TwipsToUnits(int32_t(Point), Unit), Unit);
    // The sticky value, usually the one a drag began with, wins when it is strictly nearer than
    // the grid. For a value of 200 with the grid point at 180, a sticky 215 is 15 away against 20
    // and is returned. It lets a drag come back to a start that is off the grid.
    if (Sticky != NoSticky &&
        std::llabs(int64_t(Value) - Sticky) < std::llabs(int64_t(Value) - Candidate))
        return Sticky;
    return Candidate;
}

// ---- State --------------------------------------------------------------------------------

TRuler::TRuler(platform::TComponent* AOwner, TDoc& Doc, bool Vertical)
    : platform::TCustomControl(AOwner), FDoc(Doc), FVertical(Vertical) {
    SetOpaque(true);
    if (Vertical)
        SetBounds(0, 0, Size, 100);
    else
        SetBounds(0, 0, 100, Size);
    // The add-tab preview shows only while the pointer is over the ruler.
    OnMouseEnter = [this](TObject*) { FMouseInside = true; };
    OnMouseLeave = [this](TObject*) {
        FMouseInside = false;
        // A repaint is needed only if a preview was on screen.
        if (FPreviewOn) {
            FPreviewOn = false;
            Invalidate();
        }
    };
}

TDocForm* TRuler::Form() const {
    // Null when the owner is not a document window; the callers test for it.
    return dynamic_cast<TDocForm*>(Owner());
}

int32_t TRuler::Px(int32_t Twips) const {
    return DocLayout(FDoc).TwipsToZoomedY(Twips);
}

// The way back from Px, exact only up to the rounding to whole pixels. That is why DragMargin
// converts a difference in pixels and not the whole distance.
int32_t TRuler::Tw(int32_t Pixels) const {
    return DocLayout(FDoc).ZoomedYToTwips(Pixels);
}

// Fills S from the document and leaves the ruler's own state alone, so that UpdateFromDoc can
// compare the two before it redraws.
void TRuler::TakeState(TRulerState& S) const {
    TDoc& D = FDoc;
    TDocLayout& L = DocLayout(D);
    S.Valid = true;
    // With an empty document this gives 0, and the accesses through this index test ParCount
    // first.
    const int32_t CaretPar = std::clamp(D.Caret.Par, 0, std::max(0, D.ParCount() - 1));
    // The format of the selection, in which a field is NotSet where the paragraphs differ. Without
    // a selection it is replaced below by the format of the caret's own paragraph.
    S.SelFormat = D.CurParFormat;
    int32_t FirstPar = CaretPar;
    if (D.HasSelection() && D.Selection && D.Selection->First())
        FirstPar = std::clamp(D.Selection->First()->From.Par, 0, D.ParCount() - 1);
    // The first selected paragraph, or the caret's one, supplies the value that ShownIndent and
    // ParTabTable fall back on when the selection has mixed values.
    if (D.ParCount() > 0) S.CaretFormat = D.Par(FirstPar).ParFormat;
    if (!D.HasSelection() && D.ParCount() > 0) S.SelFormat = D.Par(CaretPar).ParFormat;
    D.GetCaretPageSetup(S.PageSetup);
    S.CaretPos = D.Caret;
    const TSection* Setup = D.ParCount() > 0 ? D.PageSetupSectionOfPar(CaretPar) : nullptr;
    // Pages count from 0, so this swaps the margins on the second, fourth and later even pages.
    // The ruler then works with the physical left and right side, and FinishMarginDrag swaps back
    // when it writes.
    if (Setup && Setup->PageSetup.MirrorMargins && (D.Caret.Page & 1))
        std::swap(S.PageSetup.LeftMargin, S.PageSetup.RightMargin);
    S.PageSetup.TextWidth =
        S.PageSetup.PageWidth - S.PageSetup.LeftMargin - S.PageSetup.RightMargin;
    L.GetPageRect(D.Caret.Page, S.PageRect);
    S.Zoom = L.Zoom;
    S.ViewOrigin = L.ScrollPos;
    S.ViewRect = L.ClientRect();
    S.Unit = Options.General.Measurements;
    S.DefaultTab = D.DefaultTab;
    S.PrintPreview = L.PrintPreview;
    S.ViewMode = D.ViewMode;
    const TSection* Sec = D.ParCount() > 0 ? D.SectionOfPar(CaretPar) : nullptr;
    S.SectionFormat = Sec ? Sec->Format : DefaultSectionFormat;
    S.ColumnIndex = -1;
    if (D.ParCount() > 0) {
        const TPar& P = D.Par(CaretPar);
        // A caret line outside the laid-out lines leaves the index at -1, which GetColumnExtent
        // reads as the full text width.
        if (D.Caret.Line >= 0 && D.Caret.Line < P.LineCount())
            S.ColumnIndex = P.Lines[size_t(D.Caret.Line)]->Column;
    }
    S.EditedHeaderFooter = D.EditedHeaderFooter;
    S.EditingFooter = false;
    S.AreaHeight = 0;
    if (S.EditedHeaderFooter) {
        // A header or footer is handled as a single column, whatever the columns of the section.
        S.SectionFormat.ColumnCount = 1;
        S.ColumnIndex = -1;
        // A footer is the area the edited page shows as its footer; the area's height is
        // that of its laid-out lines.
        const int32_t PageIndex =
            D.EditedHeaderFooterPage >= 0 && D.EditedHeaderFooterPage < L.PageCount()
                ? D.EditedHeaderFooterPage
                : D.Caret.Page;
        // The page's footer is compared by pointer with the edited area; if they differ, the area
        // is treated as a header.
        if (PageIndex >= 0 && PageIndex < L.PageCount())
            S.EditingFooter = L.Pages[size_t(PageIndex)]->Footer == S.EditedHeaderFooter;
        // If the paragraphs of the area are not found, the loop is skipped and the height stays 0.
        int32_t First = 0, Last = -1, Units = 0;
        if (D.FindFieldParSpan(S.EditedHeaderFooter, First, Last))
            for (int32_t p = std::max(0, First); p <= Last && p < D.ParCount(); ++p)
                for (const auto& Line : D.Par(p).Lines)
                    Units += Line->Height;
        // The line heights are added up in screen units and converted once, so rounding does not
        // build up from line to line.
        S.AreaHeight = D.ScreenToTwips(Units);
    }
}

bool TRuler::SameAsShown(const TRulerState& S) const {
    const TRulerState& O = FState;
    // Clearing Valid is how the finishing methods and CancelMode force a full update: an invalid
    // state never counts as the one shown.
    if (!O.Valid) return false;
    const TPageSetup &A = S.PageSetup, &B = O.PageSetup;
    // Of the caret only the page matters, so typing and moving within a page do not redraw the
    // ruler by themselves.
    const bool Common = S.Zoom == O.Zoom && S.CaretPos.Page == O.CaretPos.Page &&
                        S.PageRect == O.PageRect && S.ViewRect == O.ViewRect && S.Unit == O.Unit &&
                        S.PrintPreview == O.PrintPreview && S.ViewMode == O.ViewMode;
    if (!Common) return false;
    // The vertical ruler ignores indents, tabs and horizontal scrolling, since it shows none of
    // them; the horizontal one ignores vertical scrolling for the same reason.
    if (FVertical)
        return A.PageHeight == B.PageHeight && A.TopMargin == B.TopMargin &&
               A.BottomMargin == B.BottomMargin && A.HeaderDistance == B.HeaderDistance &&
               A.FooterDistance == B.FooterDistance && S.ViewOrigin.Y == O.ViewOrigin.Y &&
               S.EditedHeaderFooter == O.EditedHeaderFooter && S.EditingFooter == O.EditingFooter &&
               S.AreaHeight == O.AreaHeight;
    // The formats are compared as raw bytes, so any field that differs counts, including one that
    // has changed to or from NotSet.
    return std::memcmp(&S.SelFormat, &O.SelFormat, sizeof(TParFormat)) == 0 &&
           std::memcmp(&S.CaretFormat, &O.CaretFormat, sizeof(TParFormat)) == 0 &&
           A.PageWidth == B.PageWidth && A.LeftMargin == B.LeftMargin &&
           A.RightMargin == B.RightMargin && A.MirrorMargins == B.MirrorMargins &&
           S.ViewOrigin.X == O.ViewOrigin.X && S.DefaultTab == O.DefaultTab &&
           std::memcmp(&S.SectionFormat, &O.SectionFormat, sizeof(TSectionFormat)) == 0 &&
           S.ColumnIndex == O.ColumnIndex;
}

void TRuler::UpdateFromDoc() {
    // Notices that arrive while the ruler applies its own change, or during printing, are dropped.
    // The methods that set the bit refresh the ruler themselves afterwards.
    if ((FSuppress & RulerApplying) || PrintingInProgress) return;
    TRulerState S = FState;
    // During a drag the snapshot holds the dragged values, which a reload would overwrite; only
    // the scroll position is brought up to date then.
    if (!Dragging()) TakeState(S);
    S.ViewOrigin = DocLayout(FDoc).ScrollPos;
    // The comparison saves the layout and the repaint when nothing visible has changed. The first
    // update always goes through.
    if (FRendered && SameAsShown(S)) return;
    Render(S);
}

void TRuler::Render(const TRulerState& State) {
    FState = State;
    FState.Valid = true;
    // The areas must match FState before anything else uses them: Paint, HitTest and the drags
    // read the pixel rectangles and the state side by side.
    Layout();
    FRendered = true;
    Invalidate();
}

void TRuler::Layout() {
    const TRulerState& S = FState;
    const TPageSetup& P = S.PageSetup;
    FScale = CalcRulerScale(S.Unit, [this](int32_t T) { return Px(T); });
    if (!FVertical) {
        // The page's left edge in the ruler's own pixels: its place in the view, moved back by the
        // scroll position and forward by the left edge of the view's client area.
        const int32_t PageLeft = S.PageRect.Left + S.ViewRect.Left - S.ViewOrigin.X;
        FPage = TRect{PageLeft, ExtentTop, PageLeft + Px(P.PageWidth), ExtentBottom};
        FLeftArea =
            TRect{FPage.Left, ExtentTop, FPage.Left + std::max(0, Px(P.LeftMargin)), ExtentBottom};
        FRightArea = TRect{FPage.Right - std::max(0, Px(P.RightMargin)), ExtentTop, FPage.Right,
                           ExtentBottom};
        // Margins that together exceed the page would cross. The right area is moved to where the
        // left one ends, which leaves an empty text area instead of an inverted one.
        FRightArea.Left = std::max(FRightArea.Left, FLeftArea.Right);
        // The text area is taken before the margin areas are shortened, so the zone between them
        // belongs to neither. With a margin from 0 to 96, the text starts at 96, the left area
        // then ends at 93, and pixels 93 to 95 are the edge to grab.
        FTextArea = TRect{FLeftArea.Right, ExtentTop, FRightArea.Left, ExtentBottom};
        if (FLeftArea.Right > FLeftArea.Left)
            FLeftArea.Right = std::max(FLeftArea.Left, FLeftArea.Right - EdgeZone);
        if (FRightArea.Right > FRightArea.Left)
            FRightArea.Left = std::min(FRightArea.Right, FRightArea.Left + EdgeZone);
        FTextStrip = TRect{FTextArea.Left, 0, FTextArea.Right, Size};
    } else {
        const int32_t Top = S.PageRect.Top - S.ViewOrigin.Y;
        FPage = TRect{ExtentTop, Top, VerExtentRight, Top + Px(P.PageHeight)};
        int32_t TopEnd = 0, BottomStart = 0;
        // The limits depend on whether the body, a header or a footer is being edited, so the same
        // rectangles serve the three cases.
        VerticalAreaLimits(S, TopEnd, BottomStart);
        FTopArea = TRect{ExtentTop, Top, VerExtentRight, Top + std::max(0, Px(TopEnd))};
        // BottomStart is measured from the page's top, so the height of the lower area is what
        // remains of the page below it.
        FBottomArea = TRect{ExtentTop, FPage.Bottom - std::max(0, Px(P.PageHeight - BottomStart)),
                            VerExtentRight, FPage.Bottom};
        FBottomArea.Top = std::max(FBottomArea.Top, FTopArea.Bottom);
        FTextArea = TRect{ExtentTop, FTopArea.Bottom, VerExtentRight, FBottomArea.Top};
        // As on the horizontal ruler, this runs after the text area is set and opens the zone for
        // the edge; an empty area is left alone.
        if (FTopArea.Bottom > FTopArea.Top)
            FTopArea.Bottom = std::max(FTopArea.Top, FTopArea.Bottom - EdgeZone);
        if (FBottomArea.Bottom > FBottomArea.Top)
            FBottomArea.Top = std::min(FBottomArea.Bottom, FBottomArea.Top + EdgeZone);
    }
}

void TRuler::ColumnPlacement(int32_t Index, TColumnEntry& E) const {
    // The entry is cleared first, so nothing of the caller's old values shows through.
    E = TColumnEntry{};
    CalcColumnPlacement(FState.SectionFormat, FState.PageSetup, Index, E);
}

// Mind the units: LeftOffset and RightGap are pixels from the edges of the text area, while Width
// is in twips because the drags and the tab limits work in twips.
void TRuler::GetColumnExtent(int32_t& LeftOffset, int32_t& RightGap, int32_t& Width) const {
    const TRulerState& S = FState;
    // Without a current column, or with fewer than two, the text area itself counts as the column.
    if (S.ColumnIndex < 0 || S.SectionFormat.ColumnCount < 2) {
        LeftOffset = 0;
        RightGap = 0;
        Width = S.PageSetup.TextWidth;
        return;
    }
    TColumnEntry E;
    ColumnPlacement(S.ColumnIndex, E);
    LeftOffset = Px(E.Left);
    // Columns reaching beyond the text width would give a negative gap, which is cut to 0.
    RightGap = Px(std::max(0, S.PageSetup.TextWidth - E.Left - E.Width));
    Width = E.Width;
}

int32_t TRuler::ColumnLeftPx() const {
    int32_t L, R, W;
    GetColumnExtent(L, R, W);
    return FTextArea.Left + L;
}

int32_t TRuler::PointerTwips(int X) const {
    // The origin is the left edge of the current column, from which indents and tab positions are
    // measured; a pointer left of it gives a negative result.
    return Tw(X - ColumnLeftPx());
}

bool TRuler::IndentMixed(int Field) const {
    // NotSet in the selection's format means that the selected paragraphs do not agree on this
    // field.
    return FState.SelFormat[Field] == NotSet;
}

int32_t TRuler::ShownIndent(int Field) const {
    const int32_t V = FState.SelFormat[Field];
    // A mixed field shows the value of the first selected paragraph, and 0 if that has none
    // either, so a marker always has a place.
    if (V != NotSet) return V;
    const int32_t C = FState.CaretFormat[Field];
    return C == NotSet ? 0 : C;
}

// Field numbers of the paragraph format.
namespace {
// These are positions in TParFormat, read through its index operator by IndentMixed and
// ShownIndent, while the drags use the named members. They have to follow the order of the fields.
constexpr int pfFirst = 0, pfLeft = 1, pfRight = 4, pfTabs = 15;
} // namespace

int32_t TRuler::FirstLineX() const {
    // The first-line indent is relative to the left indent: with a left indent of 720 and a first
    // line of -360 the marker stands at 360. The sum is converted at once, so it is rounded only
    // once.
    return ColumnLeftPx() + Px(ShownIndent(pfFirst) + ShownIndent(pfLeft));
}

int32_t TRuler::LeftIndentX() const {
    return ColumnLeftPx() + Px(ShownIndent(pfLeft));
}

int32_t TRuler::RightIndentX() const {
    int32_t L, R, W;
    GetColumnExtent(L, R, W);
    // The right indent is measured inwards from the column's right edge, so a larger value moves
    // the marker left.
    return FTextArea.Right - R - Px(ShownIndent(pfRight));
}

const TTabTable* TRuler::ParTabTable() const {
    // Null without a tab manager, so callers test the result before reading stops.
    if (!TabManager) return nullptr;
    // With mixed tab tables in the selection, the table of the first selected paragraph is shown.
    const int32_t I = FState.SelFormat.TabTable != NotSet ? FState.SelFormat.TabTable
                                                          : FState.CaretFormat.TabTable;
    return TabManager->GetTable(I);
}

int32_t TRuler::PageLengthTwips() const {
    return FVertical ? FState.PageSetup.PageHeight : FState.PageSetup.PageWidth;
}

// ---- Painting -----------------------------------------------------------------------------

void TRuler::Paint() {
    TDocForm* F = Form();
    if (F && !F->CanProcess()) return;
    if (FDoc.Flag(115)) {
        FDoc.SetFlag(114);
        return;
    }
    // While a print job lays the document out at the printer's resolution, the ruler shows
    // its part of the picture the job took of the main window.
    if (platform::TDeviceContext* DC = Canvas().Handle())
        if (PaintFromPrintSnapshot(*DC, ClientOrigin(), ClientRect())) return;
    // A first paint can come before any update. If UpdateFromDoc declines, during printing for
    // instance, there are no areas yet and nothing is drawn.
    if (!FRendered) {
        UpdateFromDoc();
        if (!FRendered) return;
    }
    platform::TCanvas& C = Canvas();
    const TRect R = ClientRect();
    C.Brush().Color = RulerBackground();
    C.FillRect(R);
    // Draft view has no margin areas on the horizontal ruler; HitTest leaves them out under the
    // same condition, so what is not drawn cannot be grabbed.
    const bool Draft = FState.ViewMode == vmDraft;
    if (FVertical) {
        C.Brush().Color = RulerMarginColor();
        C.FillRect(FTopArea);
        C.FillRect(FBottomArea);
    } else if (!Draft) {
        C.Brush().Color = RulerMarginColor();
        // The areas are cut off at the corner box, since a page scrolled to the left would
        // otherwise run into it.
        C.FillRect(RulerClip(FLeftArea, TRect{Size, 0, R.Right, R.Bottom}));
        C.FillRect(RulerClip(FRightArea, TRect{Size, 0, R.Right, R.Bottom}));
    }
    const TRect Clip = FVertical ? R : TRect{Size, 0, R.Right, R.Bottom};
    C.Brush().Color = RulerTextAreaColor();
    C.FillRect(RulerClip(FTextArea, Clip));
    PaintScale(C);
    // The vertical ruler has neither indent and tab marks nor a corner box.
    if (FVertical) return;
    PaintHorizontalMarks(C);
    // The corner is painted last: what the marks drew into it is covered, as a clip to the
    // right of the corner would keep it free.
    C.Brush().Color = RulerBackground();
    C.FillRect(TRect{0, 0, Size, R.Bottom});
    const TRect Box{3, 3, 20, 20};
    C.Brush().Color = RulerMarginColor();
    C.FillRect(Box);
    C.Brush().Color = RulerHighlight;
    C.FillRect(TRect{Box.Left, Box.Bottom - 1, Box.Right, Box.Bottom});
    C.FillRect(TRect{Box.Right - 1, Box.Top, Box.Right, Box.Bottom});
    const TTabGlyph& G = GlyphOf(CurrentTabKind);
    // DrawTabGlyph takes the position of the stop and subtracts the glyph's offset from it. Adding
    // the offset here cancels that and leaves the glyph centred in the box.
    DrawTabGlyph(C, CurrentTabKind, (Size - G.W) / 2 + G.Offset, TabNormalColor(),
                 (Size + G.H) / 2);
}

void TRuler::PaintScale(platform::TCanvas& C) {
    const TRulerState& S = FState;
    const TPageSetup& P = S.PageSetup;
    C.Font().SetName("Arial");
    C.Font().SetSize(7);
    C.Font().SetColor(RulerScaleColor());
    C.Brush().Color = RulerTextAreaColor();
    const int32_t Unit = S.Unit;
    const TRulerUnitInfo& U = RulerUnitInfo(Unit);
    // Twips and pixels of the column's left edge are kept apart: the pixels place the origin, the
    // twips limit how far the scale runs.
    int32_t ColLeftTw = 0, ColLeftPx = 0;
    int32_t Forward, Backward;
    int32_t Origin;
    if (!FVertical) {
        int32_t L, R, W;
        GetColumnExtent(L, R, W);
        ColLeftPx = L;
        if (S.ColumnIndex >= 0 && S.SectionFormat.ColumnCount >= 2) {
            TColumnEntry E;
            ColumnPlacement(S.ColumnIndex, E);
            ColLeftTw = E.Left;
        }
        Origin = FTextArea.Left + ColLeftPx;
        // The scale covers the page on both sides of its zero point. For a page of 12240 twips
        // with a left margin of 1440 and one column, it runs 10800 forward and 1440 backward. In
        // draft view it stops at the right margin.
        Forward =
            P.PageWidth - P.LeftMargin - ColLeftTw - (S.ViewMode == vmDraft ? P.RightMargin : 0);
        Backward = ColLeftTw + P.LeftMargin;
    } else {
        // From the top margin, the header distance or the footer area's top.
        int32_t TopEnd = 0, BottomStart = 0;
        // While a header or footer is edited, the zero point moves with the start of its area.
        VerticalAreaLimits(S, TopEnd, BottomStart);
        Origin = FTextArea.Top;
        Forward = P.PageHeight - TopEnd;
        Backward = TopEnd;
    }
    const TRect Clip = FVertical ? ClientRect() : TRect{Size, 0, Width(), Height()};
    // A mark is one pixel thick and centred across the strip. It is cut against the corner by
    // hand, and one that lies wholly outside is dropped.
    auto Mark = [&](int32_t At, int32_t Len) {
        TRect T = FVertical ? TRect{FTextArea.Left + (FTextArea.Width() - Len) / 2, At,
                                    FTextArea.Left + (FTextArea.Width() - Len) / 2 + Len, At + 1}
                            : TRect{At, FTextArea.Top + (FTextArea.Height() - Len) / 2, At + 1,
                                    FTextArea.Top + (FTextArea.Height() - Len) / 2 + Len};
        T = RulerClip(T, Clip);
        if (T.Right > T.Left && T.Bottom > T.Top) {
            C.Brush().Color = RulerScaleColor();
            C.FillRect(T);
        }
    };
    // Text is not cut the way marks are, so a label that would begin inside the corner, or above
    // the top of the vertical ruler, is left out whole.
    auto Label = [&](int32_t At, int32_t Number) {
        const WideString Text = platform::Utf8ToWide(std::to_string(Number));
        const TSize Ext = C.TextExtent(Text);
        if (FVertical) {
            // Turned to read upwards: the cell is Ext.cy wide and Ext.cx tall.
            if (At - Ext.cx / 2 < 0) return;
            C.TextOutTurned(FTextArea.Left + (FTextArea.Width() - Ext.cy) / 2, At - Ext.cx / 2,
                            Text);
        } else {
            const int32_t X = At - Ext.cx / 2;
            if (X < Size) return;
            C.TextOut(X, FTextArea.Top + (FTextArea.Height() - Ext.cy) / 2 + 1, Text);
        }
    };
    // Two passes run outwards from the zero point, so the numbers rise in both directions and 0
    // itself gets no label.
    for (int Dir = 1; Dir >= -1; Dir -= 2) {
        const int32_t Limit = Dir > 0 ? Forward : Backward;
        for (int32_t a = 1;; ++a) {
            // The position is converted from the full multiple each time instead of adding up
            // steps, so rounding errors do not pile up along the ruler.
            const int32_t T = UnitsToTwips(a * FScale.LabelStep, Unit);
            // A label exactly at the forward limit is still drawn, one exactly at the backward
            // limit is not.
            if (Dir > 0 ? T > Limit : T >= Limit) break;
            // Steps are held in hundredths of the number shown: a label step of 200 gives the
            // labels 2, 4, 6.
            Label(Origin + Dir * Px(T), a * FScale.LabelStep / 100);
        }
        if (FScale.Subdivisions > 1) {
            const int32_t N = FScale.Subdivisions;
            // In these units the middle subdivision gets a longer mark: with 4 subdivisions the
            // second of each group is 5 pixels long and its neighbours 2.
            const bool LongMiddle = Unit == 0 || Unit == 1 || Unit == 4;
            for (int32_t a = 1;; ++a) {
                const int32_t T = UnitsToTwips(a * FScale.LabelStep / N, Unit);
                if (Dir > 0 ? T > Limit : T >= Limit) break;
                // A multiple of N falls on a label, which takes the place of the mark.
                if (a % N == 0) continue;
                Mark(Origin + Dir * Px(T), (LongMiddle && a % N == N / 2) ? 5 : 2);
            }
        }
    }
    (void)U;
}

void TRuler::DrawTabGlyph(platform::TCanvas& C, int32_t Kind, int32_t X, TColor Color,
                          int32_t Bottom) {
    const TTabGlyph& G = GlyphOf(Kind);
    // X is where the stop is, and L the left edge of the glyph drawn for it.
    const int32_t L = X - G.Offset;
    // NoSticky stands for the bottom of the text strip, where the stops sit; the corner box passes
    // a bottom of its own.
    const int32_t B = Bottom != NoSticky ? Bottom : FTextArea.Bottom;
    const int32_t T = B - G.H;
    C.Brush().Color = Color;
    switch (Kind) {
    case tkCenter:
    case tkDecimal:
        C.FillRect(TRect{L + 3, T, L + 5, B - 2});
        C.FillRect(TRect{L, B - 2, L + G.W, B});
        // The decimal glyph is the centred one with a dot to the right of the stroke.
        if (Kind == tkDecimal) C.FillRect(TRect{L + 6, T + 1, L + 8, T + 3});
        break;
    case tkRight:
        C.FillRect(TRect{L + 4, T, L + 6, B});
        C.FillRect(TRect{L, B - 2, L + 6, B});
        break;
    case tkBar:
        C.FillRect(TRect{L, T, L + 2, B});
        break;
    // The left tab, and any kind without a case of its own, is drawn as an upright with a foot to
    // the right.
    default:
        C.FillRect(TRect{L, T, L + 2, B});
        C.FillRect(TRect{L, B - 2, L + G.W, B});
        break;
    }
}

// The drawing order decides what covers what: gaps first, then the grey markers of a running drag,
// the live markers, and the tab stops last.
void TRuler::PaintHorizontalMarks(platform::TCanvas& C) {
    const TRulerState& S = FState;
    const bool Draft = S.ViewMode == vmDraft;
    // Column gaps (Print Layout, two or more columns).
    if (!Draft && S.SectionFormat.ColumnCount >= 2) {
        // There is one gap fewer than there are columns, so the loop ends before the last column,
        // which has no right neighbour.
        for (int32_t i = 0; i + 1 < S.SectionFormat.ColumnCount; ++i) {
            TColumnEntry A, B;
            ColumnPlacement(i, A);
            ColumnPlacement(i + 1, B);
            const TRect Gap{FTextArea.Left + Px(A.Left + A.Width), FTextArea.Top,
                            FTextArea.Left + Px(B.Left), FTextArea.Bottom};
            // A spacing that comes to less than one pixel at this zoom has nothing to draw.
            if (Gap.Right <= Gap.Left) continue;
            C.Brush().Color = RulerMarginColor();
            C.FillRect(Gap);
            C.Brush().Color = RulerBackground();
            // The bounds keep the two-pixel edges inside a gap narrower than that.
            C.FillRect(TRect{Gap.Left, Gap.Top, std::min(Gap.Right, Gap.Left + 2), Gap.Bottom});
            C.FillRect(TRect{std::max(Gap.Left, Gap.Right - 2), Gap.Top, Gap.Right, Gap.Bottom});
            const int32_t CY = (Gap.Top + Gap.Bottom) / 2 - 3;
            // The dotted square marks the handle that moves a gap whole. It is drawn only for
            // unequal columns because HitTest offers that move only there.
            if (!S.SectionFormat.EqualColumns && Gap.Width() > 7) {
                const int32_t CX = (Gap.Left + Gap.Right) / 2 - 3;
                for (int y = 0; y < 7; ++y)
                    for (int x = 0; x < 7; ++x)
                        if (((x + y) & 1) == 0) C.SetPixel(CX + x, CY + y, RulerHighlight);
            }
            // A wide gap shows that its edges can be dragged too: a dotted stroke 3 pixels
            // inside each edge.
            if (Gap.Width() > 14)
                for (int32_t X : {Gap.Left + 3, Gap.Right - 4})
                    for (int y = 0; y < 7; y += 2)
                        C.SetPixel(X, CY + y, RulerHighlight);
        }
    }
    // Indent markers: the moved ones grey at their old places during an indent drag.
    auto DrawTop = [&](int32_t X, TColor Color) { // first-line marker, pointing down
        // The widths are odd, so the shape is symmetric around X: a row of 9 covers X - 4 to X +
        // 4, and the last row is the single pixel at X.
        static constexpr int Widths[8] = {9, 9, 9, 9, 7, 5, 3, 1};
        C.Brush().Color = Color;
        for (int r = 0; r < 8; ++r) {
            const int W = Widths[r];
            C.FillRect(TRect{X - W / 2, FirstLineTop + r, X - W / 2 + W, FirstLineTop + r + 1});
        }
    };
    auto DrawBottom = [&](int32_t X, TColor Color) { // hanging / right marker, pointing up
        static constexpr int Widths[8] = {1, 3, 5, 7, 9, 9, 9, 9};
        C.Brush().Color = Color;
        const int Top = FPage.Bottom - 8;
        for (int r = 0; r < 8; ++r) {
            const int W = Widths[r];
            C.FillRect(TRect{X - W / 2, Top + r, X - W / 2 + W, Top + r + 1});
        }
    };
    // A 9 by 6 frame, made by filling the outline and then covering the inside with the background
    // colour.
    auto DrawBox = [&](int32_t X, TColor Color) {
        C.Brush().Color = Color;
        C.FillRect(TRect{X - 4, FPage.Bottom, X + 5, FPage.Bottom + 6});
        C.Brush().Color = RulerBackground();
        C.FillRect(TRect{X - 3, FPage.Bottom + 1, X + 4, FPage.Bottom + 5});
    };
    // The first-line and left markers are drawn as a group, so a mixed value in either greys both.
    const bool LeftMixed = IndentMixed(pfFirst) || IndentMixed(pfLeft);
    const bool RightMixed = IndentMixed(pfRight);
    // The old places come from the values recorded at the press. They are drawn before the live
    // markers, which therefore cover them as long as the marker has not moved.
    if (FDrag == TDragMode::Indent) {
        const int32_t Col = ColumnLeftPx();
        if (FIndentMarker == TRulerHit::RightIndentMarker) {
            int32_t L, R, W;
            GetColumnExtent(L, R, W);
            DrawBottom(FTextArea.Right - R - Px(FIndentStart.RightIndent), RulerMarkerGrey);
        } else {
            DrawTop(Col + Px(FIndentStart.FirstIndent + FIndentStart.LeftIndent), RulerMarkerGrey);
            DrawBottom(Col + Px(FIndentStart.LeftIndent), RulerMarkerGrey);
            DrawBox(Col + Px(FIndentStart.LeftIndent), RulerMarkerGrey);
        }
    }
    const TColor LeftColor = LeftMixed ? RulerMarkerGrey : RulerMarkerColor;
    DrawTop(FirstLineX(), LeftColor);
    DrawBottom(LeftIndentX(), LeftColor);
    DrawBox(LeftIndentX(), LeftColor);
    DrawBottom(RightIndentX(), RightMixed ? RulerMarkerGrey : RulerMarkerColor);

    // Tab stops, the add-tab preview and the default-tab marks.
    const int32_t Col = ColumnLeftPx();
    const TTabTable* Table = ParTabTable();
    // The rightmost set tab; the default tabs take over only after it.
    int32_t Last = 0;
    if (Table) {
        for (int32_t i = 0; i < Table->Count(); ++i) {
            const TTabStop T = Table->Tabs[size_t(i)];
            const int32_t Pos = TabPosition(T);
            Last = std::max(Last, Pos);
            // The dragged stop stays grey at its old position and appears in the normal colour at
            // the new one. While it is off the strip only the grey glyph is left, which shows that
            // a release would remove it.
            if (FDrag == TDragMode::Tab && i == FTabIndex) {
                DrawTabGlyph(C, TabKind(T), Col + Px(Pos), TabDraggedColor());
                if (!FTabRemoved) DrawTabGlyph(C, TabKind(T), Col + Px(FTabNow), TabNormalColor());
            } else {
                DrawTabGlyph(C, TabKind(T), Col + Px(Pos), TabNormalColor());
            }
        }
    }
    if (FPreviewOn) DrawTabGlyph(C, CurrentTabKind, Col + Px(FPreviewPos), TabPreviewColor());
    const int32_t TabField = FState.SelFormat.TabTable;
    // Default marks are left out when the selected paragraphs have different tab tables, and when
    // they would stand less than 10 pixels apart.
    if (TabField != NotSet && S.DefaultTab > 0 && Px(S.DefaultTab) > 9) {
        int32_t L, R, W;
        GetColumnExtent(L, R, W);
        C.Brush().Color = RulerScaleColor();
        // The first mark is the first multiple beyond the last set tab: with a default of 720 and
        // a last tab at 1000 it is (1000 / 720 + 1) * 720 = 1440. W is in twips, as T is.
        for (int32_t T = (Last / S.DefaultTab + 1) * S.DefaultTab; T <= W; T += S.DefaultTab) {
            const int32_t X = Col + Px(T);
            C.FillRect(TRect{X, FTextArea.Bottom, X + 1, FTextArea.Bottom + 3});
        }
    }
}

// ---- Hit test and hints -------------------------------------------------------------------

TRulerHitInfo TRuler::HitTest(int X, int Y) const {
    TRulerHitInfo H;
    // The checks below run from the weakest claim to the strongest, and a later match overwrites
    // an earlier one, so their order is the priority. For what can be dragged, Offset tells how
    // far the press lies from the item's reference point. MouseDown keeps it and MouseMove
    // subtracts it, so the item does not jump to the pointer.
    if (!FRendered) return H;
    const TRulerState& S = FState;
    if (FVertical) {
        if (Contains(FTextArea, X, Y)) {
            H.Kind = TRulerHit::TextArea;
            H.Offset = Y - FTextArea.Top;
        }
        if (Contains(FTopArea, X, Y)) H.Kind = TRulerHit::TopMarginArea;
        if (Contains(FBottomArea, X, Y)) H.Kind = TRulerHit::BottomMarginArea;
        if (X >= FPage.Left && X < FPage.Right) {
            // This is the zone that Layout left free between the margin area and the text area.
            // The offset is negative here, -3 to -1 at full width, because the edge itself lies
            // just past the zone.
            if (Y >= FTopArea.Bottom && Y < FTextArea.Top && FTextArea.Top > FTopArea.Bottom) {
                H.Kind = TRulerHit::TopMarginEdge;
                H.Offset = Y - FTextArea.Top;
            }
            if (Y >= FTextArea.Bottom && Y < FBottomArea.Top) {
                H.Kind = TRulerHit::BottomMarginEdge;
                H.Offset = Y - FTextArea.Bottom;
            }
        }
        return H;
    }
    // The corner is decided first and alone, because page parts scrolled beneath it must not
    // react.
    if (X < Size && Y < Size) {
        H.Kind = TRulerHit::TabKindBox;
        return H;
    }
    const bool Draft = S.ViewMode == vmDraft;
    if (!Draft) {
        if (Contains(FLeftArea, X, Y)) H.Kind = TRulerHit::LeftMarginArea;
        if (Contains(FRightArea, X, Y)) H.Kind = TRulerHit::RightMarginArea;
        if (Y >= ExtentTop && Y < ExtentBottom) {
            if (X >= FLeftArea.Right && X < FTextArea.Left) {
                H.Kind = TRulerHit::LeftMarginEdge;
                H.Offset = X - FTextArea.Left;
            }
            if (X >= FTextArea.Right && X < FRightArea.Left) {
                H.Kind = TRulerHit::RightMarginEdge;
                H.Offset = X - FTextArea.Right;
            }
        }
    }
    if (Contains(FTextArea, X, Y)) {
        H.Kind = TRulerHit::TextArea;
        H.Offset = 0;
    } else if (X >= FTextArea.Left && X < FTextArea.Right) {
        // Above or below the text area but within its width. A click here does nothing, while a
        // double click acts as it does on the text area.
        H.Kind = TRulerHit::TextStrip;
    }
    // Column gaps.
    if (!Draft && S.SectionFormat.ColumnCount >= 2) {
        for (int32_t i = 0; i + 1 < S.SectionFormat.ColumnCount; ++i) {
            TColumnEntry A, B;
            ColumnPlacement(i, A);
            ColumnPlacement(i + 1, B);
            // The range is widened by two pixels into the columns on both sides, so the edges of a
            // narrow gap can still be caught.
            const int32_t L = FTextArea.Left + Px(A.Left + A.Width) - 2;
            const int32_t R = FTextArea.Left + Px(B.Left) + 2;
            if (X < L || X >= R || Y < FTextArea.Top || Y >= FTextArea.Bottom) continue;
            H.GapIndex = i;
            const int32_t Mid = (L + R) / 2;
            if (X < L + 2) {
                H.Kind = TRulerHit::GapLeftEdge;
                // L + 2 is the true left edge of the gap, so the offset is -2 or -1.
                H.Offset = X - (L + 2);
            } else if (X >= R - 2) {
                H.Kind = TRulerHit::GapRightEdge;
                // R - 2 is the true right edge, so the offset is 0 or 1.
                H.Offset = X - (R - 2);
            } else if (!S.SectionFormat.EqualColumns && X >= Mid - 4 && X < Mid + 4 &&
                       Y >= FTextArea.Top + 2 && Y < FTextArea.Bottom - 2) {
                H.Kind = TRulerHit::GapMiddle;
                H.Offset = X - Mid;
            } else {
                H.Kind = TRulerHit::ColumnGap;
            }
        }
    }
    // Indent markers.
    auto In = [&](int32_t CX, int32_t Top) {
        // A box 9 pixels wide and 6 tall around the marker's centre line.
        return X >= CX - 4 && X < CX + 5 && Y >= Top && Y < Top + 6;
    };
    if (In(FirstLineX(), FirstLineTop)) {
        H.Kind = TRulerHit::FirstLineMarker;
        H.Offset = X - FirstLineX();
    }
    // The upward marker ends at the bottom of the page strip and the box begins there, so the two
    // share no pixel although they have the same X.
    if (In(LeftIndentX(), FPage.Bottom - 6)) {
        H.Kind = TRulerHit::HangingMarker;
        H.Offset = X - LeftIndentX();
    }
    if (In(LeftIndentX(), FPage.Bottom)) {
        H.Kind = TRulerHit::LeftIndentBox;
        H.Offset = X - LeftIndentX();
    }
    // Tested after the left markers, so the right marker wins where they lie on top of each other.
    if (In(RightIndentX(), FPage.Bottom - 6)) {
        H.Kind = TRulerHit::RightIndentMarker;
        H.Offset = X - RightIndentX();
    }
    // Tab stops win over everything else.
    if (const TTabTable* Table = ParTabTable()) {
        const int32_t Col = ColumnLeftPx();
        for (int32_t i = 0; i < Table->Count(); ++i) {
            const TTabStop T = Table->Tabs[size_t(i)];
            const TTabGlyph& G = GlyphOf(TabKind(T));
            const int32_t Left = Col + Px(TabPosition(T)) - G.Offset;
            // The area is that of the drawn glyph. Where two glyphs overlap, the later stop in the
            // table is taken, since the loop does not end at the first match.
            if (X >= Left && X < Left + G.W && Y >= FTextArea.Bottom - G.H &&
                Y < FTextArea.Bottom) {
                H.Kind = TRulerHit::TabStop;
                H.TabIndex = i;
                H.Offset = X - Left;
            }
        }
    }
    return H;
}

std::string TRuler::HintAt(int X, int Y) const {
    // The feedback window already shows the value during a drag.
    if (Dragging()) return {};
    const TRulerHitInfo H = HitTest(X, Y);
    const TRulerState& S = FState;
    const TPageSetup& P = S.PageSetup;
    const bool Mirror = P.MirrorMargins != 0;
    // Pages count from 0. With mirrored margins the left one is the inside margin at index 0 and,
    // after the swap in TakeState, the outside margin at index 1.
    const bool Odd = (S.CaretPos.Page & 1) != 0;
    // The pattern must hold exactly one %s, which receives the formatted length. A result longer
    // than the buffer is cut off.
    auto Fmt = [](const char* Pattern, int32_t Twips) {
        const std::string V = FormatTwips(Twips);
        char Buf[256];
        std::snprintf(Buf, sizeof Buf, Pattern, V.c_str());
        return std::string(Buf);
    };
    switch (H.Kind) {
    case TRulerHit::TabKindBox:
        return "Tab selector switch";
    case TRulerHit::LeftMarginArea:
        return Fmt(!Mirror ? "Page left margin (%s)"
                   : Odd   ? "Page outside margin (%s)"
                           : "Page inside margin (%s)",
                   P.LeftMargin);
    case TRulerHit::RightMarginArea:
        return Fmt(!Mirror ? "Page right margin (%s)"
                   : Odd   ? "Page inside margin (%s)"
                           : "Page outside margin (%s)",
                   P.RightMargin);
    case TRulerHit::LeftMarginEdge:
        return !Mirror ? "Change page left margin"
               : Odd   ? "Change page outside margin"
                       : "Change page inside margin";
    case TRulerHit::RightMarginEdge:
        return !Mirror ? "Change page right margin"
               : Odd   ? "Change page inside margin"
                       : "Change page outside margin";
    case TRulerHit::TextArea:
        return FPreviewOn ? Fmt("Add new tab position: %s", FPreviewPos) : std::string();
    case TRulerHit::FirstLineMarker: {
        const int32_t V = ShownIndent(pfFirst);
        // The sign is told by the word indent or outdent, so the number itself is shown without
        // it.
        std::string T =
            Fmt(V < 0 ? "First line outdent (%s)" : "First line indent (%s)", std::abs(V));
        if (IndentMixed(pfFirst))
            T += " (selected paragraphs have not the same value of first line indent/outdent "
                 "each)";
        return T;
    }
    case TRulerHit::HangingMarker:
    case TRulerHit::LeftIndentBox: {
        // Both markers show the left indent in their hint, though dragging them treats the first
        // line differently.
        std::string T = Fmt("Left indent (%s)", ShownIndent(pfLeft));
        if (IndentMixed(pfLeft))
            T += " (selected paragraphs have not the same value of left indent each)";
        return T;
    }
    case TRulerHit::RightIndentMarker: {
        std::string T = Fmt("Right indent (%s)", ShownIndent(pfRight));
        if (IndentMixed(pfRight))
            T += " (selected paragraphs have not the same value of right indent each)";
        return T;
    }
    case TRulerHit::TabStop:
        if (const TTabTable* Table = ParTabTable())
            return Fmt("Tab position (%s)", TabPosition(Table->Tabs[size_t(H.TabIndex)]));
        return {};
    case TRulerHit::TopMarginArea:
        // While a footer is edited, the area above it is not the margin that the hint would name.
        if (S.EditedHeaderFooter && S.EditingFooter) return {};
        return Fmt("Top margin (%s)", S.EditedHeaderFooter ? P.HeaderDistance : P.TopMargin);
    case TRulerHit::BottomMarginArea:
        // Likewise, below an edited header there is no bottom margin to name.
        if (S.EditedHeaderFooter && !S.EditingFooter) return {};
        return Fmt("Bottom margin (%s)", S.EditedHeaderFooter ? P.FooterDistance : P.BottomMargin);
    case TRulerHit::TopMarginEdge:
        return "Change top margin";
    case TRulerHit::BottomMarginEdge:
        return "Change bottom margin";
    case TRulerHit::ColumnGap: {
        TColumnEntry A;
        // Asked for the column left of the gap, which is the one that holds the spacing after it.
        ColumnPlacement(H.GapIndex, A);
        return Fmt("Column spacing: %s", A.SpacingAfter);
    }
    case TRulerHit::GapLeftEdge:
    case TRulerHit::GapRightEdge:
        return "Change column spacing";
    case TRulerHit::GapMiddle:
        return "Resize columns";
    default:
        return {};
    }
}

// ---- Mouse --------------------------------------------------------------------------------

void TRuler::Play(int32_t Event) const {
    DocWindowServices().Sounds->PlayEvent(Event);
}

void TRuler::NextTabKind() {
    // The kinds run from 0 to 4, and after 4 comes 0 again.
    CurrentTabKind = (CurrentTabKind + 1) % 5;
    // The kind is shared: every window's horizontal ruler shows it.
    Invalidate();
    // Open documents may have no window, and a window may have no ruler; both are passed over.
    for (TDoc* D : DocWindowServices().Documents->OpenDocuments())
        if (TDocForm* F = D ? DocFormOf(*D) : nullptr)
            if (F->Ruler && F->Ruler != this) F->Ruler->Invalidate();
    Play(seRulerTabKind);
}

void TRuler::MouseDown(platform::TMouseButton Button, platform::TShiftState Shift, int X, int Y) {
    // The right button serves to give up a running drag; CancelMode brings back the document's
    // values.
    if (Button == platform::mbRight) {
        CancelMode();
        return;
    }
    if (Button != platform::mbLeft) return;
    // Kept for DblClick, which receives no position of its own.
    FLastDown = TPoint{X, Y};
    TDocForm* F = Form();
    if (F) F->HideDocCaret();
    // The preview goes away before the press is handled, so it does not stay beside a tab the
    // click adds or a drag it starts.
    if (FPreviewOn) {
        FPreviewOn = false;
        Invalidate();
    }
    // HitTest finds nothing before the first layout, so a very early press lays the ruler out now.
    if (!FRendered) UpdateFromDoc();
    const TRulerHitInfo H = HitTest(X, Y);
    FGrabOffset = H.Offset;
    // With the old feedback forgotten, the first ShowDragFeedback of this drag cannot be mistaken
    // for a repetition and skipped.
    FFeedbackText.clear();
    FFeedbackPos = NoSticky;
    const TPageSetup& P = FState.PageSetup;
    switch (H.Kind) {
    case TRulerHit::TabKindBox:
        NextTabKind();
        break;
    case TRulerHit::LeftMarginEdge:
    case TRulerHit::RightMarginEdge:
    case TRulerHit::TopMarginEdge:
    case TRulerHit::BottomMarginEdge:
        FDrag = TDragMode::Margin;
        FMarginEdge = H.Kind == TRulerHit::LeftMarginEdge    ? meLeft
                      : H.Kind == TRulerHit::RightMarginEdge ? meRight
                      : H.Kind == TRulerHit::TopMarginEdge   ? meTop
                                                             : meBottom;
        // On the vertical ruler the field behind an edge depends on the edited area: the top edge
        // can stand for the top margin, the header distance or the bottom margin.
        FMarginStart = FMarginEdge == meLeft ? P.LeftMargin
                       : FMarginEdge == meRight
                           ? P.RightMargin
                           : VerticalEdgeField(FState.PageSetup, FState, FMarginEdge == meTop);
        FMarginValue = FMarginStart;
        // The start is also kept in pixels, so DragMargin can convert only the movement and a
        // press without movement keeps the exact twips.
        FMarginStartPx = Px(FMarginStart);
        SetCapture();
        StartFeedback();
        break;
    case TRulerHit::TextArea:
        // A tab is added at the press itself and no drag begins.
        if (!FVertical) AddTabAt(X);
        break;
    case TRulerHit::FirstLineMarker:
    case TRulerHit::HangingMarker:
    case TRulerHit::LeftIndentBox:
    case TRulerHit::RightIndentMarker:
        FDrag = TDragMode::Indent;
        FIndentMarker = H.Kind;
        // The format is filled as a run of 32-bit fields. Only the three indents then get values,
        // the shown ones, so a mixed field starts from what its marker displays.
        FillNotSet(&FIndentStart, sizeof(TParFormat) / 4);
        FIndentStart.FirstIndent = ShownIndent(pfFirst);
        FIndentStart.LeftIndent = ShownIndent(pfLeft);
        FIndentStart.RightIndent = ShownIndent(pfRight);
        FIndentNow = FIndentStart;
        SetCapture();
        StartFeedback();
        break;
    case TRulerHit::TabStop:
        if (const TTabTable* Table = ParTabTable()) {
            FDrag = TDragMode::Tab;
            FTabIndex = H.TabIndex;
            // The start stays fixed as the sticky value and as the key for deleting the old stop;
            // FTabNow follows the pointer.
            FTabStart = FTabNow = TabPosition(Table->Tabs[size_t(H.TabIndex)]);
            FTabRemoved = false;
            SetCapture();
            StartFeedback();
        }
        break;
    case TRulerHit::GapLeftEdge:
    case TRulerHit::GapRightEdge:
    case TRulerHit::GapMiddle: {
        TColumnEntry A, B;
        ColumnPlacement(H.GapIndex, A);
        ColumnPlacement(H.GapIndex + 1, B);
        FDrag = H.Kind == TRulerHit::GapMiddle ? TDragMode::ColumnMove : TDragMode::ColumnSpacing;
        FGapIndex = H.GapIndex;
        FGapRightEdge = H.Kind == TRulerHit::GapRightEdge;
        // The widths of both neighbours and the spacing between them are recorded, because a drag
        // only shares out their sum and leaves the other columns in place.
        FColWidth0 = FColWidthNow0 = A.Width;
        // Taken from the placements of the two columns, so it is the distance actually shown, for
        // equal and unequal columns alike.
        FColSpacing0 = FColSpacingNow = B.Left - A.Left - A.Width;
        FColWidth1 = FColWidthNow1 = B.Width;
        SetCapture();
        StartFeedback();
        break;
    }
    default:
        break;
    }
    (void)Shift;
}

// Changes only the snapshot, never the document; FinishMarginDrag writes FMarginValue there later.
void TRuler::ApplyMarginValue(int32_t Value) {
    TPageSetup& P = FState.PageSetup;
    int32_t& Field = FMarginEdge == meLeft    ? P.LeftMargin
                     : FMarginEdge == meRight ? P.RightMargin
                                              : VerticalEdgeField(P, FState, FMarginEdge == meTop);
    // Compared before the assignment, so the sound comes once for a grid step and not for every
    // movement of the mouse.
    if (Field != Value) Play(seRulerChangeMargin);
    Field = Value;
    FMarginValue = Value;
    // The text width follows from the margins and has to be renewed before the columns are fitted
    // to it.
    P.TextWidth = P.PageWidth - P.LeftMargin - P.RightMargin;
    if (!FState.SectionFormat.EqualColumns && FState.SectionFormat.ColumnCount >= 2)
        FitColumnsToTextWidth(FState.SectionFormat, P);
}

void TRuler::MouseMove(platform::TShiftState Shift, int X, int Y) {
    if (!Dragging()) {
        Hover(Shift, X, Y);
        return;
    }
    const bool Alt = Shift.Contains(platform::ssAlt);
    // Subtracting the grab offset turns the pointer into the position of the dragged edge: pressed
    // at 94 with the edge at 96 the offset is -2, and 94 - (-2) is 96.
    const int32_t Along = (FVertical ? Y : X) - FGrabOffset;
    switch (FDrag) {
    case TDragMode::Margin:
        DragMargin(Along, Alt);
        break;
    case TDragMode::Indent:
        DragIndent(Along, Alt);
        break;
    case TDragMode::Tab:
        DragTab(X, Y, Along, Alt);
        break;
    case TDragMode::ColumnSpacing:
    case TDragMode::ColumnMove:
        DragColumns(Along, Alt);
        break;
    default:
        break;
    }
    // Lets the window scroll when the pointer nears its border; CancelDrag ends this through the
    // window.
    if (TDocForm* F = Form()) F->UpdateAutoScrollAt(ClientToScreen(TPoint{X, Y}));
}

// No drag: the cursor and hint of what lies under the pointer, and the preview of a tab a
// click would add.
void TRuler::Hover(platform::TShiftState Shift, int X, int Y) {
    const TRulerHitInfo H = HitTest(X, Y);
    switch (H.Kind) {
    case TRulerHit::LeftMarginEdge:
    case TRulerHit::RightMarginEdge:
    case TRulerHit::GapLeftEdge:
    case TRulerHit::GapRightEdge:
        SetCursor(platform::crSizeWE);
        break;
    case TRulerHit::TopMarginEdge:
    case TRulerHit::BottomMarginEdge:
        SetCursor(platform::crSizeNS);
        break;
    case TRulerHit::GapMiddle:
        SetCursor(platform::crHSplit);
        break;
    default:
        SetCursor(platform::crArrow);
        break;
    }
    SetHint(HintAt(X, Y));
    SetShowHint(true);
    // With the left button down a click is in progress, so no new tab is announced.
    if (!Shift.Contains(platform::ssLeft)) TrackAddTabPreview(X, Y);
}

// A margin edge follows the pointer, snapped to the grid, at most 40 % of the page; the
// margin beside an edited header or footer keeps room for it.
void TRuler::DragMargin(int32_t Along, bool Alt) {
    const int32_t Unit = FState.Unit;
    const TPageSetup& P = FState.PageSetup;
    const bool HfHeader = FState.EditedHeaderFooter && !FState.EditingFooter;
    const bool HfFooter = FState.EditedHeaderFooter && FState.EditingFooter;
    // The distance in pixels from the page edge that the margin is measured from. Which edge that
    // is depends on the field the dragged edge stands for.
    int32_t Dist = 0;
    switch (FMarginEdge) {
    case meLeft:
        Dist = Along - FPage.Left;
        break;
    case meRight:
        Dist = FPage.Right - Along;
        break;
    case meTop:
        // The bottom margin a footer's top edge stands for is measured from the bottom.
        Dist = HfFooter ? FPage.Bottom - Along : Along - FPage.Top;
        break;
    case meBottom:
        // While a header is edited the lower edge is the top margin, which counts from the page's
        // top.
        Dist = HfHeader ? Along - FPage.Top : FPage.Bottom - Along;
        break;
    }
    int32_t V = 0;
    // Only the movement is converted: with a margin of 1440 twips at 96 pixels, a pointer at 106
    // and 15 twips to the pixel, the value before snapping is 1440 + 150 = 1590. Beyond the page
    // edge the margin is 0.
    if (Dist >= 0)
        V = SnapToRulerGrid(FMarginStart + Tw(Dist - FMarginStartPx), FMarginStart, true, Alt,
                            Unit);
    // The limit applies after snapping, so it holds even off the grid: 4896 for a page of 12240.
    // The room for an edited area is enforced after it and may exceed it.
    V = std::clamp(V, 0, PageLengthTwips() * 40 / 100);
    // The margin beside the edited area keeps room for the area.
    if (HfHeader && FMarginEdge == meBottom) V = std::max(V, P.HeaderDistance + FState.AreaHeight);
    if (HfFooter && FMarginEdge == meTop) V = std::max(V, P.FooterDistance + FState.AreaHeight);
    ApplyMarginValue(V);
    // The edge position below is read from the areas, so they are renewed first and the guide line
    // stands where the limited margin really is.
    Layout();
    Invalidate();
    const int32_t Edge = FMarginEdge == meLeft    ? FTextArea.Left
                         : FMarginEdge == meRight ? FTextArea.Right
                         : FMarginEdge == meTop   ? FTextArea.Top
                                                  : FTextArea.Bottom;
    ShowDragFeedback(Edge, FormatTwips(V));
}

// An indent marker follows the pointer within the column (the first line and left indent
// down to the left margin).
void TRuler::DragIndent(int32_t Along, bool Alt) {
    const int32_t Unit = FState.Unit;
    const TPageSetup& P = FState.PageSetup;
    int32_t ColL, ColR, ColW;
    GetColumnExtent(ColL, ColR, ColW);
    // The pointer in twips from the column's left edge, the measure in which the left indents are
    // held.
    const int32_t Ptr = Tw(Along - ColumnLeftPx());
    // New values are derived from the start of the drag and not from the previous move, so nothing
    // accumulates.
    const TParFormat& S0 = FIndentStart;
    TParFormat N = FIndentNow;
    int32_t FeedbackX = 0;
    std::string Text;
    switch (FIndentMarker) {
    case TRulerHit::FirstLineMarker: {
        // The marker's place is the sum of both indents, so that sum is snapped and the left
        // indent taken off again. With a left indent of 720, a marker moved to 1440 gives a
        // first-line indent of 720.
        const int32_t Abs = SnapToRulerGrid(Ptr, S0.LeftIndent + S0.FirstIndent, true, Alt, Unit);
        N.FirstIndent = Abs - S0.LeftIndent;
        if (S0.LeftIndent + N.FirstIndent > ColW) N.FirstIndent = ColW - S0.LeftIndent;
        // Tested last, so the limit at the page's left edge wins if both limits apply.
        if (S0.LeftIndent + N.FirstIndent < -P.LeftMargin)
            N.FirstIndent = -(S0.LeftIndent + P.LeftMargin);
        Text = FormatTwips(N.FirstIndent);
        break;
    }
    case TRulerHit::HangingMarker:
    case TRulerHit::LeftIndentBox:
        // The upper limit is raised to the lower one where needed, because std::clamp requires its
        // limits in order.
        N.LeftIndent = std::clamp(SnapToRulerGrid(Ptr, S0.LeftIndent, true, Alt, Unit),
                                  -P.LeftMargin, std::max(-P.LeftMargin, ColW));
        // The hanging marker leaves the first line where it stands: from a left indent of 720 and
        // a first line of 0, moving to 1080 gives 1080 and -360. The box keeps the first-line
        // indent instead, so both markers move together.
        N.FirstIndent = FIndentMarker == TRulerHit::HangingMarker
                            ? S0.LeftIndent + S0.FirstIndent - N.LeftIndent
                            : S0.FirstIndent;
        Text = FormatTwips(N.LeftIndent);
        break;
    default:
        // Measured from the column's right edge, hence the width less the pointer. The limits
        // mirror those of the left indent, with the right margin.
        N.RightIndent = std::clamp(SnapToRulerGrid(ColW - Ptr, S0.RightIndent, true, Alt, Unit),
                                   -P.RightMargin, std::max(-P.RightMargin, ColW));
        Text = FormatTwips(N.RightIndent);
        break;
    }
    // The sound marks a real change; movements within one grid step stay silent.
    if (std::memcmp(&N, &FIndentNow, sizeof N) != 0) Play(seRulerDragBox);
    FIndentNow = N;
    // Both formats get the values, so the markers follow the drag whether a field was mixed or
    // not.
    for (TParFormat* F : {&FState.SelFormat, &FState.CaretFormat}) {
        F->FirstIndent = N.FirstIndent;
        F->LeftIndent = N.LeftIndent;
        F->RightIndent = N.RightIndent;
    }
    Invalidate();
    // Computed after the formats have changed, since these methods read the shown indents.
    FeedbackX = FIndentMarker == TRulerHit::FirstLineMarker     ? FirstLineX()
                : FIndentMarker == TRulerHit::RightIndentMarker ? RightIndentX()
                                                                : LeftIndentX();
    ShowDragFeedback(FeedbackX, Text);
}

// A tab stop follows the pointer along the strip; dragged off the strip it is removed.
void TRuler::DragTab(int X, int Y, int32_t Along, bool Alt) {
    const int32_t Unit = FState.Unit;
    const int32_t ColLeft = ColumnLeftPx();
    // The strip reaches from the column to the page's right edge, so a tab can be dragged past the
    // text into the right margin.
    const bool InStrip = X >= ColLeft && X < FRightArea.Right && Y >= 0 && Y < Height();
    const int32_t Pos = SnapToRulerGrid(Tw(Along - ColLeft), FTabStart, true, Alt, Unit);
    const TTabTable* Table = ParTabTable();
    if (InStrip && Pos > 0) {
        // A position held by another stop is refused: the dragged one stays at its last free
        // place, and the feedback shows that place and not the pointer's.
        const int32_t At = Table ? Table->IndexOfPos(Pos) : -1;
        if (At == -1 || At == FTabIndex) {
            if (Pos != FTabNow) Play(seRulerDragTabStop);
            FTabNow = Pos;
            FTabRemoved = false;
        }
        ShowDragFeedback(ColLeft + Px(FTabNow), FormatTwips(FTabNow));
    } else {
        // Removal is only noted here. Moving back onto the strip cancels it, and the document
        // changes at the release.
        FTabRemoved = true;
        EraseGuideLines();
        if (FHint) FHint->ReleaseHandle();
        // The feedback is forgotten, so returning to the same position shows it again.
        FFeedbackText.clear();
        FFeedbackPos = NoSticky;
    }
    Invalidate();
}

// A column gap: its spacing (equal columns: the nearest fitting spacing) or, moved whole,
// the width of the column left of it.
void TRuler::DragColumns(int32_t Along, bool Alt) {
    const int32_t Unit = FState.Unit;
    const TPageSetup& P = FState.PageSetup;
    TColumnEntry A;
    ColumnPlacement(FGapIndex, A);
    // Columns are placed from the left of the whole text area, so the pointer is measured from
    // there and not from the current column.
    const int32_t Ptr = Tw(Along - FTextArea.Left);
    TSectionFormat& SF = FState.SectionFormat;
    const TRulerUnitInfo& U = RulerUnitInfo(Unit);
    if (FDrag == TDragMode::ColumnSpacing && SF.EqualColumns) {
        // The trial step is half a subdivision, as in SnapToRulerGrid, and at least 1 because it
        // is divided by below.
        const int32_t H = std::max<int32_t>(
            1, int32_t(int64_t(UnitsToTwips(U.BaseStep, Unit)) / (2 * U.Subdivisions)));
        const int32_t N = std::max(1, SF.ColumnCount);
        const int32_t TW = P.TextWidth;
        int32_t Best = FColSpacingNow, BestDist = INT32_MAX;
        // With equal columns the spacing moves all edges at once, so each possible spacing is
        // tried and the one whose edge comes nearest the pointer is taken. For two columns in 9360
        // twips, a spacing of 720 gives widths of 4320 and puts the gap's edges at 4320 and 5040.
        // On a tie the larger spacing stays, as it is tried first.
        for (int32_t n = TW / H; n >= 0; --n) {
            const int32_t Sp = n * H;
            const int32_t W = (TW - (N - 1) * Sp) / N;
            // This spacing would leave no room for the columns.
            if (W < 0) continue;
            const int32_t End = FGapIndex * (W + Sp) + W;
            const int32_t Edge = FGapRightEdge ? End + Sp : End;
            const int32_t D = std::abs(Edge - Ptr);
            if (D < BestDist) {
                BestDist = D;
                Best = Sp;
            }
        }
        if (Best != FColSpacingNow) {
            FColSpacingNow = Best;
            SF.ColumnSpacing = Best;
            Play(seRulerChangeMargin);
            Layout();
            Invalidate();
            // Adding the grab offset again gives the pointer's own position.
            ShowDragFeedback(Along + FGrabOffset, FormatTwips(Best));
        }
    } else if (FDrag == TDragMode::ColumnSpacing) {
        int32_t Sp;
        // The dragged edge decides which neighbour pays: the right edge changes the right column
        // and the left edge the left one, while the sum of spacing and width stays the same.
        if (FGapRightEdge) {
            // The spacing may take at most four fifths of that sum before snapping: with a spacing
            // of 720 and a width of 4320 that is 4032, which leaves the column 1008.
            Sp = std::max(0,
                          std::min((FColSpacing0 + FColWidth1) * 4 / 5, Ptr - A.Left - FColWidth0));
            Sp = SnapToRulerGrid(Sp, FColSpacing0, true, Alt, Unit);
            FColWidthNow1 = FColSpacing0 + FColWidth1 - Sp;
        } else {
            // Mirrored for the left edge: moving the pointer left widens the gap and narrows the
            // column before it.
            Sp = std::max(0, std::min((FColWidth0 + FColSpacing0) * 4 / 5,
                                      A.Left + FColWidth0 + FColSpacing0 - Ptr));
            Sp = SnapToRulerGrid(Sp, FColSpacing0, true, Alt, Unit);
            FColWidthNow0 = FColWidth0 + FColSpacing0 - Sp;
        }
        if (Sp != FColSpacingNow) {
            FColSpacingNow = Sp;
            // HitTest numbers only gaps that have a column on both sides, so the entry after
            // FGapIndex belongs to the section too.
            TColumnEntry* C = SF.Columns.data();
            C[FGapIndex].Width = FColWidthNow0;
            C[FGapIndex].SpacingAfter = Sp;
            C[FGapIndex + 1].Width = FColWidthNow1;
            Play(seRulerChangeMargin);
            Invalidate();
            ShowDragFeedback(Along + FGrabOffset, FormatTwips(Sp));
        }
    } else if (!SF.EqualColumns) {
        // Each column keeps at least 720 twips, or its present width if that is less: widths of
        // 4000 and 3000 allow the left one 720 to 6280. The pointer marks the middle of the gap,
        // so half the spacing is taken off.
        const int32_t W = std::min(
            std::max(FColWidth0 + FColWidth1 - 720, FColWidth0),
            SnapToRulerGrid(std::max(std::min(720, FColWidth0), Ptr - FColSpacing0 / 2 - A.Left),
                            FColWidth0, true, Alt, Unit));
        if (W != FColWidthNow0) {
            // The right column gets what the left one gives up, so the spacing and the outer edges
            // do not move.
            FColWidthNow1 = FColWidth0 + FColWidth1 - W;
            FColWidthNow0 = W;
            TColumnEntry* C = SF.Columns.data();
            C[FGapIndex].Width = FColWidthNow0;
            C[FGapIndex + 1].Width = FColWidthNow1;
            Play(seRulerChangeMargin);
            Invalidate();
            const int32_t Centre = FTextArea.Left + Px(A.Left + W + FColSpacing0 / 2);
            // Two side lines show the edges of the moved gap, unless they would lie within 3
            // pixels of the main line.
            const int32_t Half = Px(FColSpacing0 / 2);
            ShowDragFeedback(Centre,
                             FormatTwips(FColWidthNow0) + "     " + FormatTwips(FColWidthNow1),
                             Half > 3 ? Half : NoSticky);
        }
    }
}

void TRuler::MouseUp(platform::TMouseButton Button, platform::TShiftState Shift, int X, int Y) {
    (void)Shift;
    (void)X;
    (void)Y;
    if (Button != platform::mbLeft) return;
    switch (FDrag) {
    case TDragMode::Margin:
        FinishMarginDrag();
        break;
    case TDragMode::Indent:
        FinishIndentDrag();
        break;
    case TDragMode::Tab:
        FinishTabDrag();
        break;
    case TDragMode::ColumnSpacing:
    case TDragMode::ColumnMove:
        FinishColumnDrag();
        break;
    default:
        // No drag was on, so only the caret that MouseDown hid has to come back.
        if (TDocForm* F = Form()) F->ScheduleCaretShow();
        break;
    }
}

// Ends the drag through the window when there is one (it also ends its auto-scroll).
void TRuler::CancelDrag() {
    if (TDocForm* F = Form())
        F->WMCancelMode();
    else
        CancelMode();
}

// A moved margin becomes the page setup of the caret's page-setup run (mirrored margins
// swap left and right on even pages); the margin beside an edited area only while it fits.
void TRuler::FinishMarginDrag() {
    TDoc& D = FDoc;
    // A press and release without a change must not put an operation on the document.
    if (FMarginValue != FMarginStart) {
        TSectionSettingsRequest Req;
        // Fields left at NotSet are not part of the request, so only the moved margin is changed.
        FillNotSet(&Req.PageSetup, sizeof(TPageSetup) / 4);
        const TSection* Setup = D.PageSetupSectionOfPar(D.Caret.Par);
        // Undoes the swap of TakeState: on such a page the physical left margin is stored as the
        // right one.
        const bool Swap = Setup && Setup->PageSetup.MirrorMargins && (D.Caret.Page & 1);
        switch (FMarginEdge) {
        case meLeft:
            (Swap ? Req.PageSetup.RightMargin : Req.PageSetup.LeftMargin) = FMarginValue;
            break;
        case meRight:
            (Swap ? Req.PageSetup.LeftMargin : Req.PageSetup.RightMargin) = FMarginValue;
            break;
        case meTop:
        case meBottom: {
            const bool Top = FMarginEdge == meTop;
            int32_t Value = FMarginValue;
            // The margin beside an edited area is taken only while the area fits.
            const TPageSetup& Shown = FState.PageSetup;
            // The margin on the body's side of the area: the top edge for a footer, the bottom
            // edge for a header.
            const bool AreaMargin =
                FState.EditedHeaderFooter && (FState.EditingFooter ? Top : !Top);
            if (AreaMargin) {
                const int32_t Need =
                    (FState.EditingFooter ? Shown.FooterDistance : Shown.HeaderDistance) +
                    FState.AreaHeight;
                if (Value < Need || (Value > FMarginStart && Value <= Need)) Value = FMarginStart;
            }
            // The edge's field is chosen by the shown state but written into the request.
            VerticalEdgeField(Req.PageSetup, FState, Top) = Value;
            break;
        }
        }
        {
            // Set before the drag is cancelled, so that CancelMode does not reload the old values
            // and the notices of the change find the ruler closed.
            TRulerApplying Applying(FSuppress);
            CancelDrag();
            TDocRange R{D.Caret, D.Caret}, Wide{};
            // The caret position is widened to the run of sections that share its page setup, so
            // they are changed together.
            ExpandToPageSetupRuns(D, R, Wide);
            ApplySectionSettings(D, atThisSection, &Wide, Req, ssPageSetup);
        }
        // Runs after the scope has ended, since UpdateFromDoc would do nothing before. The
        // snapshot still holds the dragged values, so it is declared invalid to force a reload.
        FState.Valid = false;
        UpdateFromDoc();
    } else {
        // Without a change the bit is not set, so cancelling also reloads the ruler.
        CancelDrag();
    }
}

// A moved indent becomes the paragraph format of the selection.
void TRuler::FinishIndentDrag() {
    TDoc& D = FDoc;
    TParFormat Req;
    FillNotSet(&Req, sizeof(TParFormat) / 4);
    // Only the indents of the moved marker are sent, so dragging the right one leaves differing
    // left indents in the selection as they are.
    if (FIndentMarker == TRulerHit::RightIndentMarker) {
        Req.RightIndent = FIndentNow.RightIndent;
    } else {
        // The two go together because the hanging marker changes both.
        Req.FirstIndent = FIndentNow.FirstIndent;
        Req.LeftIndent = FIndentNow.LeftIndent;
    }
    {
        TRulerApplying Applying(FSuppress);
        CancelDrag();
        // The operation gets a plain pointer to the fragment, so Frag has to live until it
        // returns.
        std::unique_ptr<TCompoundFragment> Frag = D.GetSelectionFragment();
        {
            // The operation should not scroll the window away from what the user is looking at.
            TFlagScope NoScroll(D, dfNoScrollToCaret);
            D.PerformOperation(opFormatParagraph, TOpArgs{Frag.get(), std::monostate{}, Req});
        }
    }
    FState.Valid = false;
    UpdateFromDoc();
}

// A moved or removed tab stop becomes the tab table of the selection's paragraphs.
void TRuler::FinishTabDrag() {
    TDoc& D = FDoc;
    const bool Changed = FTabRemoved || FTabNow != FTabStart;
    if (Changed && TabManager) {
        TTabTable T;
        // The registered table is copied and not edited, because other paragraphs may refer to it
        // by its index.
        if (const TTabTable* Old = ParTabTable()) T.Assign(*Old);
        // The old stop is read before it is deleted, so its kind and leader can go to the new
        // position.
        const TTabStop Stop = (FTabIndex >= 0 && FTabIndex < T.Count())
                                  ? T.Tabs[size_t(FTabIndex)]
                                  : PackTabStop(FTabStart, tkLeft, tlNone);
        // The old stop is found by its starting position, which has not changed during the drag.
        T.DeleteAt(FTabStart);
        if (!FTabRemoved) T.Add(PackTabStop(FTabNow, TabKind(Stop), TabLeader(Stop)));
        // A moved stop may have passed others, so the order by position is restored.
        T.Sort();
        TFormatTabsRequest Req;
        Req.DefaultTab = D.DefaultTab;
        Req.TabTable = TabManager->RegisterTable(T);
        Req.Fragment = *D.GetSelectionFragment();
        {
            TRulerApplying Applying(FSuppress);
            D.PerformOperation(opFormatTabs, TOpArgs{std::any(Req)});
        }
        Play(seRulerPlaceTabStop);
    }
    // Comes after the scope here, so cancelling the drag also reloads the ruler from the changed
    // document.
    CancelDrag();
}

// Changed columns become the format of the selected sections when they agree and the caret
// is in the selection, else of the caret's section.
void TRuler::FinishColumnDrag() {
    TDoc& D = FDoc;
    // The right column's width needs no test, since it can change only along with one of these
    // two.
    const bool Changed = FColSpacingNow != FColSpacing0 || FColWidthNow0 != FColWidth0;
    if (Changed) {
        TSectionSettingsRequest Req;
        Req.Format = FState.SectionFormat;
        Req.Format.BreakKind = 255;
        const auto Sections = D.HasSelection() && D.Selection
                                  ? D.GetSectionsOfFragment(*D.Selection)
                                  : std::vector<TSection*>{};
        // Two or more sections are needed; otherwise the caret's section is the target.
        bool Agree = Sections.size() > 1;
        for (size_t i = 1; Agree && i < Sections.size(); ++i)
            Agree = std::memcmp(&Sections[i]->Format.ColumnCount, &Sections[0]->Format.ColumnCount,
                                sizeof(TSectionFormat) - sizeof(int32_t)) == 0;
        // Even agreeing sections are left alone if the caret is outside the selection, because the
        // ruler shows the caret's section.
        const bool UseSelected = Agree && D.IsInSelection(D.Caret);
        {
            TRulerApplying Applying(FSuppress);
            CancelDrag();
            ApplySectionSettings(D, UseSelected ? atSelectedSections : atThisSection, nullptr, Req,
                                 ssSectionFormat);
        }
        FState.Valid = false;
        UpdateFromDoc();
    } else {
        CancelDrag();
    }
}

void TRuler::DblClick() {
    // The class library delivers the button press before the double click.
    const TPoint P = FLastDown;
    const TRulerHitInfo H = HitTest(P.X, P.Y);
    switch (H.Kind) {
    case TRulerHit::TabKindBox:
        NextTabKind();
        break;
    case TRulerHit::TextArea:
    case TRulerHit::TabStop:
    case TRulerHit::TextStrip: {
        // Passes the index of the stop that was hit, or NotSet when the click fell on no stop.
        const int32_t Index = H.Kind == TRulerHit::TabStop ? H.TabIndex : NotSet;
        DocWindowServices().Commands->ExecuteWithParam(209100, &Index);
        break;
    }
    case TRulerHit::FirstLineMarker:
    case TRulerHit::HangingMarker:
    case TRulerHit::LeftIndentBox:
    case TRulerHit::RightIndentMarker:
        DocWindowServices().Commands->Execute(cmParagraphFormat);
        break;
    case TRulerHit::ColumnGap:
    case TRulerHit::GapLeftEdge:
    case TRulerHit::GapMiddle:
    case TRulerHit::GapRightEdge:
        DocWindowServices().Commands->Execute(cmColumns);
        break;
    // Margin areas and their edges end up here, as does anything that has no command of its own.
    default:
        DocWindowServices().Commands->Execute(cmPageSettings);
        break;
    }
}

void TRuler::AddTabAt(int X) {
    const TTabTable* Old = ParTabTable();
    // Checked before the position, so a full table warns wherever in the text area the click
    // falls.
    if (Old && Old->Count() >= MaxTabs) {
        FPreviewOn = false;
        Invalidate();
        char Buf[128];
        std::snprintf(Buf, sizeof Buf,
                      "The Number of Tab Positions in a Tab Table cannot exceed %d.", MaxTabs);
        ShowWarningMsg(Buf);
        return;
    }
    int32_t L, R, W;
    GetColumnExtent(L, R, W);
    // Snapped with the same arguments as in TrackAddTabPreview, so the tab lands where the preview
    // stood.
    const int32_t Pos = SnapToRulerGrid(PointerTwips(X), NoSticky, false, false, FState.Unit);
    // Refuses the places where the preview does not show either: at or before the column's left
    // edge, beyond its width, or on an existing stop.
    if (Pos <= 0 || Pos > W || (Old && Old->HasTabAt(Pos)) || !TabManager) return;
    TTabTable T;
    if (Old) T.Assign(*Old);
    T.Add(PackTabStop(Pos, CurrentTabKind, tlNone));
    T.Sort();
    TFormatTabsRequest Req;
    Req.DefaultTab = FDoc.DefaultTab;
    Req.TabTable = TabManager->RegisterTable(T);
    Req.Fragment = *FDoc.GetSelectionFragment();
    // The bit RulerApplying is not set here: no drag is running, so the document's own notices may
    // reload the ruler.
    FDoc.PerformOperation(opFormatTabs, TOpArgs{std::any(Req)});
    Play(seRulerPlaceTabStop);
}

void TRuler::TrackAddTabPreview(int X, int Y) {
    if (FVertical || FDoc.IsMouseTracking() || !FRendered) return;
    const TRulerHitInfo H = HitTest(X, Y);
    bool On = false;
    // Leaving the ruler takes the preview away at once, whatever was hit.
    if (!Contains(ClientRect(), X, Y)) {
        if (FPreviewOn) {
            FPreviewOn = false;
            Invalidate();
        }
        return;
    }
    int32_t Pos = 0;
    if (H.Kind == TRulerHit::TextArea) {
        int32_t L, R, W;
        GetColumnExtent(L, R, W);
        Pos = SnapToRulerGrid(PointerTwips(X), NoSticky, false, false, FState.Unit);
        const TTabTable* T = ParTabTable();
        On = Pos > 0 && Pos <= W && !(T && T->HasTabAt(Pos));
    }
    // Repaints only when the preview appears, disappears or moves to another grid point, not at
    // each mouse movement.
    if (On == FPreviewOn && (!On || Pos == FPreviewPos)) return;
    FPreviewOn = On;
    FPreviewPos = Pos;
    Invalidate();
}

// ---- Cancel mode, feedback and guide lines ----------------------------------------------

void TRuler::CancelMode() {
    if (FPreviewOn) {
        FPreviewOn = false;
        Invalidate();
    }
    // Remembered now, because FDrag is cleared before the end of the method.
    const bool WasDragging = Dragging();
    EraseGuideLines();
    if (WasDragging) {
        if (FHint) FHint->ReleaseHandle();
        // Has to come before UpdateFromDoc, which keeps the dragged values as long as a drag is
        // on.
        FDrag = TDragMode::None;
        FFeedbackPos = NoSticky;
        // When the drag is given up, the snapshot is thrown away and read again, which undoes what
        // the moves changed. While a change is being applied, the caller does the reload once the
        // document is finished.
        if (!(FSuppress & RulerApplying)) {
            FState.Valid = false;
            UpdateFromDoc();
        }
    }
    if (HasCapture()) ReleaseCapture();
}

bool TRuler::DraggedItemNearEnd(bool AtEnd) const {
    if (!Dragging()) return false;
    int32_t Pos = FFeedbackPos;
    // A margin edge is read from the areas and is therefore current; the other drags use the
    // position last shown, which is NoSticky when a tab is off the strip.
    if (FDrag == TDragMode::Margin)
        Pos = FMarginEdge == meLeft    ? FTextArea.Left
              : FMarginEdge == meRight ? FTextArea.Right
              : FMarginEdge == meTop   ? FTextArea.Top
                                       : FTextArea.Bottom;
    if (Pos == NoSticky) return false;
    const int32_t Len = FVertical ? Height() : Width();
    // An item within 20 pixels of either end counts as near it.
    return AtEnd ? Pos >= Len - 20 : Pos < 20;
}

// Shows the starting value and guide line at the press, before the mouse has moved. The recorded
// start values are used, so the text agrees with what a release without movement leaves.
void TRuler::StartFeedback() {
    int32_t Pos = 0;
    std::string Text;
    switch (FDrag) {
    case TDragMode::Margin:
        Pos = FMarginEdge == meLeft    ? FTextArea.Left
              : FMarginEdge == meRight ? FTextArea.Right
              : FMarginEdge == meTop   ? FTextArea.Top
                                       : FTextArea.Bottom;
        Text = FormatTwips(FMarginStart);
        break;
    case TDragMode::Indent:
        Pos = FIndentMarker == TRulerHit::FirstLineMarker     ? FirstLineX()
              : FIndentMarker == TRulerHit::RightIndentMarker ? RightIndentX()
                                                              : LeftIndentX();
        Text =
            FormatTwips(FIndentMarker == TRulerHit::FirstLineMarker     ? FIndentStart.FirstIndent
                        : FIndentMarker == TRulerHit::RightIndentMarker ? FIndentStart.RightIndent
                                                                        : FIndentStart.LeftIndent);
        break;
    case TDragMode::Tab:
        Pos = ColumnLeftPx() + Px(FTabStart);
        Text = FormatTwips(FTabStart);
        break;
    case TDragMode::ColumnSpacing: {
        TColumnEntry A;
        ColumnPlacement(FGapIndex, A);
        // The guide stands on the grabbed edge: the end of the column for the left one, and the
        // spacing added for the right one.
        Pos = FTextArea.Left + Px(A.Left + A.Width + (FGapRightEdge ? FColSpacing0 : 0));
        Text = FormatTwips(FColSpacing0);
        break;
    }
    case TDragMode::ColumnMove: {
        TColumnEntry A;
        ColumnPlacement(FGapIndex, A);
        Pos = FTextArea.Left + Px(A.Left + A.Width + FColSpacing0 / 2);
        Text = FormatTwips(FColWidth0) + "     " + FormatTwips(FColWidth1);
        break;
    }
    default:
        return;
    }
    ShowDragFeedback(Pos, Text);
}

void TRuler::ShowDragFeedback(int32_t Pos, const std::string& Text, int32_t Second) {
    // Moves within one grid step end here, which spares the lines a needless erase and redraw.
    if (Pos == FFeedbackPos && Text == FFeedbackText) return;
    // The old lines must go before the positions change, because they are erased by drawing them
    // again at the same place.
    EraseGuideLines();
    FFeedbackPos = Pos;
    FFeedbackText = Text;
    FGuideMain = Pos;
    FGuideSecond1 = Second == NoSticky ? NoSticky : Pos - Second;
    FGuideSecond2 = Second == NoSticky ? NoSticky : Pos + Second;
    DrawGuideLines();
    if (!FHint) {
        // Made once and owned by the ruler; between drags only its handle is released.
        FHint = new platform::THintWindow(this);
        FHint->SetColor(platform::clInfoBk);
    }
    platform::THintWindow& W = *FHint;
    const WideString T = platform::Utf8ToWide(Text);
    const TSize Ext = Canvas().TextExtent(T);
    // The window stands 20 pixels beyond the ruler, below the horizontal or right of the vertical
    // one, so it does not cover the marks.
    const TPoint At = FVertical ? ClientToScreen(TPoint{Width() + 20, Pos + 1})
                                : ClientToScreen(TPoint{Pos + 1, Height() + 20});
    W.ActivateHintW(TRect{At.X, At.Y, At.X + Ext.cx + 5, At.Y + Ext.cy}, T);
}

// Inverts pixels of the document window, so a first call shows the lines and a second with the
// same positions restores the picture. FGuideShown keeps track of which of the two is due.
void TRuler::DrawGuideLines() {
    TDocForm* F = Form();
    platform::TDeviceContext* DC = F ? F->Canvas() : nullptr;
    if (!DC || !F->View()) return;
    const int32_t Len = FVertical ? F->View()->Width() : F->View()->Height();
    auto Line = [&](int32_t Pos, bool Main) {
        if (Pos == NoSticky) return;
        // Positions are relative to the ruler, and its own place in the window is added to reach
        // the canvas.
        const int32_t At = FVertical ? Pos + Top() : Pos + Left();
        // The pattern repeats every 8 pixels: the main line has dots at 0, 2 and 4, a side line
        // only the one at 0.
        for (int32_t S = 0; S < Len; S += 8)
            for (int k = 0; k < (Main ? 3 : 1); ++k) {
                const int32_t D = S + 2 * k;
                if (D >= Len) break;
                DC->InvertRect(FVertical ? TRect{D, At, D + 1, At + 1}
                                         : TRect{At, D, At + 1, D + 1});
            }
    };
    Line(FGuideMain, true);
    Line(FGuideSecond1, false);
    Line(FGuideSecond2, false);
    FGuideShown = !FGuideShown;
    // The inverted pixels reach the screen only when the view's surface is shown.
    F->View()->ShowSurface(F->View()->ClientRect());
}

void TRuler::EraseGuideLines() {
    if (FGuideShown) DrawGuideLines();
    // Cleared even if DrawGuideLines found no window or canvas and returned early, so that no
    // later call takes the lines for drawn.
    FGuideShown = false;
}

} // namespace mv
