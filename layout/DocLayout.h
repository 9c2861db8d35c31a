// The layout's companion of a document: its pages and the page view (zoom, scrolling, print
// preview). The document owns it in its layout slot; DocLayout(Doc) reaches it and creates it
// on first use, so every document has one without the document knowing its type.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "document/Companion.h"
#include "document/DocFlags.h"
#include "document/Services.h"
#include "foundation/DocPos.h"
#include "foundation/Formats.h"
#include "foundation/Memory.h"
#include "layout/Page.h"
#include "platform/base/Types.h"

namespace mv::platform {
class TDeviceContext;
}

namespace mv {

class TDoc;
class TSection;
class TSharedFont;
class TField;
class TLine;
class TPar;

// State flags of the page view and its painting (TDoc::StateFlags).
constexpr TDocFlag dfScrollByThirds = TDocFlag(12); // arrow keys scroll by thirds
constexpr TDocFlag dfSinglePageView = TDocFlag(18); // the window shows the first page only
constexpr TDocFlag dfStopPainting = TDocFlag(32);   // painting gives up at the next page
constexpr TDocFlag dfPainted = TDocFlag(71);

// Flags of TDocLayout::SelectCharFont.
enum TSelectFontFlag : uint32_t {
    sfZoomed = 1,     // at the zoomed screen resolution (painting), not at layout resolution
    sfKerning = 2,    // load the kerning pairs when the size reaches the kerning threshold
    sfScriptFont = 4, // also the superscript/subscript font
    sfSmallCaps = 8,  // apply small capitals (80 % of the size)
    sfSelect = 16,    // select the font into the measuring device context
};

// The left and right margin of one page, after mirroring.
struct TPageSideMargins {
    int32_t LeftTwips = 0;
    int32_t RightTwips = 0;
    int32_t LeftZoomed = 0;
    int32_t RightZoomed = 0;
};

// The largest page over all sections.
struct TMaxPageMetrics {
    int32_t WidthTwips = 0;
    int32_t HeightTwips = 0;
    int32_t WidthPx = 0;
    int32_t HeightPx = 0;
    int32_t WidthZoomed = 0;
    int32_t HeightZoomed = 0;
    int32_t TextWidthTwips = 0;
};

struct TZoomSetting {
    int32_t Zoom = 100;
    uint8_t FitMode = 0;
};

// A point of the view that a zoom change keeps under the same window point.
struct TZoomAnchor {
    TPoint WindowPoint; // relative to the view area
};

class TDocLayout : public TDocCompanion {
    // A paragraph whose reformat waits for FlushReformats; the pointer tells whether the
    // index still names it.
    struct TDeferredReformat {
        const TPar* Par;
        int32_t Index;
        int32_t FromLine;
    };
    std::vector<TDeferredReformat> DeferredReformats;

public:
    explicit TDocLayout(TDoc& Doc) : Doc(Doc) {}

    TDoc& Doc;

    // ---- Pages ---------------------------------------------------------------------------
    std::vector<std::unique_ptr<TPage>> Pages;
    int32_t PageCount() const { return int32_t(Pages.size()); }
    int32_t PageIndexOf(const TPage* Page) const;
    // The page-setup section of a page (the last page when Page lies beyond); null without
    // sections.
    TSection* SectionOfPage(int32_t Page);

    // Pagination (Paginate.cpp, PaginateNotes.cpp). Pages are built incrementally: a call
    // rebuilds from page FromPage on and stops at the first clean page boundary once the
    // page count exceeds PageLimit, or at the end of the document. BaseCount is the page
    // count when the caller's pagination began (it decides whether progress is shown).
    void Paginate(int32_t FromPage, int32_t PageLimit, int32_t BaseCount);
    // Paginates to the end unless pagination is complete.
    void PaginateAll();
    // One slice of background pagination: calls of six pages each until Milliseconds have
    // passed or pagination is complete; true when it is complete.
    bool PaginateSlice(uint32_t Milliseconds);
    // Recomputes the pixel metrics, frees every page and marks pagination incomplete.
    void ResetPages();
    // The last body paragraph is placed and no note is waiting (state flag 21).
    bool PaginationComplete() const;
    // The page count recorded when pagination last completed.
    int32_t CompletePageCount = 0;
    // How often a progress guard of pagination had to end a take-back or rebuild loop that
    // made no progress (a safety net; tests read it).
    int32_t GuardTrips = 0;

