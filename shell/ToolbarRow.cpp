/*
 * Draws the buttons of one toolbar row on a single control and turns mouse input into callbacks.
 * What is painted depends on the button list and on the press state (FPressed with
 * FPressedInside), which the mouse methods keep. A left press remembers the item's index, and a
 * release on the same item runs OnItemClick. A press on a drop-down button's arrow goes through
 * PressArrow to OnArrowPress instead, after which FMenuPress sends the moves and the release to
 * OnMenuPointer. A click or menu handler may free the row, so the press state is settled before it
 * runs.
 */
#include "shell/ToolbarRow.h"

#include <algorithm>

#include "platform/ui/Graphics.h"

namespace mv {
namespace toolbar_row {

// These two markers use the byte above the 24 colour bits. DrawToolColorBar must compare them
// before it masks the colour, since the mask would turn both into black.
constexpr int32_t AutoColor = int32_t(0xFF000000);
constexpr int32_t MultiColor = int32_t(0xFE000000);
constexpr int ButtonTop = 2;
// A light tint for buttons shown down.
constexpr TColor DownFace = RGBColor(232, 232, 240);

void Line(platform::TCanvas& C, TColor Color, int X1, int Y1, int X2, int Y2) {
    C.Pen().Color = Color;
    C.Pen().Style = platform::psSolid;
    C.MoveTo(X1, Y1);
    C.LineTo(X2, Y2);
}

void Fill(platform::TCanvas& C, TColor Color, const TRect& R) {
    C.Brush().Style = platform::bsSolid;
    C.Brush().Color = Color;
    C.FillRect(R);
}

void Frame(platform::TCanvas& C, TColor Color, const TRect& R) {
    C.Brush().Style = platform::bsSolid;
    C.Brush().Color = Color;
    C.FrameRect(R);
}

} // namespace toolbar_row

using namespace toolbar_row;

// The colour bar below the image of the highlight and font colour buttons.
void DrawToolColorBar(platform::TCanvas& C, const TRect& R, int32_t Command, int32_t Color) {
    if (Color == NoToolColor) return;
    const int H = R.Height();
    // The measures come from the height of R alone. For a height of 22 the bar starts 14 pixels
    // down, is 4 high and runs from 3 to 19 pixels from the left, the same span the four squares
    // fill.
    const int Top = R.Top + 2 * H / 3;
    if (Color == toolbar_row::MultiColor) {
        const TColor Squares[] = {RGBColor(255, 0, 0), RGBColor(255, 255, 0), RGBColor(0, 255, 0),
                                  RGBColor(0, 0, 255)};
        for (int i = 0; i < 4; ++i)
            Fill(C, Squares[i],
                 TRect{R.Left + H / 7 + 4 * i, Top, R.Left + H / 7 + 4 * i + 4, Top + H / 5});
        return;
    }
    if (Color == toolbar_row::AutoColor)
        Color = Command == cmToolHighlight ? RGBColor(255, 255, 255) : RGBColor(0, 0, 0);
    Fill(C, TColor(Color & 0xFFFFFF), TRect{R.Left + H / 7, Top, R.Left + H - H / 7, Top + H / 5});
}

TToolbarRow::TToolbarRow(platform::TComponent* AOwner, int Toolbar, int Index)
    : platform::TCustomControl(AOwner), FToolbar(Toolbar), FIndex(Index) {
    SetTag(Toolbar);
    SetColor(platform::clBtnFace);
    SetShowHint(true);
    // The row is one control with one hint, so the text is looked up from the pointer's position
    // whenever a hint is about to show; between buttons it is empty.
    OnHintShow = [this](platform::TObject*, platform::THintInfo& Info) {
        const int I = ItemAt(Info.CursorPos.X, Info.CursorPos.Y);
        Info.Hint = I >= 0 ? platform::TStrings::ToWide(FButtons[size_t(I)].Hint) : WideString();
    };
}

void TToolbarRow::SetImages(platform::TImageList* Images, platform::TImageList* Disabled) {
    FImages = Images;
    FDisabledImages = Disabled;
}

void TToolbarRow::SetButtonSize(int Width, int Height) {
    FButtonWidth = Width;
    FButtonHeight = Height;
}

// Returns the first match. The pointer goes into FButtons, so it is valid only until that list is
// changed.
TToolbarRow::TButton* TToolbarRow::Find(int32_t Command) {
    for (TButton& B : FButtons)
        if (B.Item.Command == Command) return &B;
    return nullptr;
}

TRect TToolbarRow::ItemRect(int32_t Command) const {
    for (const TButton& B : FButtons)
        if (B.Item.Command == Command)
            return TRect{B.Item.Left, ButtonTop, B.Item.Left + B.Item.Width,
                         ButtonTop + FButtonHeight};
    return {};
}

// The ranges are half-open, so adjoining buttons never both claim a pixel: one at Left 0 with
// width 23 takes X from 0 to 22. Separators are found too; MouseDown filters them out.
int TToolbarRow::ItemAt(int X, int Y) const {
    if (Y < ButtonTop || Y >= ButtonTop + FButtonHeight) return -1;
    for (size_t i = 0; i < FButtons.size(); ++i) {
        const TToolItem& I = FButtons[i].Item;
        if (X >= I.Left && X < I.Left + I.Width) return int(i);
    }
    return -1;
}

void TToolbarRow::Paint() {
    platform::TCanvas& C = Canvas();
    Fill(C, platform::clBtnFace, ClientRect());
    for (const TButton& B : FButtons)
        PaintButton(B);
}

void TToolbarRow::PaintButton(const TButton& B) {
    platform::TCanvas& C = Canvas();
    const TToolItem& I = B.Item;
    const TRect R{I.Left, ButtonTop, I.Left + I.Width, ButtonTop + FButtonHeight};
    // The pressed button is recognised by its address, so B must be an element of FButtons and not
    // a copy.
    const bool Pressed = FPressed >= 0 && FPressedInside && &FButtons[size_t(FPressed)] == &B;
    const bool Down = Pressed || B.State == 0;
    switch (I.Kind) {
    case TToolItemKind::Separator: {
        // A dark line with a light one to its right looks like a groove; in a separator 8 pixels
        // wide they stand at 3 and 4.
        const int X = R.Left + R.Width() / 2 - 1;
        Line(C, platform::clBtnShadow, X, R.Top + 2, X, R.Bottom - 2);
        Line(C, platform::clBtnHighlight, X + 1, R.Top + 2, X + 1, R.Bottom - 2);
        return;
    }
    case TToolItemKind::Combo: {
        // The place of a combo box: its frame, its name and its arrow.
        const TRect Box{R.Left + 5, R.Top + 1, R.Right - 5, R.Bottom - 1};
        Fill(C, B.Enabled ? RGBColor(255, 255, 255) : platform::clBtnFace, Box);
        Frame(C, platform::clBtnShadow, Box);
        C.Brush().Style = platform::bsClear;
        C.Font().SetColor(B.Enabled ? platform::clWindowText : platform::clGrayText);
        const int ArrowX = Box.Right - 9;
        C.TextRect(TRect{Box.Left + 2, Box.Top + 1, ArrowX - 1, Box.Bottom - 1}, Box.Left + 3,
                   Box.Top + 3, platform::TStrings::ToWide(B.Caption));
        // The spans shrink by one pixel at both ends, 5, 3 and 1 wide, which makes a triangle
        // pointing down.
        for (int k = 0; k < 3; ++k)
            Line(C, platform::clWindowText, ArrowX + k, Box.Top + 8 + k, ArrowX + 5 - k,
                 Box.Top + 8 + k);
        return;
    }
    default:
        break;
    }
    // The face of a button: sunk when down, a tint while mixed.
    TRect Face = R;
    // The fitting may stretch this control to fill the row, so only its right end, one button
    // wide, looks like a button. The whole width still takes clicks, as ItemAt uses the item's own
    // width.
    if (I.Kind == TToolItemKind::Switch) Face.Left = R.Right - FButtonWidth;
    if (I.Kind == TToolItemKind::More)
        Face.Left = R.Right - std::min(R.Width(), FButtonWidth / 2 + 1);
    if (Down || B.State == 2) {
        // A mixed button has its own paler face, but while it is pressed it takes the down tint
        // like the others.
        Fill(C, B.State == 2 && !Pressed ? RGBColor(240, 240, 240) : DownFace, Face);
        Line(C, platform::clBtnShadow, Face.Left, Face.Bottom - 1, Face.Left, Face.Top);
        Line(C, platform::clBtnShadow, Face.Left, Face.Top, Face.Right - 1, Face.Top);
        Line(C, platform::clBtnHighlight, Face.Right - 1, Face.Top, Face.Right - 1,
             Face.Bottom - 1);
        Line(C, platform::clBtnHighlight, Face.Right - 1, Face.Bottom - 1, Face.Left,
             Face.Bottom - 1);
    }
    // Only a button held by the mouse moves its contents; one that is down because of its state
    // keeps its image in place.
    const int Shift = Pressed ? 1 : 0;
    if (I.Kind == TToolItemKind::More) {
        // Two small chevrons pointing right.
        const int X = Face.Left + (Face.Width() - 6) / 2 + Shift;
        const int Y = Face.Top + (Face.Height() - 7) / 2 + Shift;
        // The arms of a chevron start at rows Y and Y + 6 and meet at Y + 3 when d is 3; the
        // second chevron lies 3 pixels further right.
        for (int k = 0; k < 2; ++k)
            for (int d = 0; d < 4; ++d) {
                C.SetPixel(X + 3 * k + d, Y + d, platform::clWindowText);
                C.SetPixel(X + 3 * k + d, Y + 6 - d, platform::clWindowText);
            }
        return;
    }
    if (I.Kind == TToolItemKind::TextButton) {
        C.Brush().Style = platform::bsClear;
        C.Font().SetColor(B.Enabled ? platform::clWindowText : platform::clGrayText);
        const WideString Text = platform::TStrings::ToWide(B.Caption);
        const TSize Size = C.TextExtent(Text);
        C.TextOut(Face.Left + (Face.Width() - Size.cx) / 2 + Shift,
                  Face.Top + (Face.Height() - Size.cy) / 2 + Shift, Text);
        return;
    }
    // Separators, combo boxes, text buttons and the "More buttons" control have returned by now,
    // so they show neither a colour bar nor a Format Brush frame.
    platform::TImageList* List = B.Enabled ? FImages : FDisabledImages;
    const int ImageSize = List ? List->Width() : 16;
    const TRect Cell{Face.Left, Face.Top, Face.Left + FButtonWidth, Face.Bottom};
    if (List)
        List->Draw(C, Cell.Left + (FButtonWidth - ImageSize) / 2 + Shift,
                   Cell.Top + (FButtonHeight - ImageSize) / 2 + Shift, B.Image, true);
    if (I.Kind == TToolItemKind::DropDown) {
        // The arrow is centred in the strip right of the image cell, the part OnArrowPart tests
        // for. With a cell 23 wide in an item of 35, the strip is 12 wide and the arrow starts at
        // 26.
        const int X = Cell.Right + (R.Right - Cell.Right - 5) / 2;
        const int Y = Face.Top + Face.Height() / 2 - 1;
        for (int k = 0; k < 3; ++k)
            Line(C, B.Enabled ? platform::clWindowText : platform::clGrayText, X + k, Y + k,
                 X + 5 - k, Y + k);
    }
    if (B.ColorBar != NoToolColor) {
        // The bar moves one pixel right while the button is down, not only while pressed.
        TRect Bar = Cell;
        Bar.Left += Down ? 1 : 0;
        Bar.Right += Down ? 1 : 0;
        DrawToolColorBar(C, Bar, I.Command, B.ColorBar);
    }
    // Two nested frames make a border two pixels thick. It is drawn last so that the image and the
    // face cannot cover it.
    if (B.BrushFrame >= 0) {
        Frame(C, TColor(B.BrushFrame), R);
        Frame(C, TColor(B.BrushFrame), TRect{R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1});
    }
}

// There is no check against the item's right edge: X must already lie on the item, as it does
// after ItemAt.
bool TToolbarRow::OnArrowPart(const TToolItem& Item, int X) const {
    return Item.Kind == TToolItemKind::DropDown && X >= Item.Left + FButtonWidth;
}

void TToolbarRow::MouseDown(platform::TMouseButton Button, platform::TShiftState Shift, int X,
                            int Y) {
    platform::TCustomControl::MouseDown(Button, Shift, X, Y);
    if (Button != platform::mbLeft) return;
    // A menu press whose release never came here (the row was hidden meanwhile) is over.
    FMenuPress = false;
    const int I = ItemAt(X, Y);
    if (I < 0) return;
    const TButton& B = FButtons[size_t(I)];
    if (B.Item.Kind == TToolItemKind::Separator || !B.Enabled) return;
    FPressed = I;
    FPressedInside = true;
    // Without an OnArrowPress handler the arrow acts as part of the face and ends in an ordinary
    // click.
    if (OnArrowPart(B.Item, X) && OnArrowPress) {
        PressArrow(I);
        return;
    }
    Invalidate();
}

// The arrow shows pressed and its menu opens below the button while the mouse button is still
// down; then the row takes its release at once, so that no button stays down, and leaves what
// the held button does next to the menu.
void TToolbarRow::PressArrow(int Index) {
    // The handler runs before this method returns, so the pressed look has to be painted now; an
    // Invalidate alone could leave it until later.
    Repaint();
    const TToolItem Item = FButtons[size_t(Index)].Item;
    auto Handler = OnArrowPress;
    Handler(*this, Item);
    // The row is still used after the handler, so an OnArrowPress handler must not free it, unlike
    // those for clicks and menu moves.
    FPressed = -1;
    FMenuPress = true;
    Invalidate();
}

void TToolbarRow::MenuPointer(int X, int Y, bool Released) {
    // The handler may run a command that rebuilds or frees this row.
    if (!OnMenuPointer) return;
    auto Handler = OnMenuPointer;
    Handler(ClientToScreen(TPoint{X, Y}), Released);
}

void TToolbarRow::MouseMove(platform::TShiftState Shift, int X, int Y) {
    platform::TCustomControl::MouseMove(Shift, X, Y);
    if (FMenuPress) {
        MenuPointer(X, Y, false);
        return;
    }
    if (FPressed < 0) return;
    // Dragging off the button raises it and dragging back sinks it again. FPressed stays set
    // meanwhile, so a release after coming back still counts as a click.
    const bool Inside = ItemAt(X, Y) == FPressed;
    if (Inside != FPressedInside) {
        FPressedInside = Inside;
        Invalidate();
    }
}

void TToolbarRow::MouseUp(platform::TMouseButton Button, platform::TShiftState Shift, int X,
                          int Y) {
    platform::TCustomControl::MouseUp(Button, Shift, X, Y);
    if (Button != platform::mbLeft) return;
    if (FMenuPress) {
        // Cleared first, because the row may no longer exist when MenuPointer returns.
        FMenuPress = false;
        MenuPointer(X, Y, true);
        return;
    }
    if (FPressed < 0) return;
    const int Pressed = FPressed;
    FPressed = -1;
    Invalidate();
    if (ItemAt(X, Y) != Pressed) return;
    // The handler may rebuild or free this row: nothing of it is used afterwards.
    const TToolItem Item = FButtons[size_t(Pressed)].Item;
    if (OnItemClick) {
        auto Handler = OnItemClick;
        Handler(*this, Item);
    }
}

// Ends a press without a click and without telling OnMenuPointer. A release that still arrives
// finds no press and does nothing.
void TToolbarRow::CancelMode() {
    platform::TCustomControl::CancelMode();
    FMenuPress = false;
    if (FPressed >= 0) {
        FPressed = -1;
        Invalidate();
    }
}

} // namespace mv
