// A page lays out the header or footer being edited onto itself and paints itself: background
// bands, header, body lines column by column with column separators, footer, margin borders,
// and in header/footer editing the area frames and labels. Off-screen painting (printing and
// previews, state flag dfPrintDrawing) draws only the lines and column separators.
#include <algorithm>

#include "document/Doc.h"
#include "document/Sections.h"
#include "foundation/Colors.h"
#include "foundation/DrawUtils.h"
#include "foundation/Fonts.h"
#include "foundation/Options.h"
#include "foundation/SystemRoutines.h"
#include "layout/DocLayout.h"
#include "layout/Hooks.h"
#include "layout/LineLayout.h"
#include "layout/LinePaint.h"
#include "layout/Page.h"
#include "layout/Paginator.h"
#include "platform/gdi/GdiFont.h"

namespace mv {

using namespace pagination;

// The list is rebuilt without the lines of the area being edited, so the other lines keep their
// order. Null slots stay as well, because Inside is false for them. Stale is not set: the body and
// note lists are untouched, so the page's layout still holds.
void TPage::RemoveHeaderFooterLines() {
    if (!Doc) return;
    TDocRange R;
    Doc->GetHeaderFooterRange(R);
    auto Inside = [&](const TLine* L) {
        return L && L->Par && L->Par->Index >= R.From.Par && L->Par->Index <= R.To.Par &&
               Doc->StoryOfPar(L->Par->Index) == stHeadersFooters;
    };
    std::vector<TLine*> Kept;
    Kept.reserve(Lines.size());
    for (TLine* L : Lines) {
        if (Inside(L)) {
            // The pointer is cleared only while it still names this page; a line that has
            // meanwhile been given to another page keeps that page.
            if (L->Page == this) L->Page = nullptr;
            continue;
        }
        Kept.push_back(L);
    }
    Lines.swap(Kept);
}

namespace {

// The page setup a page is painted with, its pixel fields filled in.
TPageSetup PageSetupOf(TDocLayout& L, const TPage& Page) {
    // PS is a copy, so the values filled in below stay with this paint and do not change the
    // section's own setup. A page for which no section is found gets the default page parameters.
    TPageSetup PS;
    if (const TSection* S = L.SectionOfPage(Page.Index))
        PS = S->PageSetup;
    else
        SetDefaultPageParams(PS);
    TDoc& Doc = L.Doc;
    // PageHeightPx tells whether the pixel fields have been worked out; if not, they are derived
    // together from the twips values, so that they agree with one another.
    if (PS.PageHeightPx <= 0) {
        PS.PageWidthPx = Doc.TwipsToScreen(PS.PageWidth);
        PS.PageHeightPx = Doc.TwipsToScreen(PS.PageHeight);
        PS.TopMarginPx = Doc.TwipsToScreen(PS.TopMargin);
        PS.BottomMarginPx = Doc.TwipsToScreen(PS.BottomMargin);
        PS.TextHeightPx = Doc.TwipsToScreen(PS.PageHeight - PS.TopMargin - PS.BottomMargin);
    }
    if (PS.TextWidth <= 0) PS.TextWidth = PS.PageWidth - PS.LeftMargin - PS.RightMargin;
    return PS;
}

} // namespace

// Lays out the paragraphs of Area for this page and returns their lines with Top in layout pixels
// from the page's top edge. It does not touch Page.Lines or the lines' Page pointers;
// PlaceHeaderFooter and PaintArea do that with the result. A null area, or one without a paragraph
// span, gives an empty list.
std::vector<TLine*> LayOutAreaOnPage(TPage& Page, TField* Area, bool IsHeader) {
    std::vector<TLine*> Out;
    TDoc& Doc = *Page.Doc;
    int32_t First, Last;
    if (!Area || !Doc.FindFieldParSpan(Area, First, Last)) return Out;
    TDocLayout& L = DocLayout(Doc);
    const TPageSetup PS = PageSetupOf(L, Page);
    // Header or footer text may take up to 80 percent of the page height: on a page 1000 pixels
    // high the limit is 800.
    const int32_t Limit = PS.PageHeightPx * 8 / 10;
    const int32_t Distance = Doc.TwipsToScreen(IsHeader ? PS.HeaderDistance : PS.FooterDistance);
    int32_t Sum = 0;
    std::vector<int32_t> Overlaps;
    for (int32_t p = First; p <= Last; ++p) {
        LayOutAreaParagraph(Doc, p, First, Last, IsHeader, PS.TextWidth);
        TPar& P = Doc.Par(p);
        for (const auto& Ln : P.Lines) {
            Ln->Column = -1;
            int32_t Overlap = 0;
            // Space after one paragraph and space before the next are not added up: the smaller of
            // the two is taken off as overlap. With 10 pixels after and 6 before, the overlap is 6
            // and a gap of 10 remains. The first line of the area has nothing above it to overlap,
            // which also keeps p - 1 inside the area.
            if (!Out.empty() && Ln->LineIndex == 0 && P.SpaceBefore > 0)
                Overlap = std::min(Doc.TwipsToScreen(Doc.Par(p - 1).SpaceAfter),
                                   Doc.TwipsToScreen(P.SpaceBefore));
            Ln->SpacingOverlap = Overlap;
            if (IsHeader) Ln->Top = Distance + Sum - Overlap;
            // A line that would pass the limit stays in the list with height 0 and adds nothing to
            // Sum. PaintArea leaves such lines undrawn.
            if (Sum + Ln->Height - Overlap > Limit)
                Ln->Height = 0;
            else
                Sum += Ln->Height - Overlap;
            Out.push_back(Ln.get());
        }
    }
    // A footer is placed from its bottom edge, so its tops need the finished Sum and a second
    // pass. S is the height still to come. With page height 1000, distance 50 and two lines of 20,
    // the second overlapping by 5, Sum is 35: the tops become 915 and 930, and the last line ends
    // at 950.
    if (!IsHeader) {
        int32_t S = Sum;
        for (TLine* Ln : Out) {
            Ln->Top = PS.PageHeightPx - Distance - S - Ln->SpacingOverlap;
            S -= Ln->Height - Ln->SpacingOverlap;
        }
    }
    return Out;
}

// Lines placed earlier are removed first, so that a repeated call does not list them twice. The
// new ones go to the end of Lines, where the body loop of the painter can cut them off as a
// trailing group. With a null Area the call just removes.
void TPage::PlaceHeaderFooter(TField* Area) {
    if (!Doc) return;
    RemoveHeaderFooterLines();
    for (TLine* Ln : LayOutAreaOnPage(*this, Area, Area == Header)) {
        Ln->Page = this;
        Ln->PageLineIndex = int32_t(Lines.size());
        Lines.push_back(Ln);
    }
}

namespace {

// What one paint of a page works with.
struct TPagePainter {
    // TPage::Paint fills the members from here to M by position, so their order must match the
    // initialiser there. AllInvalid, M, the sizes, the colours and the two switches get their real
    // values after that and before Paint runs.
    TPage& Page;
    TDoc& Doc;
    TDocLayout& L;
    platform::TDeviceContext& DC;
    int32_t X, Y;
    bool Off;
    bool AllInvalid;
    TRect Invalid;
    TPageSetup PS;
    TPageSideMargins M;
    int32_t W = 0, H = 0;
    TColor PageColor = clWhite, BorderColor = 0x808080, SeparatorColor = 0xC0C0C0;
    bool Borders = false;
    bool Editing = false; // header/footer editing mode, page view

