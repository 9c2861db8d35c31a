// The document bar: a strip on the main window with one button per open document, in the
// order of the open-document list. A click activates the document; dragging a button moves
// the document to another place in the order, and dragging it well off the bar closes it. At
// the top or bottom the bar holds one to five rows whose inner edge can be dragged; when the
// buttons do not fit, arrows scroll them. The bar paints its buttons itself (the geometry is
// shell/DocBarLayout.h's) and tells its owner what the user did through its events.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Controls.h"
#include "platform/ui/DragDrop.h"
#include "shell/DocBarLayout.h"

namespace mv {

class TDoc;

namespace platform {
class TImageList;
}

class TDocBar : public platform::TCustomControl {
public:
    explicit TDocBar(platform::TComponent* AOwner);
    ~TDocBar() override;

    // ---- Buttons ---------------------------------------------------------------------------
    // Appends a button: Caption shown (shortened to fit), Hint (the full path), the file name
    // whose type gives the glyph.
    void AddButton(const std::string& Caption, const std::string& Hint, TDoc* Doc,
                   const std::string& FileName);
    void DeleteButton(int32_t Index);
    void ClearButtons();
    int32_t ButtonCount() const { return int32_t(FButtons.size()); }
    int32_t IndexOfDoc(const TDoc* Doc) const; // -1 when none (searched from the last)
    TDoc* ButtonDoc(int32_t Index) const;
    // The caption the button shows now, and its rectangle (empty while hidden).
    std::string ShownCaption(int32_t Index);
    // The pixels of a button's glyph (empty when it has none).
    platform::TBitmapPixels ButtonGlyph(int32_t Index) const;
    TRect ButtonRect(int32_t Index) const;
    int32_t ActiveIndex() const { return FActiveIndex; }
    void SetActiveIndex(int32_t Index, bool EnsureVisible);
    // Lays the buttons out for the bar's size, alignment and rows; EnsureVisible scrolls the
    // active button into view.
    void LayoutButtons(bool EnsureVisible);
    const TDocBarLayout& Layout() const { return FLayout; }
    TDocBarInput Input() const;

    // Alignment (TDocBarAlign), rows at the top or bottom (1-5), flat buttons.
    int32_t BarAlign() const { return FAlign; }
    void SetBarAlign(int32_t Align);
    int32_t Rows() const { return FRows; }
    void SetRows(int32_t Rows);
    void SetFlat(bool Flat);
    // The bar's height at the top or bottom for its rows.
    int32_t RowsHeight() const;

    // ---- What the user did ---------------------------------------------------------------
    std::function<void(TDoc&)> OnActivateDoc;
    // A button was dropped at another place: the document moves from From to To.
    std::function<void(int32_t From, int32_t To)> OnMoveDoc;
    // A button was dropped well off the bar: the document is to close.
    std::function<void(TDoc&)> OnCloseDoc;
    // The rows were changed by dragging the inner edge; the edge was double-clicked.
    std::function<void(int32_t Rows)> OnRowsChanged;
    std::function<void()> OnEdgeDoubleClick;
    // At the left or right the inner edge was dragged: the bar's new width (60 pixels to a
    // third of the screen).
    std::function<void(int32_t Width)> OnWidthChanged;

    // Objects dragged from other programs: the document whose button one hovers over (null:
    // none), told when it changes (the owner activates it after a second); a drop without a
    // file list (the bar takes nothing dropped) is told too. Dragging is on while
    // DragDropAllowed says so.
    TDoc* HoverDoc() const { return FHoverDoc; }
    std::function<void(TDoc* Doc)> OnHoverDocChanged;
    std::function<void(bool HasFiles)> OnForeignDrop;
    std::function<bool()> DragDropAllowed;
    platform::TDropTarget& DropTarget();

    // A button is being dragged (for tests and the hover of the main window).
    bool Dragging() const { return FDragging; }

    // Replaces the desktop's file-type icons (tests).
    using TGlyphLookup = std::function<platform::TBitmapPixels(const std::string& FileName)>;
    void SetGlyphLookup(TGlyphLookup Lookup) {
        FGlyphLookup = std::move(Lookup);
        FGlyphIndex.clear();
    }

    void Paint() override;
    void MouseDown(platform::TMouseButton Button, platform::TShiftState Shift, int X,
                   int Y) override;
    void MouseMove(platform::TShiftState Shift, int X, int Y) override;
    void MouseUp(platform::TMouseButton Button, platform::TShiftState Shift, int X, int Y) override;
    void DblClick() override;
    void CancelMode() override;
    void Resize() override;

private:
    class TDocBarDropTarget;
    friend class TDocBarDropTarget;
    void SetHoverDoc(TDoc* Doc);
    std::unique_ptr<TDocBarDropTarget> FDropTarget;
    TDoc* FHoverDoc = nullptr;

    struct TButton {
        TDoc* Doc = nullptr;
        std::string Caption, Hint, FileName;
        int32_t Glyph = -1; // in FGlyphs
        std::string Fitted;
        int32_t FittedWidth = -1;
    };
    int32_t ButtonAt(int32_t X, int32_t Y) const;
    bool OnRowEdge(int32_t X, int32_t Y) const;
    bool OnWidthEdge(int32_t X) const;
    // The pointer over the bar, pressing nothing: a sizing shape on an inner edge.
    void ShowEdgeCursor(int32_t X, int32_t Y);
    void CancelResizing();
    void SetProgramCursor(int32_t Shape);
    void EndDrag();
    void PaintButton(int32_t Index);
    void PaintArrow(const TRect& R, int32_t Direction, bool Enabled);

    std::vector<TButton> FButtons;
    std::unique_ptr<platform::TImageList> FGlyphs;
    TGlyphLookup FGlyphLookup;
    std::map<std::string, int32_t> FGlyphIndex; // extension -> glyph in FGlyphs
    TDocBarLayout FLayout;
    int32_t FFirstVisible = 0;
    int32_t FActiveIndex = -1;
    int32_t FAlign = dbaBottom;
    int32_t FRows = 1;
    int32_t FButtonHeight = DocBarButtonHeight;
    bool FFlat = true;
    // Pressing and dragging a button.
    int32_t FPressed = -1;
    TPoint FPressPoint{};
    bool FDragging = false;
    TPoint FDragPoint{};
    // Dragging the inner edge to change the rows, or (at the left or right) the width.
    // Escape or a lost capture puts back the rows or width the drag began with.
    bool FResizingRows = false;
    bool FResizingWidth = false;
    int32_t FRowsAtPress = 1;
    int32_t FWidthAtPress = 0;
    // How far inside the sizing strip the width drag began, measured from the inner edge: the
    // edge keeps that distance to the pointer.
    int32_t FEdgeOffset = 0;
};

} // namespace mv
