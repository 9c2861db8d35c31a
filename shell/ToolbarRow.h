// One row of a toolbar: its buttons painted and clicked as one control, on the main window
// (row 0) or in the toolbar's overflow window.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Controls.h"
#include "shell/ToolbarRows.h"

namespace mv {
namespace platform {
class TImageList;
}

// The colour bar of the highlight (704) and font colour (705) buttons below their image in
// R: Color, NoToolColor for none, 0xFE000000 for four squares of colours.
void DrawToolColorBar(platform::TCanvas& C, const TRect& R, int32_t Command, int32_t Color);

class TToolbarRow : public platform::TCustomControl {
public:
    struct TButton {
        TToolItem Item;
        int32_t Image = 0;
        bool Enabled = true;
        int State = 1; // 0 down, 1 up, 2 mixed
        std::string Caption;
        std::string Hint;
        // The Format Brush's frame colour; -1 for none.
        int32_t BrushFrame = -1;
        // The colour bar of 704 and 705; 0x80000000 for none.
        int32_t ColorBar = int32_t(0x80000000);
    };

    TToolbarRow(platform::TComponent* AOwner, int Toolbar, int Index);

    int Toolbar() const { return FToolbar; }
    int Index() const { return FIndex; }
    void SetImages(platform::TImageList* Images, platform::TImageList* Disabled);
    void SetButtonSize(int Width, int Height);
    int ButtonHeight() const { return FButtonHeight; }
    std::vector<TButton>& Buttons() { return FButtons; }
    const std::vector<TButton>& Buttons() const { return FButtons; }
    // The button of a command; null when the row lacks it.
    TButton* Find(int32_t Command);
    // The button's rectangle in client coordinates (empty when the row lacks it).
    TRect ItemRect(int32_t Command) const;
    // The button a client point lies on; -1 when none.
    int ItemAt(int X, int Y) const;

    // A button was clicked: pressed and released on it (a drop-down button on its face).
    std::function<void(TToolbarRow&, const TToolItem&)> OnItemClick;
    // The arrow part of a drop-down button was pressed: its menu opens at once.
    std::function<void(TToolbarRow&, const TToolItem&)> OnArrowPress;
    // While the press that opened a menu is held, the pointer's screen point as it moves and
    // where the button is released: the menu takes them (a press-drag-release chooses).
    std::function<void(TPoint ScreenPoint, bool Released)> OnMenuPointer;

    void Paint() override;
    void MouseDown(platform::TMouseButton Button, platform::TShiftState Shift, int X,
                   int Y) override;
    void MouseMove(platform::TShiftState Shift, int X, int Y) override;
    void MouseUp(platform::TMouseButton Button, platform::TShiftState Shift, int X, int Y) override;
    void CancelMode() override;

private:
    void PaintButton(const TButton& B);
    bool OnArrowPart(const TToolItem& Item, int X) const;
    void PressArrow(int Index);
    void MenuPointer(int X, int Y, bool Released);
    int FToolbar;
    int FIndex;
    int FButtonWidth = 23;
    int FButtonHeight = 22;
    platform::TImageList* FImages = nullptr;
    platform::TImageList* FDisabledImages = nullptr;
    std::vector<TButton> FButtons;
    int FPressed = -1;
    bool FPressedInside = false;
    // The held button opened a menu: its moves and its release belong to the menu.
    bool FMenuPress = false;
};

} // namespace mv