    // Tells whether R needs painting. Off-screen output and a paint without an invalid rectangle
    // take everything. Otherwise the rectangles must share pixels, with right and bottom
    // exclusive: an R ending at 100 does not hit an invalid area starting at 100.
    bool Hits(const TRect& R) const {
        if (Off || AllInvalid) return true;
        return R.Left < Invalid.Right && Invalid.Left < R.Right && R.Top < Invalid.Bottom &&
               Invalid.Top < R.Bottom;
    }
    // One pixel is taken off so that the upper guide runs in the row just above the text area and
    // the first line's box does not cover it.
    int32_t TextTopY() const { return Y + L.ZoomY(Page.HeaderExtra + PS.TopMarginPx) - 1; }
    int32_t TextBottomY() const {
        return Y + L.ZoomY(PS.PageHeightPx - PS.BottomMarginPx - Page.FooterExtra);
    }
    // For columns after the first, ColumnX is used as a distance from the page's left edge; for
    // column 0 and full-width lines (-1) the left margin is added here.
    int32_t LineX(const TLine& Ln) const {
        return X + (Ln.Column > 0 ? ColumnX(Ln) : M.LeftZoomed + ColumnX(Ln));
    }

    // The margin borders crossing R: dotted lines whose 5-pixel pattern (border colour on
    // pixels 0 and 2) takes its phase from the document position, so that the dots stay in
    // place when the view scrolls and run on from band to band and line to line.
    void BorderLines(const TRect& R) {
        if (!Borders) return;
        const int32_t Xl = X + M.LeftZoomed - 1, Xr = X + W - M.RightZoomed;
        // The difference between device and document position is the same for every band of one
        // paint. A page at document row 1000 drawn at device row 400 gives a PhaseY of -600.
        const int32_t PhaseY = Y - Page.ScreenRect.Top, PhaseX = X - Page.ScreenRect.Left;
        if (Xl >= R.Left && Xl < R.Right)
            DrawMarginGuideV(DC, Xl, R.Top, R.Bottom - 1, PhaseY, PageColor, BorderColor);
        if (Xr >= R.Left && Xr < R.Right)
            DrawMarginGuideV(DC, Xr, R.Top, R.Bottom - 1, PhaseY, PageColor, BorderColor);
        for (int32_t Yh : {TextTopY(), TextBottomY()})
            if (Yh >= R.Top && Yh < R.Bottom)
                DrawMarginGuideH(DC, std::max(R.Left, Xl), std::min(R.Right - 1, Xr), Yh, PhaseX,
                                 PageColor, BorderColor);
    }

