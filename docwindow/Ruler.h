// The rulers of a document window: a 24-pixel strip along the top (horizontal) or the left
// side (vertical) of the page view. The horizontal ruler shows the page's side margins, the
// caret column's indents and tab stops, the gaps between text columns and the tab kind that
// a click adds; the vertical ruler shows the top and bottom margins (or the limits of the
// header or footer being edited). Both are editing tools: their markers are dragged with
// the mouse and the result is applied to the document as one undoable operation.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "document/Sections.h"
#include "foundation/DocPos.h"
#include "foundation/Formats.h"
#include "foundation/ViewMode.h"
#include "platform/ui/Controls.h"

namespace mv {

namespace platform {
class THintWindow;
}
class TDoc;
class TDocForm;
class TField;

// The document's state as a ruler last showed it; compared to skip needless repaints.
struct TRulerState {
    bool Valid = false;
    TParFormat SelFormat{};   // the selection's format; NotSet where the paragraphs differ
    TParFormat CaretFormat{}; // the caret paragraph's (shown greyed where mixed)
    TPageSetup PageSetup{};   // the caret section's, side margins exchanged on mirrored odd pages
    TDocPos CaretPos{};
    TRect PageRect{};
    int32_t Zoom = 100;
    TPoint ViewOrigin{};
    TRect ViewRect{};
    int32_t Unit = 0;
    int32_t DefaultTab = 720;
    uint8_t PrintPreview = 0;
    uint8_t ViewMode = vmPrintLayout; // TViewMode
    TSectionFormat SectionFormat{};
    int32_t ColumnIndex = -1; // -1 while a header or footer is edited
    TField* EditedHeaderFooter = nullptr;
    bool EditingFooter = false;
    int32_t AreaHeight = 0; // the edited header's or footer's height, twips
};

// The scale of a ruler: label step in hundredths of the unit and subdivisions per step.
struct TRulerScale {
    int32_t LabelStep = 100;
    int32_t Subdivisions = 1;
};

// Rows of the measurement unit table: base step (hundredths of the unit), minimum label
// spacing, subdivisions per step, minimum subdivision spacing (pixels).
struct TRulerUnitInfo {
    int32_t BaseStep;
    int32_t LabelSpacing;
    int32_t Subdivisions;
    int32_t SubdivisionSpacing;
};
const TRulerUnitInfo& RulerUnitInfo(int32_t Unit);

// The scale for a unit when PixelsOf converts twips to pixels at the document's zoom: the
// label step doubles until labels lie far enough apart, and the subdivisions thin out while
// one of them is shorter than the unit's subdivision spacing.
TRulerScale CalcRulerScale(int32_t Unit, const std::function<int32_t(int32_t)>& PixelsOf);

// Snaps a length in twips to half a subdivision of the unit's base step (a whole number of
// the unit's hundredths); keeps Sticky while Value lies strictly nearer to it than to the
// grid point. With AltDown and AllowAltBypass the value is returned unchanged.
int32_t SnapToRulerGrid(int32_t Value, int32_t Sticky, bool AllowAltBypass, bool AltDown,
                        int32_t Unit);
constexpr int32_t NoSticky = int32_t(0x80000000u);

// What lies under a point of a ruler.
enum class TRulerHit : uint8_t {
    None,
    TabKindBox,
    LeftMarginArea,
    RightMarginArea,
    LeftMarginEdge,
    RightMarginEdge,
    TextArea,
    TextStrip,
    FirstLineMarker,
    HangingMarker,
    LeftIndentBox,
    RightIndentMarker,
    TabStop,
    TopMarginArea,
    BottomMarginArea,
    TopMarginEdge,
    BottomMarginEdge,
    ColumnGap,
    GapLeftEdge,
    GapMiddle,
    GapRightEdge,
};

struct TRulerHitInfo {
    TRulerHit Kind = TRulerHit::None;
    int32_t Offset = 0; // pointer less the part's reference position (pixels)
    int32_t TabIndex = -1;
    int32_t GapIndex = -1;
};

class TRuler : public platform::TCustomControl {
public:
    // The ruler's thickness in pixels (its height, or its width when vertical).
    static constexpr int Size = 24;
    // The kind of tab stop a click on the horizontal ruler adds (shared by every ruler).
    static int32_t CurrentTabKind;

    enum class TDragMode : uint8_t { None, Margin, Indent, Tab, ColumnSpacing, ColumnMove };
    enum TMarginEdge : uint8_t { meLeft, meRight, meTop, meBottom };

    TRuler(platform::TComponent* AOwner, TDoc& Doc, bool Vertical);

    bool Vertical() const { return FVertical; }
    // Takes the state from the document and paints again when it differs from the state
    // shown.
    void UpdateFromDoc();
    // Lays out and paints from a state (the document's, or the copy a drag edits).
    void Render(const TRulerState& State);
    // A marker of the ruler is being dragged.
    bool Dragging() const { return FDrag != TDragMode::None; }
    TDragMode DragMode() const { return FDrag; }
    // Ends a drag (the document is shown again) and the add-tab preview.
    void CancelMode() override;
    // During a drag: the dragged item lies within 20 pixels of the ruler's start (AtEnd
    // false) or end (true); the vertical ruler scrolls the view only then.
    bool DraggedItemNearEnd(bool AtEnd) const;
    // Erases the drag's guide lines across the document window when they are shown.
    void EraseGuideLines();
    void Paint() override;

