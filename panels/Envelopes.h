// The "Envelopes" dialog: envelopes for one delivery address or many chosen from address
// books, their size, address positions and feed method; printed through the print path
// (a printer or a PDF file) or added to the active document.
#pragma once

#include <array>
#include <utility>
#include <functional>
#include <string>
#include <vector>

#include "foundation/ui/FormBase.h"
#include "layout/ui/PrintDialog.h"
#include "panels/AddressBook.h"
#include "panels/EnvelopeRules.h"

namespace mv {

class TCommandManager;
class TDoc;
class TPanelCommandWindows;
class TUpDownEdit;

namespace platform {
class TButton;
class TCanvas;
class TCheckBox;
class TComboBox;
class TLabel;
class TPanel;
class TEdit;
class TMemo;
class TPaintBox;
class TRadioButton;
class TSpeedButton;
} // namespace platform

// The envelope print dialog: Pages envelopes to print; true with the copies, collation and
// the printer or PDF file when the user confirms. The system's print dialog by default;
// tests put their own answer here.
using TEnvelopePrintDialog =
    std::function<bool(int32_t Pages, int32_t& Copies, bool& Collate, TPrintDialogAnswer& Answer)>;
extern TEnvelopePrintDialog EnvelopePrintDialog;

class TEnvelopeForm : public TStdDlgForm {
public:
    TEnvelopeForm(platform::TComponent* AOwner, TCommandManager& Manager);

    platform::TRadioButton* AddresseeRadBtn1 = nullptr;
    platform::TRadioButton* AddresseeRadBtn2 = nullptr;
    platform::TRadioButton* AddresseeRadBtn3 = nullptr;
    platform::TMemo* DelivAddrMemo = nullptr;
    platform::TSpeedButton* SelectDelivAddrSpdBtn = nullptr;
    platform::TEdit* MailListEdt = nullptr;
    platform::TSpeedButton* ChooseMailListSpdBtn = nullptr;
    platform::TMemo* RetAddrMemo = nullptr;
    platform::TSpeedButton* SelectRetAddrSpdBtn = nullptr;
    platform::TCheckBox* OmitChkBx = nullptr;
    platform::TComboBox* SizeCmbBx = nullptr;
    TUpDownEdit* WidthUpDnEdt = nullptr;
    TUpDownEdit* HeightUpDnEdt = nullptr;
    TUpDownEdit* DelivAddrLeftUpDnEdt = nullptr;
    TUpDownEdit* DelivAddrTopUpDnEdt = nullptr;
    TUpDownEdit* RetAddrLeftUpDnEdt = nullptr;
    TUpDownEdit* RetAddrTopUpDnEdt = nullptr;
    // After each position edit: the distance it gives, "of width (%s)" / "of height (%s)".
    platform::TLabel* DelivAddrLeftLbl = nullptr;
    platform::TLabel* DelivAddrTopLbl = nullptr;
    platform::TLabel* RetAddrLeftLbl = nullptr;
    platform::TLabel* RetAddrTopLbl = nullptr;
    platform::TButton* DelivAddrFntBtn = nullptr;
    platform::TButton* RetAddrFntBtn = nullptr;
    platform::TSpeedButton* PreviewSpdBtn = nullptr;
    platform::TPaintBox* PreviewPaintBx = nullptr;
    std::array<platform::TPaintBox*, 6> FeedBoxes{};
    platform::TLabel* MailListNoteLbl = nullptr;
    platform::TLabel* PreviewLbl = nullptr;
    platform::TLabel* FeedLbl = nullptr;
    platform::TPanel* FacePanel = nullptr;
    platform::TRadioButton* FaceUpRadBtn = nullptr;
    platform::TRadioButton* FaceDnRadBtn = nullptr;
    platform::TButton* PrintBtn = nullptr;
    platform::TButton* AddToDocBtn = nullptr;

    // The addresses chosen for multiple addressees.
    TEnvAddressList Chosen;

    // Refills the controls from the settings and shows what the choice of addressees needs.
    void RefreshControls();
    void SizeCmbBxChange();
    void EditChange(TUpDownEdit* Edit);
    void FeedClick(int32_t Method);
    void SelectAddress(bool Delivery);
    void ChooseMailList();
    // The checks before printing or adding; false (the control focused) when one fails.
    bool Validate();
    // The delivery addresses of the envelopes to make.
    std::vector<std::string> DeliveryAddresses() const;
    std::string ReturnAddress() const;
    bool PrintBtnClick();
    bool AddToDocBtnClick();
    // The font of the delivery (or the return) address in the Font dialog; true when it
    // changed the setting "AddrFont".
    bool FontClick(bool Delivery);
    // The envelope of the single (or the first chosen) address, rendered and shown; false
    // when a check failed.
    bool PreviewClick();

    // The pages of the envelopes selected in the active document (zero-based), found when
    // the dialog opened.
    int32_t SelectedFirst = -1, SelectedLast = -1;

    // The layout for envelopes selected in the document: only the choice, the feed and the
    // buttons, the dialog shrunk around them; the full layout otherwise.
    bool ReducedLayout() const { return FReduced; }

private:
    void ArrangeLayout(bool Reduced);
    void PaintFeed(int32_t Method);
    void PaintPreview();
    TCommandManager& FManager;
    bool FFilling = false;
    bool FFilled = false; // the numeric edits were filled once
    bool FReduced = false;
    // The full layout's places of what the reduced layout moves, and its client size.
    std::vector<std::pair<platform::TControl*, TPoint>> FFullPlaces;
    int FFullWidth = 0, FFullHeight = 0;
};

// The printer's papers the envelope print job chooses from (none for a PDF file).
using TEnvelopePaperSource = std::function<std::vector<TEnvelopePaper>(const std::string& Printer)>;
extern TEnvelopePaperSource EnvelopePaperSource;

// The picture of feed method Method (0-5) into a Width x Height box of Canvas at Left, Top:
// the printer's tray, the paper as the method turns it and the envelope where the method puts
// it, its stamp corner showing face up or face down.
void DrawEnvelopeFeed(platform::TCanvas& Canvas, int Left, int Top, int Width, int Height,
                      int32_t Method, bool FaceUp);

// After an envelope for Address was made: offers to store the address in a book when no book
// holds it yet.
void OfferToAddDeliveryAddress(const std::string& Address);

void ShowEnvelopesDialog(TCommandManager& Manager);
// The Envelopes command (1200).
void AddEnvelopeCommands(TPanelCommandWindows& Windows);

} // namespace mv