    // Page lookups; -1 when the line or paragraph is not placed, or the page does not exist.
    int32_t PageOfLine(const TLine* Line) const;
    // The page of the paragraph's first line.
    int32_t PageOfPar(int32_t Par) const;
    // The page of the line holding character Char of paragraph Par.
    int32_t PageOfPos(int32_t Par, int32_t Char) const;
    // The paragraph of the first / last line of a page outside the header/footer story.
    int32_t FirstBodyParOfPage(int32_t Page) const;
    int32_t LastBodyParOfPage(int32_t Page) const;
    // The first page showing a header/footer area as its header or footer.
    int32_t FirstPageShowingArea(const TField* Area) const;
    // Paginates further (count, count + n, count with n = 1, 2, 4, ...) until line Line of
    // paragraph Par (NotSet: its last line) lies on a page; true when it does. Ends with false
    // instead of looping when the line cannot get a page: a header or footer paragraph (only
    // the area being edited is ever on a page, laid there by TPage::PlaceHeaderFooter) or a
    // paragraph that complete pagination did not place. Locating positions goes through it.
    bool PaginateUntilPlaced(int32_t Par, int32_t Line);
    // Pages from Index on are freed (their lines leave them).
    void FreePagesFrom(int32_t Index);

    // ---- Page view -------------------------------------------------------------------------
    uint8_t PrintPreview = 0;
    // Off-screen painting (a preview of a clip) still shows the user's formatting marks and
    // field shading, as the view options have them.
    bool PreviewKeepsViewMarks = false;
    int32_t Zoom = 100;
    uint8_t FitMode = 0; // 0 fixed, 1 page width, 2 text width, 3 whole page, 4 two pages
    int32_t LayoutZoom = 100;
    int32_t ZoomedDpiX = 96;
    int32_t ZoomedDpiY = 96;
    TPoint ScrollPos;
    TSize ViewSize;
    TMaxPageMetrics MaxPageMetrics;
    TZoomSetting NormalZoom;
    // The zoom documents are saved with: the normal view's (print preview keeps it aside).
    TZoomSetting SavedZoom() const {
        return PrintPreview ? NormalZoom : TZoomSetting{Zoom, FitMode};
    }
    TPoint SavedScroll;
    uint8_t SavedViewMode = 0; // the view mode before print preview
    TRect InvalidRegion;

    void SetViewMode(uint8_t Mode);
    void SetPrintPreview(bool On);
    void SetZoom(int32_t Percent);
    void SetZoomAnchored(int32_t Percent, const TZoomAnchor* Anchor);
    void SaveNormalZoom();
    void RestoreNormalZoom();
    int32_t CalcFitZoom();
    void SetScrollPos(TPoint Pt);
    void ClampScrollPos(TPoint& Pt);
    void GetMaxPageMetrics(TMaxPageMetrics& M);
    // The pixel and zoomed sizes of every page setup and the largest page.
    void UpdatePixelMetrics();

    // Arrangement of the pages in the view (PageView.cpp). ViewSize is the scrollable
    // extent; rows of PagesPerRow slots start at RowTops; slots beyond the built pages get
    // estimated rectangles (EstimatedRects, filled up to LastEstimated).
    int32_t PagesPerRow = 1;
    std::vector<int32_t> RowTops;
    std::vector<TRect> EstimatedRects;
    int32_t LastEstimated = -1;
    // Page rectangles, rows, extent and scroll bars from the pages built so far.
    void ArrangePages();
    // How far a click in a scroll bar's trough moves the view: 90 % of the view, or one page
    // (the largest page and its gap) down when the zoom fits whole pages in Print Layout.
    TSize ScrollLargeSteps();
    // Stores the fit mode and applies its zoom when that or the mode changed.
    void SetZoomMode(uint8_t Mode);
    // Move the view to a new scroll position, scrolling the window's pixels when the
    // distance is small and repainting otherwise.
    void ScrollViewY(int32_t Y);
    void ScrollViewX(int32_t X);
    int32_t GetFirstVisiblePage() const;
    int32_t GetLastVisiblePage() const;
    int32_t GetNearestVisiblePage() const;
    // A built page's ScreenRect, else the estimate for that slot (the index limited to the
    // last estimate).
    void GetPageRect(int32_t PageIndex, TRect& R) const;
    // The window's view area (window coordinates) and the part of the document it shows
    // (document coordinates: scroll position and client size).
    TRect ClientRect() const;
    TRect VisibleRect() const;