    void MouseDown(platform::TMouseButton Button, platform::TShiftState Shift, int X,
                   int Y) override;
    void MouseMove(platform::TShiftState Shift, int X, int Y) override;
    void MouseUp(platform::TMouseButton Button, platform::TShiftState Shift, int X, int Y) override;
    void DblClick() override;

    TRulerHitInfo HitTest(int X, int Y) const;
    // The hint for a point (empty: none).
    std::string HintAt(int X, int Y) const;
    // The add-tab preview follows the pointer over the text area (the window calls it as the
    // pointer moves over the ruler without a button down).
    void TrackAddTabPreview(int X, int Y);
    bool AddTabPreviewShown() const { return FPreviewOn; }

    // ---- Geometry of the last render (ruler pixels) ----
    const TRulerState& State() const { return FState; }
    TRect PageExtent() const { return FPage; }
    TRect TextArea() const { return FTextArea; }
    TRect LeftMarginArea() const { return FLeftArea; }
    TRect RightMarginArea() const { return FRightArea; }
    TRect TopMarginArea() const { return FTopArea; }
    TRect BottomMarginArea() const { return FBottomArea; }
    TRulerScale Scale() const { return FScale; }
    // The caret column's left offset from the text area's left and its right gap before the
    // text area's right (pixels), and its width (twips).
    void GetColumnExtent(int32_t& LeftOffset, int32_t& RightGap, int32_t& Width) const;
    // Pixel x of the first-line, left and right indent markers' centres.
    int32_t FirstLineX() const;
    int32_t LeftIndentX() const;
    int32_t RightIndentX() const;
    // The text shown beside the pointer during a drag.
    const std::string& FeedbackText() const { return FFeedbackText; }
    bool GuideLinesShown() const { return FGuideShown; }

private:
    TDoc& FDoc;
    bool FVertical;
    bool FRendered = false;
    uint8_t FSuppress = 0; // bit 0: the ruler applies a change and ignores UpdateFromDoc
    TRulerState FState;
    TRulerState FShown; // the document's state as last taken (drags edit FState)
    TRect FPage{}, FLeftArea{}, FRightArea{}, FTextArea{}, FTextStrip{}, FTopArea{}, FBottomArea{};
    TRulerScale FScale;

    TDragMode FDrag = TDragMode::None;
    int32_t FGrabOffset = 0;
    TPoint FLastDown{}; // where the left button went down last
    // Margin drag.
    TMarginEdge FMarginEdge = meLeft;
    int32_t FMarginStart = 0, FMarginValue = 0, FMarginStartPx = 0;
    // Indent drag: which marker, the format at the start and the dragged copy.
    TRulerHit FIndentMarker = TRulerHit::None;
    TParFormat FIndentStart{}, FIndentNow{};
    // Tab drag.
    int32_t FTabIndex = -1, FTabStart = 0, FTabNow = 0;
    bool FTabRemoved = false;
    // Column drag.
    bool FGapRightEdge = false;
    int32_t FGapIndex = -1;
    int32_t FColWidth0 = 0, FColSpacing0 = 0, FColWidth1 = 0;
    int32_t FColWidthNow0 = 0, FColSpacingNow = 0, FColWidthNow1 = 0;
    // Guide lines and feedback.
    bool FGuideShown = false;
    int32_t FGuideMain = 0, FGuideSecond1 = NoSticky, FGuideSecond2 = NoSticky;
    int32_t FFeedbackPos = NoSticky;
    std::string FFeedbackText;
    platform::THintWindow* FHint = nullptr; // owned by the ruler
    // Add-tab preview.
    bool FMouseInside = false;
    bool FPreviewOn = false;
    int32_t FPreviewPos = 0;

    TDocForm* Form() const;
    int32_t Px(int32_t Twips) const;  // twips to ruler pixels at the state's zoom
    int32_t Tw(int32_t Pixels) const; // and back
    void TakeState(TRulerState& S) const;
    bool SameAsShown(const TRulerState& S) const;
    void Layout();
    void ColumnPlacement(int32_t Index, TColumnEntry& E) const;
    // The markers' format: the selection's, or the caret paragraph's where mixed.
    int32_t ShownIndent(int Field) const;
    bool IndentMixed(int Field) const;
    const class TTabTable* ParTabTable() const;
    int32_t ColumnLeftPx() const;
    int32_t PointerTwips(int X) const; // twips from the caret column's left
    int32_t PageLengthTwips() const;
    void ApplyMarginValue(int32_t Value);

    void PaintScale(platform::TCanvas& C);
    void PaintHorizontalMarks(platform::TCanvas& C);
    // A tab glyph with its stop at X and its bottom at Bottom (NoSticky: the text area's).
    void DrawTabGlyph(platform::TCanvas& C, int32_t Kind, int32_t X, TColor Color,
                      int32_t Bottom = NoSticky);

    void StartFeedback();
    void ShowDragFeedback(int32_t Pos, const std::string& Text, int32_t Second = NoSticky);
    void DrawGuideLines();
    void EndDrag(bool ApplyPending);
    void AddTabAt(int X);
    void NextTabKind();
    void Play(int32_t Event) const;

    // The pointer's moves and the button's release, by drag mode (MouseMove, MouseUp).
    void Hover(platform::TShiftState Shift, int X, int Y);
    void DragMargin(int32_t Along, bool Alt);
    void DragIndent(int32_t Along, bool Alt);
    void DragTab(int X, int Y, int32_t Along, bool Alt);
    void DragColumns(int32_t Along, bool Alt);
    void CancelDrag();
    void FinishMarginDrag();
    void FinishIndentDrag();
    void FinishTabDrag();
    void FinishColumnDrag();
};

} // namespace mv