    // Fills a blank strip across the page and puts back the guides that the fill wipes out. An
    // empty or reversed strip is ignored, so callers can pass computed edges without comparing
    // them first.
    void Band(int32_t Top, int32_t Bottom) {
        if (Off || Top >= Bottom) return;
        const TRect R{X, Top, X + W, Bottom};
        if (!Hits(R)) return;
        DC.FillRect(R, PageColor);
        BorderLines(R);
    }

    // The header or footer area: its lines painted, FirstTop and End set (FirstTop = -1 for
    // none).
    void PaintArea(TField* Area, bool IsHeader, int32_t& FirstTop, int32_t& End) {
        FirstTop = End = -1;
        if (!Area) return;
        std::vector<TLine*> AreaLines;
        // The area being edited already has its lines on this page, put there by
        // PlaceHeaderFooter, so they are collected instead of laid out again. The same area shown
        // on another page takes the other branch.
        const bool EditedHere =
            Doc.EditedHeaderFooter == Area && Doc.EditedHeaderFooterPage == Page.Index;
        std::vector<TParLayoutSnapshot> Saved;
        int32_t EF = 0, EL = -1;
        if (EditedHere) {
            for (TLine* Ln : Page.Lines)
                if (Ln && Ln->Par && Doc.StoryOfPar(Ln->Par->Index) == stHeadersFooters) {
                    TDocPos P;
                    MakePos(Ln->Par->Index, 0, P);
                    if (Doc.FindFieldAt(P, nullptr, {}, 255, fkHeaderFooter) == Area)
                        AreaLines.push_back(Ln);
                }
        } else {
            // Another area being edited keeps its layout; this one is laid out for this page.
            if (Doc.EditedHeaderFooter && Doc.FindFieldParSpan(Doc.EditedHeaderFooter, EF, EL)) {
                // One area can show on many pages. If the area being edited on another page is
                // this very one, laying it out here would disturb the lines shown there, so the
                // layout of its paragraphs is kept aside, one snapshot per paragraph.
                Saved.resize(size_t(EL - EF + 1));
                for (int32_t p = EF; p <= EL; ++p)
                    Doc.Par(p).SaveLayout(Saved[size_t(p - EF)]);
            }
            // Fields are updated before the layout, so that the lines are built from this page's
            // values. Index counts from 0 and the page number passed counts from 1.
            UpdateAreaFieldsForPage(Doc, Area, Page.Index + 1, Page.GetSection());
            AreaLines = LayOutAreaOnPage(Page, Area, IsHeader);
            // The lines join the front of Page.Lines for the time of painting, and their Page and
            // PageLineIndex are set to match. Until they are taken out again, the body lines sit
            // further back in the list than their own PageLineIndex says.
            Page.Lines.insert(Page.Lines.begin(), AreaLines.begin(), AreaLines.end());
            for (size_t i = 0; i < AreaLines.size(); ++i) {
                AreaLines[i]->Page = &Page;
                AreaLines[i]->PageLineIndex = int32_t(i);
            }
        }
        for (size_t i = 0; i < AreaLines.size(); ++i) {
            TLine* Ln = AreaLines[i];
            const int32_t Top = Y + L.ZoomY(Ln->Top);
            const int32_t Bottom = Top + PaintHeight(*Ln);
            // The band under a line reaches to the top of the next one, so that rounding of zoomed
            // positions leaves no unpainted row between them.
            const int32_t NextTop =
                i + 1 < AreaLines.size() ? Y + L.ZoomY(AreaLines[i + 1]->Top) : Bottom;
            if (FirstTop < 0) FirstTop = Top;
            End = Bottom;
            if (Ln->Height <= 0) continue;
            if (Bottom >= 0 && Hits(TRect{X, Top, X + W, Bottom})) {
                LineBand(*Ln, nullptr, false, Top, std::max(Bottom, NextTop));
                TLinePaintParams Params;
                Params.Direct = Off;
                // Off-screen the target is blank paper already: a line fills no background, which
                // would also cut into the neighbouring lines that reach into its box.
                Params.Background = !Off;
                PaintLine(L, *Ln, DC, LineX(*Ln), Top, Params);
            }
        }
        // Undoes the temporary placing: the page pointers are cleared and as many slots are erased
        // from the front as were inserted. This comes before the saved layouts are restored, so
        // that Lines holds no pointer to a line the restoring may replace.
        if (!EditedHere) {
            for (TLine* Ln : AreaLines)
                Ln->Page = nullptr;
            Page.Lines.erase(Page.Lines.begin(),
                             Page.Lines.begin() + std::ptrdiff_t(AreaLines.size()));
            for (int32_t p = EF; p <= EL && !Saved.empty(); ++p)
                Doc.Par(p).RestoreLayout(Saved[size_t(p - EF)]);
            // Field positions may still reflect the layout made for this page. They are marked
            // stale without a paragraph range and worked out at once, so that code running after
            // the paint finds them matching the restored layout.
            if (!Saved.empty()) {
                Doc.FieldStaleFirst = Doc.FieldStaleLast = NotSet;
                Doc.SetFlag(dfFieldPositionsStale);
                Doc.UpdateFieldPositions();
            }
        }
    }

