// The menus that drop down from the arrow part of a toolbar button: built when they open from
// the button's command (the underline kinds, the clipboard's formats and history, the built-in
// menus; the list galleries, Format Palette items, column presets and colour palettes through
// the source the start-up root installs), drawn by the program itself so that items can be
// previews and the menu can stand in several columns.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Types.h"
#include "platform/ui/Forms.h"

namespace mv {

namespace platform {
class TCanvas;
class TImageList;
} // namespace platform

class TToolbarDropDowns;

// One item of a drop-down menu. An item with Draw paints itself (an owner-drawn preview);
// the others show their caption (bold when Default, a check mark when Checked).
struct TDropDownItem {
    std::string Caption;
    int32_t Tag = 0;
    bool Enabled = true;
    bool Default = false;
    bool Checked = false;
    bool Separator = false;
    // The toolbar image of the item's command, shown left of the caption (-1: none).
    int ImageIndex = -1;
    // The item starts a new column.
    bool BarBreak = false;
    // The item's size; 0 takes the caption's.
    int Width = 0;
    int Height = 0;
    std::function<void(platform::TCanvas& Canvas, const TRect& Rect, bool Highlighted)> Draw;
    std::function<void()> OnClick;
};

// The items that start a new column when a menu of ItemCount items, each ItemHeight high,
// is split to fit the larger of the rooms below and above the button less Margin: as many
// columns as needed, the items spread evenly over them.
std::vector<int> ArrangeMenuColumns(int ItemCount, int RoomBelow, int RoomAbove, int ItemHeight,
                                    int Margin = 6);
// Marks the items of ArrangeMenuColumns as bar breaks.
void SetMenuColumnBreaks(std::vector<TDropDownItem>& Items, int RoomBelow, int RoomAbove,
                         int ItemHeight);

// The conversions between keyboard layouts: for every source layout S and every other layout
// T an item "S >>> T" (Tag T + 256 x S), a separator between the groups of S when there are
// more than two layouts, the default item the one from the current layout to the layout
// before it. A group's first item starts a new column when more than 25 items (separators
// included) lie from the last such start up to it. No items for fewer than two layouts.
std::vector<TDropDownItem> KeyboardLayoutItems(const std::vector<std::string>& Names, int Current);

// What a text item shows of its caption (a menu caption): the text without access-key marks
// ("&&" shows one "&", so a file name with "&" shows as it is) and the hot-key text after a
// tab, drawn at the right.
struct TDropDownItemTexts {
    std::string Text, Keys;
};
TDropDownItemTexts DropDownItemTexts(const std::string& Caption);

// Where each item stands in a menu: down a column until an item with BarBreak starts the next.
// Items' sizes must be set; a column is as wide as its widest item.
struct TDropDownLayout {
    std::vector<TRect> Items;
    int Width = 0;
    int Height = 0;
};
TDropDownLayout LayoutDropDownItems(const std::vector<TDropDownItem>& Items);

// The window of an open drop-down: its items painted by the program, the highlight following
// the mouse and the arrow keys; a click or Enter chooses (the window hides first), Escape and
// losing activation close it.
class TDropDownMenuForm : public platform::TForm {
public:
    TDropDownMenuForm();
    // Measures the text items and places everything.
    void SetItems(std::vector<TDropDownItem> NewItems);
    const std::vector<TDropDownItem>& Items() const { return FItems; }
    // The item at a point of View, -1 when none; its rectangle in View.
    int ItemAt(int X, int Y) const;
    TRect ItemRect(int Index) const;
    // The control that paints the items and takes the mouse.
    platform::TCustomControl* View() const { return FView; }
    int Highlighted() const { return FHighlighted; }
    void SetHighlighted(int Index);
    bool Choosable(int Index) const;
    void Choose(int Index);
    // The pointer at a point of View (outside it too): the item under it is highlighted;
    // released there, that item is chosen (elsewhere the menu stays open).
    void PointerAt(int X, int Y, bool Released);
    // The images of the items' ImageIndex (the toolbars' images; null: none shown).
    const platform::TImageList* Images = nullptr;

private:
    class TView;
    void KeyPressed(uint16_t& Key);
    std::vector<TDropDownItem> FItems;
    TDropDownLayout FLayout;
    int FHighlighted = -1;
    platform::TCustomControl* FView = nullptr;
};

// What the drop-downs need from the libraries above the shell: the list galleries, the
// Format Palette, the column presets and the colour palettes. The start-up root installs it.
class TToolbarDropDownSource {
public:
    virtual ~TToolbarDropDownSource() = default;
    // Fills the items of Command's menu (702, 9320-9322, 15600); false when it has none.
    // RoomBelow and RoomAbove are the screen room around the button, for the columns.
    virtual bool BuildItems(int32_t Command, std::vector<TDropDownItem>& Items, int RoomBelow,
                            int RoomAbove) = 0;
    // Opens the colour palette of 704, 705 or 12150 below (or above) the button's screen
    // rectangle; false when there is none.
    virtual bool ShowColorPalette(int32_t Command, const TRect& ButtonOnScreen) = 0;
    // The colour palette is open.
    virtual bool ColorPaletteOpen() = 0;
    // The mouse button that opened the palette was held and released at a screen point: a
    // colour there is picked.
    virtual void ColorPaletteReleasedAt(TPoint ScreenPoint) { (void)ScreenPoint; }
    // The name of the format palette's item that the selection has, for the Format Brush
    // button's hint; "" when none matches or the palette has not been made.
    virtual std::string CurrentFormatName() = 0;
};

// The drop-down menus of the toolbar manager: the command of the open menu and its window.
class TToolbarDropDowns {
public:
    TToolbarDropDowns();
    ~TToolbarDropDowns();

    void SetSource(TToolbarDropDownSource* Source) { FSource = Source; }
    TToolbarDropDownSource* Source() const { return FSource; }

    // The items of Command's menu, as they would show now ("(Empty)" alone when none).
    std::vector<TDropDownItem> BuildItems(int32_t Command, int RoomBelow, int RoomAbove);
    // Opens Command's menu (or palette) below the button's screen rectangle; the window
    // closes when an item is chosen, on Escape and when it loses activation.
    void Open(int32_t Command, const TRect& ButtonOnScreen);
    void Close();
    // The mouse button that opened the menu is still held: the pointer's screen point as it
    // moves, and where it is released (an item there is chosen).
    void PointerFromButton(TPoint ScreenPoint, bool Released);
    // A menu or a colour palette is open.
    bool IsOpen() const;
    // The command of the menu built last.
    int32_t DropDownCommand = 0;
    // The menu window (null until the first menu opens).
    TDropDownMenuForm* Window() const { return FWindow.get(); }

private:
    TToolbarDropDownSource* FSource = nullptr;
    std::unique_ptr<TDropDownMenuForm> FWindow;
};

// The underline kinds the underline drop-down and box offer, in menu order.
extern const int32_t UnderlineMenuKinds[18];
// Draws a sample line of an underline kind across Rect (the underline box and menu).
void DrawUnderlineSample(platform::TCanvas& Canvas, const TRect& Rect, int32_t Kind);

} // namespace mv
