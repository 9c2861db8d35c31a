// The tip-of-the-day dialog and the About box, with the commands of the Help menu that open
// them.
#pragma once

#include <cstdint>

#include "foundation/Tips.h"
#include "foundation/ui/FormBase.h"

namespace mv {

class TRichViewer;
class TPanelCommandWindows;

namespace platform {
class TButton;
class TCheckBox;
class TLabel;
class TPaintBox;
class TCanvas;
} // namespace platform

class TTipForm : public TFormEx {
public:
    TTipForm(platform::TComponent* AOwner, TTipManager& Tips);

    TRichViewer* RichViewer = nullptr;
    platform::TButton* NextBtn = nullptr;
    platform::TButton* PrevBtn = nullptr;
    platform::TButton* DetailsBtn = nullptr;
    platform::TButton* CloseBtn = nullptr;
    platform::TCheckBox* StartUpChkBx = nullptr;
    const TTip& CurrentTip() const { return FTip; }

    void NextTip();
    void PreviousTip();

private:
    void Show(const TTip& Tip);
    void PaintHeading(platform::TCanvas& Canvas, const TRect& Band);
    TTipManager& FTips;
    TTip FTip;
};

// The tips, kept from the first tip dialog to the end of the run so that the history goes on.
TTipManager& GetTipManager();
// Runs the tip dialog; its check box becomes the tips-at-start-up option.
void ShowTipsDialog();

class TAboutForm : public TFormEx {
public:
    explicit TAboutForm(platform::TComponent* AOwner);
    platform::TPaintBox* Picture = nullptr;
    platform::TLabel* Lbl = nullptr;
    platform::TButton* OKBtn = nullptr;
};

// Draws the bulb of the tips heading and the About box's picture (our own artwork, in code).
void DrawTipBulb(platform::TCanvas& Canvas, int X, int Y);
void DrawAboutPicture(platform::TCanvas& Canvas, const TRect& Area);
inline constexpr int TipBulbWidth = 28, TipBulbHeight = 36;

// Tips (101100) and About (101220).
void AddHelpFormsCommands(TPanelCommandWindows& Windows);

} // namespace mv