    // Writes the area's name at the left margin and, for an area the section does not own, "Same
    // as Previous" at the right. At is the edge of the area: a header's label stands above it, a
    // footer's below. Paint calls this after the bands, whose fill would wipe the text out.
    void Label(bool IsHeader, int32_t At, TField* Area) {
        if (!Editing || Off || At < 0) return;
        const TSection* S = Page.GetSection();
        std::string Text;
        const TLine* First = Page.FirstBodyLine();
        if (S && PS.DifferentFirstPage && First && First->LineIndex == 0 &&
            First->Par->Index == S->FirstPar)
            Text = IsHeader ? "First Page Header" : "First Page Footer";
        else if (PS.DifferentOddEven)
            Text = Page.Index % 2 == 1 ? (IsHeader ? "Even Page Header" : "Even Page Footer")
                                       : (IsHeader ? "Odd Page Header" : "Odd Page Footer");
        else
            Text = IsHeader ? "Header" : "Footer";
        if (Doc.Sections.size() > 1 && S)
            Text = "Section " + std::to_string(S->Number + 1) + " " + Text;
        bool Own = false;
        if (S)
            for (const TField* A : S->HeaderFooterAreas)
                Own = Own || A == Area;
        const std::string Same = Own ? "" : "Same as Previous";
        platform::TLogFont Request;
        Request.FaceName = "Arial";
        Request.Charset = 0;
        const int32_t Points = L.Zoom <= 50 ? 7 : 8;
        // In GDI a negative height asks for the character height without internal leading. 8
        // points at 96 dpi give -11, 7 points give -9.
        Request.Height = -MulDiv(Points, Doc.ScreenDpi, 72);
        platform::TGdiFont Font(Request);
        const int Saved = DC.SaveDC();
        DC.SelectFont(&Font);
        const int32_t Th = Font.Metrics().tmHeight;
        const int32_t Left = X + M.LeftZoomed, Right = X + W - M.RightZoomed;
        // Sw includes a gap of 10 pixels between the two texts, which is added back when drawing:
        // a text 80 wide gives Sw 90 and starts at Right - 80.
        const int32_t Lw = DC.GetTextExtentA(Text).cx,
                      Sw = Same.empty() ? 0 : DC.GetTextExtentA(Same).cx + 10;
        const int32_t Top = IsHeader ? At - Th : At;
        // Nothing is written if the two texts do not fit side by side between the margins or if
        // the label would leave the page at the top or bottom.
        if (Lw + Sw <= Right - Left && Top >= Y && Top + Th <= Y + H + 1) {
            DC.SetBkMode(platform::TRANSPARENT);
            DC.SetTextColor(SeparatorColor);
            DC.TextOutA(Left, Top, Text);
            if (!Same.empty()) DC.TextOutA(Right - Sw + 10, Top, Same);
        }
        // Restoring the context also deselects Font, which must happen before the local font
        // object is destroyed.
        DC.RestoreDC(Saved);
    }

