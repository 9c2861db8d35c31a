// The character map: a painted grid of 16 columns of characters with its own scroll bar,
// keyboard and mouse navigation and a magnifier that follows the selection while the mouse
// button is held or the keys move it. The symbol window holds two: the main map (every
// character a face covers, or a caller's list) and the favourites map (one row, each cell
// with its own face). The map tells its owner (TCharMapOwner) the selected code, the
// Unicode subsets of its characters, that it was used, and where the magnifier goes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/ui/OtherControls.h"
#include "panels/CharMapRules.h"
#include "platform/ui/Controls.h"

namespace mv {

class TCharMap;

// What a map asks of the window it stands on.
class TCharMapOwner {
public:
    virtual ~TCharMapOwner() = default;
    // The selection changed: the code goes into the code box (and the main map's subset).
    virtual void CharMapSelected(TCharMap& Map) = 0;
    // The main map's characters changed: its subsets are listed anew.
    virtual void CharMapSubsetsChanged(TCharMap& Map) = 0;
    // The map took the focus: it is the map used last.
    virtual void CharMapUsed(TCharMap& Map) = 0;
    // The map's selection is the window's current symbol (drawn in the highlight colours).
    virtual bool CharMapHoldsCurrent(const TCharMap& Map) const = 0;
    // The magnifier shows Ch of Face with its top-left corner at the screen point, or hides.
    virtual void CharMapMagnify(TCharMap& Map, bool Show, TPoint ScreenPos) = 0;
};

class TCharMap : public platform::TCustomControl {
public:
    TCharMap(platform::TComponent* AOwner, TCharMapOwner* Owner);

    // The map's face (the main map; the favourites give each cell its own).
    std::string FontName;
    // Each cell's face (favourites only; empty: every cell in FontName).
    std::vector<std::string> CellFonts;
    // A caller's characters shown in place of the face's.
    std::optional<std::vector<char16_t>> FixedChars;

    const std::vector<char16_t>& Chars() const { return FChars; }
    // Sets the characters directly (the favourites map), with one face each.
    void SetCells(const std::vector<char16_t>& Chars, const std::vector<std::string>& Fonts);
    bool HasUnicodeMap() const { return FHasMap; }
    char16_t SelectedChar() const { return FSelChar; }
    const std::string& SelectedFont() const { return FSelFont; }
    int32_t SelectedIndex() const { return FSelIndex; }
    // The face of the selected cell (the cell's own in the favourites map).
    std::string SelectedFace() const;
    int32_t TopRow() const { return FTopRow; }
    int32_t VisibleRows() const { return FVisibleRows; }
    int32_t TotalRows() const { return Grid().TotalRows(); }
    bool Magnifying() const { return FMagnify; }
    bool Dragging() const { return FDragging; }
    int32_t CellWidth() const { return FCellWidth; }
    int32_t CellHeight() const { return FCellHeight; }
    TScrollBar95* ScrollBar() const { return FScrollBar; }

    void SetVisibleRows(int32_t Rows);
    // Size from the rows and cells; the scroll bar at the right edge.
    void UpdateSize();
    // The characters anew from the face (or the fixed list), the subsets, and the selection
    // kept when the new list holds it.
    void UpdateFont();
    // Rows and scroll bar after the character list changed.
    void UpdateRows();
    // Selects Ch (of Font in the favourites); a character the map lacks selects the first.
    // ScrollHint: a cell to bring into view first (-1 none).
    void SelectChar(char16_t Ch, const std::string& Font, int32_t ScrollHint, bool Magnify);
    // Selects by cell index.
    void SelectIndex(int32_t Index, int32_t ScrollHint, bool Magnify);
    uint32_t CellAt(TPoint P, bool Nearest) const;
    // Stops magnifying and hides the magnifier.
    void StopMagnify();
    // One drag step of the auto-scroll (the pointer above or below the map).
    void AutoScroll(TPoint Pointer);

    void Paint() override;
    void MouseDown(platform::TMouseButton Button, platform::TShiftState Shift, int X,
                   int Y) override;
    void MouseMove(platform::TShiftState Shift, int X, int Y) override;
    void MouseUp(platform::TMouseButton Button, platform::TShiftState Shift, int X, int Y) override;
    void DblClick() override;
    bool DoMouseWheel(platform::TShiftState Shift, int WheelDelta, TPoint MousePos) override;
    void KeyDown(uint16_t& Key, platform::TShiftState Shift) override;
    bool WantsKey(uint16_t Key) const override;
    void DoEnter() override;
    void DoExit() override;
    void CancelMode() override;
    void WindowTimer(uint32_t TimerId) override;

    // The tick count of the last left-button press (the magnifier's double-click test).
    uint32_t LastPress() const { return FLastPress; }

private:
    TCharMapGrid Grid() const;
    void ScrollChanged();
    void PlaceMagnifier();
    TRect CellRect(int32_t Index) const;

    TCharMapOwner* FOwner;
    TScrollBar95* FScrollBar = nullptr;
    std::vector<char16_t> FChars;
    bool FHasMap = false;
    int32_t FVisibleRows = 5;
    int32_t FTopRow = 0;
    int32_t FCellWidth = 30, FCellHeight = 32;
    char16_t FSelChar = 0;
    std::string FSelFont;
    int32_t FSelIndex = 0;
    bool FMagnify = false;
    bool FDragging = false;
    bool FUpdatingBar = false;
    uint32_t FLastPress = 0;
};

} // namespace mv