    // The manual hyphenation run's question about one line while the line breaker lays it out,
    // and what it found there (Hyphenate.cpp); idle between questions.
    TManualHyphenation ManualHyphenation;

    // Caret geometry (CaretGeometry.cpp), in zoomed pixels, document coordinates.
    int32_t CaretX = 0;
    int32_t CaretY = 0;
    int32_t CaretWidth = 1;
    int32_t CaretHeight = 1;
    int32_t CaretXShift = 1; // the caret is drawn this far left of the character's x
    TCharFormat CaretFormat{};
    int32_t CaretAscent = 0;  // of the caret font
    int32_t CaretDescent = 0; // of the caret font
    bool BlockCaret = false;  // overtype mode: the caret is the shared caret bitmap
    // Bullet mode: list labels rather than text are selected, those of the paragraphs in
    // BulletPars (ascending). The document window sets both (it enters and ends the mode);
    // line painting then inverts those labels and paints no text selection.
    bool BulletMode = false;
    std::vector<int32_t> BulletPars;
    // Bullet mode is on and paragraph Par's label is selected.
    bool IsBulletPar(int32_t Par) const;
    // Fills Pos.Line and Pos.Page, paginating as far as the position needs.
    void LocatePosition(TDocPos& Pos, bool PreferLineEnd);
    void UpdateCaretPos();
    void UpdateCaretShape();
    // The caret with 14 pixels of room left and right and 2 above and below.
    void GetCaretRect(TRect& R) const;
    bool IsCaretVisible() const;
    // The caret's whole height and its x lie in the visible area.
    bool CaretLineShown() const;
    // After a change of how the document is looked at (zoom, view, preview, window size),
    // when the caret's line was on screen before it: the caret is measured anew and the view
    // scrolls so that its line is on screen again (whole-page zooms to the top of its row).
    void KeepCaretLineShown(bool WasShown);
    bool IsRangeVisible(const TDocRange& Range);
    // The scroll position that brings R into view under Mode (0..6).
    void CalcScrollToRect(const TRect& R, int Mode, TPoint& Origin) const;
    // The rows the header or footer being edited takes on its page, in document coordinates
    // (left and right: the page's); false when none is edited or it is not laid out.
    bool EditedHeaderFooterRect(TRect& R) const;
    void ScrollCaretIntoView(int Mode);
    // The width in window pixels of the list label drawn before the paragraph's first line
    // (0 when it shows none): the caret at the paragraph's start stands right of it.
    int32_t ListLabelWidth(const TPar& Par) const;
    // The caret's place in the window (view origin + caret - scroll position).
    TPoint SystemCaretPos() const;
    // Draws (or, drawn again, erases) the caret shape inverted on the window.
    void InvertCaretMark();

    // Reformat and repaint after edits (Repaint.cpp).
    void ReformatParagraph(int32_t ParIndex, int32_t FromLine);
    // While DeferReformats is set, ReformatParagraph only notes the paragraph (and the first
    // line from which it changed) and FlushReformats lays each noted paragraph out once, so
    // that several edits in one paragraph (Replace All) compare the final lines with the
    // placed ones once. Nothing may read the noted paragraphs' lines before the flush.
    bool DeferReformats = false;
    void FlushReformats();
    // After zoom, view and global option changes: every paragraph needs layout, the pages
    // go, the caret is placed again and the view repainted. A windowless document (nothing
    // paints it) is laid out again at once.
    void ReformatAll();
    // Every paragraph needs layout and every page goes (a damaged document's layout, which no
    // paint may touch again); then the page state is reset, which may throw.
    void DiscardLayout();
    void SetUpdateRegion(const TRect& R);
    void RepaintView();
    // Paints the visible pages onto DC (null: the window's canvas), building missing pages.
    void PaintVisiblePages(platform::TDeviceContext* DC);
    // Paints page Page straight onto the window from paragraph FromPar on (NotSet: whole).
    void PaintPage(int32_t Page, int32_t FromPar);
    // Repaints the line holding Pos onto the window; hides the caret first when it shows
    // (CaretShown becomes false) and the line's band meets it.
    void PaintLineAt(bool& CaretShown, const TDocPos& Pos);
    // Marks the band of the line holding Pos for the window's next paint (when visible), so
    // that a change the line shows (its spell marks) is painted by the paint pass.
    void InvalidateLineAt(const TDocPos& Pos);
    // Where the line holding Pos shows: its page, its band in page-view coordinates and on
    // the window, and the offset between the two. False when it is not laid out on a page or
    // not in view.
    struct TLineBand {
        TPage* Page = nullptr;
        TRect InPage, OnWindow;
        int32_t Dx = 0, Dy = 0;
    };
    bool LineBand(const TDocPos& Pos, TLineBand& Band) const;
    // The page's rectangle (widened for frame and shadow in page view) meets R.
    bool IsPageInRect(int32_t PageIndex, const TRect& R) const;
    // The index of a page of this document (-1 for none or a page not in the list).
    int32_t PageNumberOf(const TPage* Page) const;