    // The page's colour across the band of a line before the line paints its own box, so
    // that the margins beside it (or the rest of its column) never keep an earlier picture.
    void LineBand(const TLine& Ln, const TSection* Sec, bool Columns, int32_t Top, int32_t Bottom) {
        if (Off || Top >= Bottom) return;
        int32_t Left = X, Right = X + W;
        if (Columns && Sec && Ln.Column >= 0) ColumnExtent(*Sec, Ln.Column, Left, Right);
        const TRect R{Left, Top, Right, Bottom};
        if (!Hits(R)) return;
        DC.FillRect(R, PageColor);
        BorderLines(R);
    }

    // The horizontal extent of a column of a section (zoomed device pixels).
    void ColumnExtent(const TSection& S, int32_t Column, int32_t& Left, int32_t& Right) {
        const TSection* Run = Doc.PageSetupSectionOfPar(S.FirstPar);
        TColumnEntry C{};
        S.GetColumnPlacement(Run ? Run->PageSetup : PS, Column, C);
        // The first column reaches to the page's left edge and the last to its right edge, so the
        // side margins are repainted with them. Inner edges are capped at the page's right edge.
        Left = Column == 0 ? X : std::min(X + M.LeftZoomed + L.TwipsToZoomedX(C.AreaLeft), X + W);
        Right = Column + 1 >= S.Format.ColumnCount
                    ? X + W
                    : std::min(X + M.LeftZoomed + L.TwipsToZoomedX(C.AreaRight), X + W);
    }

    // The rest of a column below its last line (Top) down to the section's bottom: page colour
    // on the screen, and the line between columns.
    void ColumnRest(const TSection& S, int32_t Column, int32_t Top, int32_t SectionTop,
                    int32_t Bottom, bool WithLine = true) {
        int32_t Left, Right;
        ColumnExtent(S, Column, Left, Right);
        if (!Off && Top < Bottom) {
            const TRect R{Left, Top, Right, Bottom};
            if (Hits(R)) {
                DC.FillRect(R, PageColor);
                BorderLines(R);
            }
        }
        // An empty column gets no line beside it.
        if (!WithLine || !S.Format.LineBetween || Column <= 0 || SectionTop >= Bottom) return;
        // On the screen the separator is one pixel wide; off-screen it is 20 twips, which is one
        // point, scaled to the device and at least a pixel. It stands at the column's left edge
        // and is drawn after the column's lines, because their bands would paint over it.
        const int32_t D = Off ? std::max(1, L.TwipsToZoomedX(20)) : 1;
        const TRect Sep{Left + D / 2, SectionTop, Left + D / 2 + D, Bottom};
        if (Hits(Sep)) DC.FillRect(Sep, Off ? clBlack : SeparatorColor);
    }

    // The vertical extent of a section's body lines on the page (zoomed device pixels).
    void SectionSpan(const TSection& S, int32_t& Top, int32_t& Bottom) {
        Top = 0x3FFFFFFF;
        Bottom = -0x3FFFFFFF;
        for (const TLine* Ln : Page.BodyLines)
            if (Ln && Ln->Par && Ln->Par->Index >= S.FirstPar && Ln->Par->Index <= S.LastPar) {
                // The overlapped part at the top of a line belongs to the paragraph above, so it
                // is left out of the section's extent.
                Top = std::min(Top, Ln->Top + Ln->SpacingOverlap);
                Bottom = std::max(Bottom, Ln->Top + Ln->Height);
            }
        Top = Y + L.ZoomY(Top);
        Bottom = Y + L.ZoomY(Bottom);
    }

