// The document map: the control board's "Headings" tab, an outline of the active document's
// headings indented by level, with collapsible branches, the current heading following the
// caret and a selection of headings for the heading commands. The items are the document's
// (DocMapItems.h); the map only shows them and turns clicks into their changes.
#pragma once

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "panels/DocMapItems.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Menus.h"

#include "platform/ui/StdCtrls.h"

namespace mv {

class TDoc;
struct TDocMapItems;

class TDocMapView : public platform::TListBox {
public:
    explicit TDocMapView(platform::TComponent* Owner);

    // The board's refresh: the items brought up to date, laid out anew when they changed or
    // another document's are shown, else only when the heading at the caret moved.
    void Refresh(TDoc& Doc);
    // Rows computed with Keep as the current heading (its outermost collapsed ancestor when
    // hidden), the current row scrolled into view.
    void UpdateLayout(int32_t Keep);
    // TopRow := N limited to 0 .. rows - visible rows; the list scrolls to it.
    void SetTopRow(int32_t N);
    // The map drops the items it shows (the next refresh lays them out anew).
    void ForgetItems();

    int32_t CurrentItem() const;
    const std::vector<int32_t>& Rows() const { return FRows; }
    TDocMapItems* MapItems() const { return FItems; }
    // The text rectangle's left of a row (pixels from the map's left, the sideways scroll
    // taken off).
    int32_t RowTextLeft(int32_t Row) const;
    // How wide the rows' content is: the widest row's text at its level's indent and its
    // expand box (the map scrolls sideways when the map is narrower).
    int32_t ContentWidth();

    // A click on Row at X (pixels from the map's left) as the mouse makes it: on the text,
    // the heading becomes current (Ctrl toggles its mark, Shift marks the rows from the
    // current one) and the caret goes there; a double click, or a click on the box, folds
    // or unfolds its branch.
    void ClickRow(int32_t Row, int32_t X, platform::TShiftState Shift, bool Double);

    void DrawItem(int Index, const TRect& Rect, platform::TOwnerDrawState State) override;
    void MouseDown(platform::TMouseButton Button, platform::TShiftState Shift, int X,
                   int Y) override;
    void MouseUp(platform::TMouseButton Button, platform::TShiftState Shift, int X, int Y) override;
    void MouseMove(platform::TShiftState Shift, int X, int Y) override;
    void DblClick() override;
    bool WantsKey(uint16_t Key) const override;
    void KeyDown(uint16_t& Key, platform::TShiftState Shift) override;
    // Whether P lies on a row's heading text (the pointer becomes the finger there).
    bool OverRowText(TPoint P);

    // A move drag in progress and the row before which its headings would go (-1: none yet).
    bool Dragging() const { return FDragging; }
    int32_t InsertRow() const { return FInsertRow; }
    // A sideways drag changing the selected headings' levels, its offset in pixels (a
    // multiple of a level's; NotSetOffset before the mouse moved in it) and the hint it shows
    // ("Level n", empty when the selected headings differ in level).
    static constexpr int32_t NotSetOffset = INT32_MIN;
    bool LevelDrag() const { return FDragging && FLevelDrag; }
    int32_t LevelOffset() const { return FLevelOffset; }
    const std::string& LevelHint() const { return FLevelHint; }
    // The rows scroll by one every 200 ms while a move drag is above or below the map.
    bool AutoScrolling() const;
    // One step of the auto-scroll.
    void AutoScrollTick();
    // The full text of a heading cut off by the map's edges, for the hint at a client point
    // over its text; empty when the text shows whole or the point is elsewhere.
    WideString HintAt(TPoint P);
    // The map's context menu (expand, collapse, outline to the clipboard, levels, font size).
    platform::TPopupMenu* ContextMenu() const { return FMenu; }

private:
    // The text's left of a row in the content, before the sideways scroll.
    int32_t RowLevelLeft(int32_t Row) const;
    // The drop of a move drag: the selected headings' blocks go before InsertRow as one
    // change; true when something moved.
    bool DropHeadings();
    bool DropLevels();
    void EndDrag();
    void BuildContextMenu();
    bool FLevelDrag = false;
    int32_t FLevelOffset = NotSetOffset;
    TLevelDragRange FLevelRange{};
    std::string FLevelHint;
    platform::TTimer* FScrollTimer = nullptr;
    bool FScrollUp = false;
    platform::TPopupMenu* FMenu = nullptr;
    bool FPressed = false;
    bool FDragging = false;
    int32_t FInsertRow = -1;
    TDoc* FDoc = nullptr;
    TDocMapItems* FItems = nullptr;
    std::vector<int32_t> FRows;
    bool FFollowsCaret = false;
    TPoint FLastPress{};
    bool FIgnoreUp = false;
};

} // namespace mv
