// The colour palette controls: the pop-up grid of the palette's colours with a captioned
// button for a special value ("Auto", "(None)"), "More Colors..." and "Customize..."; the
// colour box of the dialogs that shows the chosen colour and opens the pop-up; and the
// "Customize Colors" dialog that edits the palette.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/ui/FormBase.h"
#include "panels/ColorPalRules.h"
#include "platform/ui/Buttons.h"

namespace mv {

// Value of a colour box whose colour is not set, and the automatic colour.
constexpr TColor ColorNotSet = TColor(0x80000000u);
constexpr TColor ColorAuto = TColor(0xFF000000u);
// A special swatch drawn as four vertical stripes.
constexpr TColor StripedSwatch = TColor(0xFE000000u);

// One button of the pop-up: its colour is Value; a captioned button also shows Caption.
class TColorPalButton : public platform::TSpeedButton {
public:
    explicit TColorPalButton(platform::TComponent* AOwner) : TSpeedButton(AOwner) {}
    TColor Value = 0;
    TColor Swatch = 0;
    std::string Label; // empty for a plain colour button
    void Paint() override;
};

// Set while a colour pop-up is open.
bool ColorPopupOpen();

class TColorPalForm : public TShadowedForm {
public:
    explicit TColorPalForm(platform::TComponent* AOwner);
    ~TColorPalForm() override;

    struct TSpecial {
        TColor Value = ColorAuto;
        TColor Swatch = 0;
        std::string Caption = "Auto";
    };
    std::vector<TSpecial> Specials{TSpecial{}};
    TColor Current = ColorNotSet;
    // Called with the picked colour.
    std::function<void(TColor)> OnPick;
    // Gets the focus back after "More Colors..." and "Customize...".
    platform::TWinControl* FocusOwner = nullptr;

    // Lays the pop-up out afresh for the palette; Command 704 or 705 only changes hints.
    void BuildButtons(int32_t Command);
    // Shows the pop-up at a screen point, laid out afresh for Command (as BuildButtons).
    void Popup(TPoint ScreenPos, int32_t Command = 0);
    void ClosePopup();
    // The mouse button that opened the pop-up was held and released at a screen point: a
    // button of the pop-up there is clicked (a press dragged onto a colour picks it).
    void ReleasedAt(TPoint ScreenPoint);

    TColorPopupLayout Layout;
    std::vector<TColorPalButton*> Buttons; // specials, then the colours
    platform::TSpeedButton* MoreBtn = nullptr;
    platform::TSpeedButton* CustomizeBtn = nullptr;

    void KeyDown(uint16_t& Key, platform::TShiftState Shift) override;
    void CancelMode() override;

private:
    void Pick(TColor C);
    void MoreColors();
    void Customize();
    // The toolbar colours' hot keys in the buttons' hints (Font Color, Highlight).
    void ShowColorHotKeys(int32_t Command);
};

// A box showing the chosen colour as a swatch; a click, Space, Alt+Down or F4 opens its
// pop-up, and picking there sets the colour and raises OnChange.
class TColorPalComboBox : public platform::TCustomControl {
public:
    explicit TColorPalComboBox(platform::TComponent* AOwner);
    ~TColorPalComboBox() override;

    TColor SelectedColor() const { return FSelected; }
    // Stores and repaints only when the value changed.
    void SetSelectedColor(TColor Value);
    TColor SpecialValue = ColorAuto;
    TColor SpecialSwatch = 0;
    std::string SpecialCaption = "Auto";
    platform::TNotifyEvent OnChange;

    TColorPalForm* PopupForm() const { return FPopup; }
    void DropDown();
    void Paint() override;
    void Click() override;
    void KeyDown(uint16_t& Key, platform::TShiftState Shift) override;
    bool WantsKey(uint16_t Key) const override;

private:
    TColor FSelected = ColorNotSet;
    TColorPalForm* FPopup = nullptr;
};

// The "Customize Colors" dialog over the palette; on OK the palette is replaced.
class TEditColPalFrm : public TStdDlgForm {
public:
    explicit TEditColPalFrm(platform::TComponent* AOwner);
    TColorListEdit List;
    platform::TListBox* LstBx = nullptr;
    platform::TButton *NewBtn, *EditBtn, *DelBtn, *UpBtn, *DownBtn, *RestoreBtn;
    void ButtonsClick(platform::TObject* Sender) override;
    // Shows the list and the buttons' states.
    void Refresh();

private:
    static bool AskColor(TColor& C);
};

bool ShowCustomizeColorsDialog();

} // namespace mv