    // Paints from top to bottom: header, body, the band below the text, footer. The areas come
    // first in their part because the bands around them need the positions that PaintArea returns.
    void Paint(int32_t FromPar) {
        TLinePaintParams Params;
        Params.Direct = Off;
        // Off-screen the target is blank paper already: a line fills no background, which
        // would also cut into the neighbouring lines that reach into its box.
        Params.Background = !Off;
        // 2. Header.
        int32_t HFirst = -1, HEnd = -1;
        PaintArea(Page.Header, true, HFirst, HEnd);
        const int32_t TopMarginY = Y + L.ZoomY(PS.TopMarginPx);
        if (!Page.Header)
            Band(Y, TopMarginY);
        else
            Band(Y, HFirst >= 0 ? HFirst : Y + L.TwipsToZoomedY(PS.HeaderDistance));
        if (Page.Header) {
            const int32_t From = HEnd >= 0 ? HEnd : Y + L.TwipsToZoomedY(PS.HeaderDistance);
            const int32_t To =
                Y + std::max(L.ZoomY(PS.TopMarginPx), L.ZoomY(PS.TopMarginPx + Page.HeaderExtra));
            Band(From, To);
            Label(true, HFirst >= 0 ? HFirst : From, Page.Header);
            if (Editing && !Off)
                DrawDashedFrame(DC, X + M.LeftZoomed, HFirst >= 0 ? HFirst : From,
                                X + W - M.RightZoomed + 1,
                                Y + L.ZoomY(PS.TopMarginPx + Page.HeaderExtra), SeparatorColor);
        }
        (void)TopMarginY;

        // 4. Body lines.
        size_t Start = 0;
        // Start is one line before the first line of FromPar or a later paragraph. If the page has
        // no such line, Start stays 0 and the body is gone through from its beginning.
        if (FromPar != NotSet && FromPar >= 0) {
            for (size_t i = 0; i < Page.Lines.size(); ++i)
                if (Page.Lines[i] && Page.Lines[i]->Par->Index >= FromPar) {
                    Start = i > 0 ? i - 1 : 0;
                    break;
                }
        }
        size_t End = Page.Lines.size();
        // Lines of an area being edited stand at the end of the list and are painted by PaintArea,
        // so the body loop stops before them.
        while (End > 0 && Page.Lines[End - 1] && Page.Lines[End - 1]->Par &&
               Doc.StoryOfPar(Page.Lines[End - 1]->Par->Index) == stHeadersFooters)
            --End;
        int32_t TextEnd = Y + L.ZoomY(PS.TopMarginPx + Page.HeaderExtra);
        const TSection* Sec = nullptr;
        bool Columns = false;
        int32_t SecTop = 0, SecBottom = 0;
        const TLine* LastBody = Page.LastBodyLine();
        const int32_t ViewBottom = L.ViewSize.cy > 0 ? L.ViewSize.cy : 0x3FFFFFFF;
        auto NextBody = [&](size_t i) -> const TLine* {
            for (size_t k = i + 1; k < End; ++k)
                if (Page.Lines[k] && Page.Lines[k]->Par) return Page.Lines[k];
            return nullptr;
        };
        for (size_t i = Start; i < End; ++i) {
            TLine* Ln = Page.Lines[i];
            if (!Ln || !Ln->Par) continue;
            // The section is looked up again when a body line passes its last paragraph. Note
            // lines do not trigger this; they keep the section of the body line before them.
            if (!Sec ||
                (Doc.StoryOfPar(Ln->Par->Index) == stBody && Ln->Par->Index > Sec->LastPar)) {
                Sec = Doc.SectionOfPar(Ln->Par->Index);
                Columns = Sec && Sec->Format.ColumnCount > 1 && Doc.ViewMode == vmPrintLayout;
                if (Columns) SectionSpan(*Sec, SecTop, SecBottom);
            }
            const int32_t Top = Y + L.ZoomY(Ln->Top);
            int32_t Ph = PaintHeight(*Ln);
            bool Painted = true;
            if (Off) {
                PaintLine(L, *Ln, DC, LineX(*Ln), Top, Params);
            } else if (Top + Ph < 0) {
                Painted = false;
            } else if (Ln->Column < 0 && Top > ViewBottom) {
                break;
            } else if (Editing && Doc.Flag(dfHideBodyText) &&
                       Doc.StoryOfPar(Ln->Par->Index) != stHeadersFooters) {
                // The text is hidden while a header or footer is edited: blank paper.
                Band(Top, Top + Ph);
            } else {
                // A last full-width body line marked Overhang is painted 15 percent taller to make
                // room for what reaches below its box: a height of 20 becomes 23. The line's
                // Height is changed just for the PaintLine call and must be put back, since the
                // layout relies on it.
                const bool Tall = Ln == LastBody && Ln->Column < 0 && Ln->Overhang;
                if (Tall) Ph += Ph * 15 / 100;
                if (Hits(TRect{X, Top, X + W, Top + Ph})) {
                    // The band reaches down to the next line of the column, so that no row
                    // between two lines is left out where zoomed heights round down.
                    int32_t BandBottom = Top + Ph;
                    // The next line's top is kept between this line's own bottom and the page's
                    // bottom. The inner max keeps the upper bound from falling below the lower
                    // one, which std::clamp requires, when the line itself runs past the page.
                    if (const TLine* N = NextBody(i); N && N->Column == Ln->Column)
                        BandBottom = std::clamp(Y + L.ZoomY(N->Top), BandBottom,
                                                std::max(BandBottom, Y + H));
                    LineBand(*Ln, Sec, Columns, Top, BandBottom);
                    if (Tall) {
                        const int32_t OldH = Ln->Height;
                        Ln->Height += Ln->Height * 15 / 100;
                        TFlagScope Overhang(Doc, dfOverhangPainting);
                        PaintLine(L, *Ln, DC, LineX(*Ln), Top, Params);
                        Ln->Height = OldH;
                    } else {
                        PaintLine(L, *Ln, DC, LineX(*Ln), Top, Params);
                    }
                }
            }
            if (Painted) TextEnd = std::max(TextEnd, Top + Ph);
            // The end of a column of a multi-column section: its rest, and the empty columns
            // after the section's last one on the page.
            if (Columns && Sec && Ln->Column >= 0 && Doc.StoryOfPar(Ln->Par->Index) == stBody) {
                const TLine* N = NextBody(i);
                const bool SectionEnds =
                    !N || Doc.StoryOfPar(N->Par->Index) != stBody || N->Par->Index > Sec->LastPar;
                if (SectionEnds || N->Column != Ln->Column) {
                    ColumnRest(*Sec, Ln->Column, Y + L.ZoomY(Ln->Top + Ln->Height), SecTop,
                               SecBottom);
                    // If the text of a three-column section ends in column 0, columns 1 and 2 are
                    // filled here over the section's whole height, without separators.
                    if (SectionEnds)
                        for (int32_t c = Ln->Column + 1; c < Sec->Format.ColumnCount; ++c)
                            ColumnRest(*Sec, c, SecTop, SecTop, SecBottom, false);
                }
            }
        }

        // 6. The band below the text.
        int32_t BandTop = TextEnd;
        // With columns the band starts at the page's content height, as ColumnRest has already
        // filled the shorter columns down to the section's bottom.
        if (!Page.Lines.empty() && LastBody && LastBody->Column >= 0)
            BandTop = Y + L.ZoomY(PS.TopMarginPx + Page.ContentHeight + Page.HeaderExtra);
        if (Page.Lines.empty()) BandTop = HEnd >= 0 ? HEnd : TopMarginY;
        // 7. Footer.
        int32_t FFirst = -1, FEnd = -1;
        PaintArea(Page.Footer, false, FFirst, FEnd);
        if (Page.Footer) {
            const int32_t FooterTop = FFirst >= 0 ? FFirst : TextBottomY();
            // With text ending at 700, the text area at 900 and the footer starting at 950, the
            // bands are 700 to 900, 900 to 950, and from the footer's end to the page's bottom. A
            // footer reaching up to 880 gives 700 to 880 and an empty second band.
            Band(BandTop, std::min(FooterTop, std::max(BandTop, TextBottomY())));
            Band(std::min(FooterTop, TextBottomY()), FooterTop);
            Band(FEnd >= 0 ? FEnd : FooterTop, Y + H);
            Label(false, FEnd >= 0 ? FEnd : FooterTop, Page.Footer);
            if (Editing && !Off)
                DrawDashedFrame(DC, X + M.LeftZoomed, TextBottomY(), X + W - M.RightZoomed + 1,
                                FEnd >= 0 ? FEnd : FooterTop, SeparatorColor);
        } else {
            Band(BandTop, Y + H);
        }
    }
};

} // namespace

namespace {

// The print preview shows the page as the default printer prints it: what lies outside the
// printer's printable area of the page (its minimum margins) is paper.
void HideUnprintableBands(const TDocLayout& L, const TPageSetup& PS, int32_t X, int32_t Y,
                          int32_t W, int32_t H, TColor Paper, platform::TDeviceContext& DC) {
    // The rectangle from the hook holds four margin widths in twips, not corners. They are limited
    // to the page's size, and the right and bottom bands are measured back from the far edges.
    // Without a hook the preview stays as painted.
    if (!LayoutHooks().PrinterMinMargins) return;
    const TRect M = LayoutHooks().PrinterMinMargins(PS);
    const int32_t Left = std::clamp(L.TwipsToZoomedX(M.Left), 0, W);
    const int32_t Right = std::clamp(L.TwipsToZoomedX(M.Right), 0, W);
    const int32_t Top = std::clamp(L.TwipsToZoomedY(M.Top), 0, H);
    const int32_t Bottom = std::clamp(L.TwipsToZoomedY(M.Bottom), 0, H);
    for (const TRect& Band : {TRect{X, Y, X + W, Y + Top}, TRect{X, Y + H - Bottom, X + W, Y + H},
                              TRect{X, Y, X + Left, Y + H}, TRect{X + W - Right, Y, X + W, Y + H}})
        if (Band.Right > Band.Left && Band.Bottom > Band.Top) DC.FillRect(Band, Paper);
}

} // namespace

void TPage::Paint(platform::TDeviceContext& DC, int32_t X, int32_t FromPar, int32_t Y) {
    if (!Doc) return;
    TDocLayout& L = DocLayout(*Doc);
    TPagePainter P{*this,
                   *Doc,
                   L,
                   DC,
                   X,
                   Y,
                   Doc->Flag(dfPrintDrawing),
                   false,
                   L.InvalidRegion,
                   PageSetupOf(L, *this),
                   {}};
    L.GetPageSideMargins(P.PS, Index, P.M);
    // An empty invalid rectangle means that no part was singled out, so the whole page is painted.
    P.AllInvalid = P.Invalid.Right <= P.Invalid.Left || P.Invalid.Bottom <= P.Invalid.Top;
    P.W = ScreenRect.Right > ScreenRect.Left ? ScreenRect.Right - ScreenRect.Left
                                             : L.TwipsToZoomedX(P.PS.PageWidth);
    P.H = L.TwipsToZoomedY(P.PS.PageHeight);
    if (ColorManager) {
        const TColorPalette& Pal = ColorManager->GetCurrentPalette();
        P.PageColor = Pal[csPageBackground].Color;
        P.BorderColor = Pal[csPageMarginBorder].Color;
        P.SeparatorColor = Pal[csPageBorderShadow].Color;
    }
    P.Borders =
        Options.View.MarginBorders && Doc->ViewMode == vmPrintLayout && !L.PrintPreview && !P.Off;
    P.Editing = Doc->EditedHeaderFooter != nullptr && Doc->ViewMode == vmPrintLayout;
    const int Saved = DC.SaveDC();
    // On the screen, drawing is confined to the page and, if given, the invalid rectangle, so that
    // a line or band running over the edge leaves its surroundings alone. Off-screen output gets
    // no such clip.
    if (!P.Off) {
        TRect Clip{X, Y, X + P.W, Y + P.H};
        if (!P.AllInvalid) {
            Clip.Left = std::max(Clip.Left, P.Invalid.Left);
            Clip.Top = std::max(Clip.Top, P.Invalid.Top);
            Clip.Right = std::min(Clip.Right, P.Invalid.Right);
            Clip.Bottom = std::min(Clip.Bottom, P.Invalid.Bottom);
        }
        DC.IntersectClipRect(Clip);
    }
    P.Paint(FromPar);
    // The unprintable edges are covered last, over the finished page, so that text reaching into
    // them disappears as it would on paper.
    if (L.PrintPreview && !P.Off) HideUnprintableBands(L, P.PS, X, Y, P.W, P.H, P.PageColor, DC);
    DC.RestoreDC(Saved);
}

} // namespace mv
