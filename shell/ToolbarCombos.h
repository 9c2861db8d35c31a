// The combo boxes of the toolbars: zoom, paragraph style, outline level, font, font size and
// underline style. Each box stands on its toolbar row where the row keeps room for it, fills
// its list, turns a choice or a typed value into the box's command (the typed zoom and size
// are checked first), follows the document's selection and shows the Format Brush's formats
// in colour while the brush is on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/ui/OtherControls.h"
#include "shell/commands/CommandParams.h"

namespace mv {

struct TCharFormat;
class TToolbarCombos;
class TToolbarManager;
class TToolbarRow;

constexpr int32_t ZoomBoxCommand = 206100, StyleBoxCommand = 209050, OutlineBoxCommand = 209150,
                  FontBoxCommand = 212100, SizeBoxCommand = 212200, UnderlineBoxCommand = 212400;

// A number typed into the zoom or size box: the value, or the message that refuses it.
struct TComboNumber {
    bool Ok = false;
    int32_t Value = 0;
    std::string Message;
};
// The zoom box's text without trailing blanks and per-cent signs, a whole number of 10 to 500.
TComboNumber ParseZoomText(const std::string& Text);
// The size box's text in points (one decimal kept), as half points of 2 to 2000.
TComboNumber ParseFontSizeText(const std::string& Text);
// Half points as the size box shows them: 21 gives "10.5", 24 gives "12".
std::string HalfPointsText(int32_t HalfPoints);

// The zoom box's list: the percentages, then the fit kinds (outside Draft view all four, in
// Draft view only "Text Width" and only when the window does not wrap the text).
struct TZoomChoice {
    std::string Caption;
    TZoomParam Zoom;
};
std::vector<TZoomChoice> ZoomChoices(bool Draft, bool WrapToWindow);

class TToolbarComboBox;
// The text the preview beside the open list of the style, font or size box shows for item
// Index: the style's name, or the size, with its hot key (the size's only when the toolbars
// show hot keys); for a font the selected text, or the word the caret stands inside, else the
// font's name with its hot key (not for symbol fonts) when the toolbars show hot keys.
WideString ComboPreviewText(TToolbarManager& M, TToolbarComboBox& Box, int Index);
// The colour the previews draw a format's text in: its colour, the window text for the
// automatic one, adjusted to the window's background while the smart colours option is on.
TColor PreviewTextColor(const TCharFormat* Format);

// One toolbar box; its Tag is its command.
class TToolbarComboBox : public TAdvComboBox {
public:
    TToolbarComboBox(platform::TComponent* AOwner, TToolbarCombos& Combos, int32_t Command);
    int32_t Command() const { return FCommand; }
    // The choices of the zoom box, by item.
    std::vector<TZoomParam> Zooms;
    // Set while the program changes the box (no command runs then).
    bool Refreshing = false;
    void KeyDown(uint16_t& Key, platform::TShiftState Shift) override;

private:
    TToolbarCombos& FCombos;
    int32_t FCommand;
};

// The boxes of every shown toolbar row, kept by the toolbar manager.
class TToolbarCombos {
public:
    explicit TToolbarCombos(TToolbarManager& Manager) : FManager(Manager) {}
    TToolbarManager& Manager() const { return FManager; }
    // Places a box on every combo entry of the rows (made when missing, moved when there) and
    // frees the boxes whose entries went.
    void Sync();
    // Every box not being edited shows the document's value afresh; Brush colours the boxes.
    void Refresh();
    // The style box lists the document's styles anew at its next refresh (a style's name or
    // format changed).
    void RequestStyleListRefresh() { FStylesStale = true; }
    // The box of a command on the shown rows (null when none).
    TToolbarComboBox* Find(int32_t Command) const;
    // Focuses a box and drops its list down.
    void Open(TToolbarComboBox& Box);
    // A choice in the list, or Enter: the box's command with the box's value. False when the
    // value was refused (a message told why).
    bool ComboApply(TToolbarComboBox& Box);
    void RefreshComboBox(TToolbarComboBox& Box);

private:
    bool FStylesStale = false;
    std::vector<TToolbarComboBox*> Boxes() const;
    void Fill(TToolbarComboBox& Box);
    TToolbarManager& FManager;
};

} // namespace mv