    // ---- Zoomed units ------------------------------------------------------------------------
    int32_t TwipsToZoomedY(int32_t T) const;
    int32_t TwipsToZoomedX(int32_t T) const;
    int32_t ScaledTwipsToZoomedY(int32_t T, int32_t P) const;
    int32_t ScaledTwipsToZoomedX(int32_t T, int32_t P) const;
    int32_t ZoomedYToTwips(int32_t Px) const;
    int32_t ZoomX(int32_t V) const;
    int32_t ZoomY(int32_t V) const;
    int32_t FontHeightZoomed(int32_t H) const;

    // ---- Drawing fonts, line formats and page side margins (DrawFonts.cpp) ----------------
    // Distinct 92-byte character formats that lines refer to by index (TLine::StartFormat);
    // their size and kerning threshold are stored scaled for layout.
    TMemory LineFormats;
    // The bytes of the default language upper-cased, for capitals in line layout; made again
    // when that language changes.
    uint8_t UpperCase[256] = {};
    uint32_t UpperCaseLanguage = 0;
    bool UpperCaseReady = false;
    // Ascent and descent (with the external leading split between them) of the font selected
    // last by SelectCharFont.
    int32_t LineAscent = 0;
    int32_t LineDescent = 0;
    // The fonts selected last by SelectCharFont: the main font and, with sfScriptFont and a
    // superscript or subscript, the smaller script font (else null). Valid until the next
    // font of the shared cache is created.
    TSharedFont* CharFont = nullptr;
    TSharedFont* ScriptFont = nullptr;

    // Finds or creates the drawing font of a character format (flags: TSelectFontFlag) and
    // makes its metrics the current line metrics. Null without a font manager.
    TSharedFont* SelectCharFont(const TCharFormat& Format, uint32_t Flags);
    // The index of a byte-identical record in the table, appending one when none.
    int32_t AddLineFormat(const TCharFormat& Format);
    // Record Index with its size and kerning threshold unscaled; the default character
    // format for an index out of range.
    void GetLineFormat(TCharFormat& Format, int32_t Index) const;
    int32_t LineFormatCount() const { return LineFormats.Size / int32_t(sizeof(TCharFormat)); }
    // Left and right margin of page PageIndex: exchanged on odd pages with mirrored margins.
    void GetPageSideMargins(const TPageSetup& PageSetup, int32_t PageIndex,
                            TPageSideMargins& Margins) const;
    // The page width (twips) that makes Draft view text fill the window, at most 31680.
    int32_t GetDraftWrapWidth(const TPageSetup& PageSetup) const;
};

// The layout companion of a document, created on first use. Creating it does not change
// the document's content, so the const form may create it too.
TDocLayout& DocLayout(TDoc& Doc);
const TDocLayout& DocLayout(const TDoc& Doc);

// Layout-unit conversions: eighths of a pixel, or pixels at 100 % to be zoomed while state
// flag dfZoomedLayout is set. Doc may be null. Negative values are mirrored:
// f(V) = 1 - f(1 - V).
int32_t ScaleByZoom(int32_t V, const TDoc* Doc);
int32_t UnscaleByZoom(int32_t V, const TDoc* Doc);
int32_t ScaleByLayoutZoom(int32_t V, const TDoc* Doc);
int32_t UnscaleByLayoutZoom(int32_t V, const TDoc* Doc);
int32_t DivRound8(int32_t V);

} // namespace mv
