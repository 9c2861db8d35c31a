// The two-sided printing wizard, which asks once per printer how it prints both sides, and
// the turn-the-paper prompt that guides the user through two-sided printing by hand. The
// wizard's page flow and the prompt's texts are plain logic (TTwoSidedWizardFlow,
// TurnPaperText); the forms show them with pictures drawn by ComposeDuplexPicture.
#pragma once

#include <cstdint>
#include <string>

#include "layout/Printing.h"
#include "platform/ui/Graphics.h"

namespace mv {

// ---- The wizard's page flow ---------------------------------------------------------------

enum TTwoSidedWizardPage : uint8_t {
    wpMain = 0,       // duplex printer or not
    wpNonDuplex1 = 1, // which side of a sheet from the input tray is printed
    wpNonDuplex2 = 2, // how sheets leave the printer
    wpDuplex = 3,     // book or tablet binding
};

// The wizard without its window: the page shown, the answers edited so far, and what the
// heading and the buttons read.
class TTwoSidedWizardFlow {
public:
    explicit TTwoSidedWizardFlow(const TwoSidedPrinterInfo& AInfo = {}) : Info(AInfo) {}

    TwoSidedPrinterInfo Info;
    TTwoSidedWizardPage Page = wpMain;

    // Next: true when the wizard closes with OK (on the last page of its branch).
    bool Next();
    void Back();

    // The radio buttons.
    void SetDuplex(bool Duplex) { Info.IsDuplex = Duplex ? 1 : 0; }
    void SetPrintsToTop(bool Top);
    void SetOutputPrintedUp(bool Up);
    void SetBinding(uint8_t Binding) { Info.Binding = Binding ? 1 : 0; }
    bool PrintsToTop() const { return (Info.PaperFlags & 1) != 0; }
    bool OutputPrintedUp() const { return (Info.PaperFlags & 2) != 0; }

    std::string MainText() const;
    bool BackEnabled() const { return Page != wpMain; }
    std::string NextCaption() const;
};

std::string TwoSidedWizardCaption(const std::string& PrinterName);
extern const char* const TwoSidedWizardTip;

// Runs the wizard modally for PrinterName; on OK writes the answers into Info and returns
// true, on Cancel leaves Info alone.
bool ShowTwoSidedOptions(TwoSidedPrinterInfo& Info, const std::string& PrinterName);

// ---- The turn-the-paper prompt ------------------------------------------------------------

std::string TurnPaperCaption(const std::string& PrinterName);
// The prompt's text before pass Step (0: blank sheets in, 1: the printed stack back in).
std::string TurnPaperText(int32_t SheetCount, int32_t Step, const TwoSidedPrinterInfo& Info);
// The picture parts of the prompt's page (see ComposeDuplexPicture).
uint8_t TurnPaperPictureParts(int32_t Step, const TwoSidedPrinterInfo& Info);
extern const char* const TurnPaperTip;

// Shows the prompt's page Step + 1 modally; true for OK.
bool AskTurnPaper(const std::string& PrinterName, int32_t SheetCount, int32_t Step,
                  const TwoSidedPrinterInfo& Info);

// ---- Pictures -------------------------------------------------------------------------------

// Picture parts, bits 0 to 6: 0 a sheet printed on its upper side, 1 printed on its lower
// side, 2 a stack put back blank side up, 3 blank side down, 4 blank sheets in the tray,
// 5 sheets leaving printed side up, 6 the output tray. Bits 5 and 6 draw the printer seen
// from its output side.
constexpr uint8_t dpSheetTop = 1, dpSheetBottom = 2, dpBackBlankUp = 4, dpBackBlankDown = 8,
                  dpBlankSheets = 16, dpOutPrintedUp = 32, dpOutputTray = 64;
// The wizard's and the prompt's pictures: a printer with the given parts drawn over it.
platform::TBitmapPixels ComposeDuplexPicture(uint8_t Parts);

} // namespace mv
