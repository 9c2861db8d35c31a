// The "Format Palette" tab of the control board: the palette's items, each drawn in its own
// format, buttons that move the highlighted item, a check box for pop-up descriptions, and
// the commands that add, edit, delete, restore and apply items.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/Formats.h"
#include "platform/ui/ExtCtrls.h"

namespace mv {

namespace platform {
class TButton;
class TCheckBox;
class TDeviceContext;
class TLabel;
class TListBox;
} // namespace platform

class TDoc;
class TPanelCommandWindows;
class TCommandManager;

// The palette item the panel and its commands act on (1 .. item count).
int32_t PaletteHighlighted();
void SetPaletteHighlighted(int32_t Index);

// An item drawn as the panel, the Format Brush menu and toolbar buttons show it: its name
// (with " (key)" when ShowHotKey and it has one) in the item's sample format, on the page
// colour; an image of Width x Height pixels, or null when the item does not exist.
std::unique_ptr<platform::TDeviceContext> RenderPaletteItem(int32_t Index, int32_t Width,
                                                            int32_t Height, bool ShowHotKey);
// The text an item shows.
std::string PaletteItemText(int32_t Index, bool ShowHotKey);

class TFormatPalManager : public platform::TPanel {
public:
    explicit TFormatPalManager(platform::TComponent* AOwner);
    ~TFormatPalManager() override;

    platform::TLabel* Title = nullptr;
    platform::TListBox* List = nullptr;
    platform::TCheckBox* DescBox = nullptr;
    platform::TButton *UpBtn = nullptr, *DownBtn = nullptr;

    // The board's refresh: rows recreated when the item count changed, the highlighted item
    // selected, the move buttons enabled as the highlight allows.
    void Refill();
    void ArrangeControls();
    // Moves the highlighted item up (-1) or down (1).
    void MoveHighlighted(int32_t Delta);
    // The pop-up description of the row at a y position of the list; empty when the check
    // box is off or no row is there.
    std::string DescriptionAt(int32_t Y) const;
    void ItemClick();
    void ItemDblClick();
    void DrawItem(int Index, const TRect& Rect);
    void Resize() override;
    // "Restore default Format Palette" (15825), after the user's Yes.
    static void RestoreDefaults();
    // Command 15830: ends the Format Brush when it is on, else applies the highlighted item.
    static void ApplyHighlighted(TCommandManager& M);

private:
    struct TShown {
        int32_t Tool = -1;
        bool Filled = false;
        TCharFormat Char{};
        TParFormat Par{};
    };
    TShown FShown;
};

// The palette's rows are drawn anew at the panel's next refresh (PaletteRepaintPending).
void MarkFormatPaletteForRepaint();

// The panel of the board (null until the tab was shown).
TFormatPalManager* FormatPalPanel();

// A format picked from a document: a new item "Format N" with its character format, which
// becomes the highlighted item.
void AddPickedFormatToPalette(const TCharFormat& Format);

// The palette's commands (15800-15830) and the board's "Format Palette" tab.
void AddFormatPalCommands(TPanelCommandWindows& Table);

} // namespace mv
