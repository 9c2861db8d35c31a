// The print command: the print dialog (the system's printer choice with our own options
// beside it), its rules (booklets, pages per sheet and collate, two-sided settings, page
// ranges) as TPrintDialogState, the mapping of its answer to the job's settings, and
// PrintDocument, which runs the dialog and prints on a printer or into a PDF file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/CommandIds.h"
#include "foundation/Options.h"
#include "layout/Printing.h"

namespace mv {

class TDoc;

// The print dialog's own options as the user leaves them.
struct TPrintDialogChoices {
    TPrintRangeKind RangeKind = prAllPages;
    std::string PagesText; // the "Pages:" box
    TPageFilter PageFilter = pfAllPages;
    bool ReverseOrder = false;
    bool TwoSided = false;
    bool Booklet = false;
    int32_t BookletIndex = 16; // "4", "8", ... "64", "Max"
    bool CutGrid = true;
    std::string CopiesText = "1";
    bool Collate = true;
    int32_t PagesPerSheetChoice = 0; // 0..5: 1, 2, 4, 6, 8, 16 pages
    int32_t PaperSizeChoice = 0;     // 0 same as the document, else 1 + predefined paper row
};

// What the dialog asks of the user besides itself. Defaults: the program's message boxes and
// the two-sided wizard.
class TPrintDialogHost : public TPrintHost {
public:
    virtual void ShowError(const std::string& Text);
    virtual void ShowWarning(const std::string& Text);
    virtual void ShowInformation(const std::string& Text);
    // The optional question about the paper size for two-sided printing: mrIgnore, mrNo, ...
    virtual int32_t AskTwoSidedPaperSize(const std::string& Text);
    // The two-sided wizard for Printer: true (with Info changed) on OK.
    virtual bool EditTwoSided(TwoSidedPrinterInfo& Info, const std::string& Printer);
    // The turn-the-paper prompt in its window.
    bool AskTurnPaper(const std::string& PrinterName, int32_t SheetCount, int32_t Step,
                      const TwoSidedPrinterInfo& Info) override;
    // After a job on a document with envelope pages: the optional question whether to print
    // them too (mrYes prints them).
    virtual int32_t AskPrintEnvelopes(const std::string& Text);
    // The envelope dialog on the envelope pages just selected (the shell's command 1200).
    virtual void OpenEnvelopeDialog(TDoc& Doc);
};

extern const char* const PageRangeInvalidMessage;
extern const char* const TwoSidedUndefinedMessage;
extern const char* const TwoSidedPaperSizeMessage;
extern const char* const CannotInitializePrinterMessage;
// The optional question asked after printing a document with envelope pages.
constexpr uint8_t PrintEnvelopesQuestion = 18;

// The dialog's rules without its window: what the controls show and allow, what a change of
// one control does to the others, and the checks and storing of OK.
class TPrintDialogState {
public:
    // PageCount counts the envelope pages too; CaretPage is zero-based.
    TPrintDialogState(const TPrintOptions& Options, int32_t PageCount, int32_t EnvelopePages,
                      int32_t CaretPage, bool HasSelection);

    TPrintDialogChoices Choices;
    TTwoSidedSettingsList TwoSidedList;
    int32_t PageCount, EnvelopePages, CaretPage;
    bool HasSelection;
    // The first section's page size is US Letter or A4 (two-sided printing needs no question).
    bool StandardPaper = true;

    std::string AllPagesCaption() const;
    std::string CurrentPageCaption() const;
    bool CurrentPageEnabled() const { return CaretPage < PageCount - EnvelopePages; }
    bool CollateEnabled = false;
    bool TwoSidedEnabled() const { return !Choices.Booklet; }
    bool BookletSizeEnabled() const { return Choices.Booklet; }
    bool CutGridEnabled() const { return Choices.Booklet; }
    std::string PagesPerSheetLabel() const;
    // The choices the pages-per-sheet box offers (indexes 0..5).
    std::vector<int32_t> PagesPerSheetItems() const;

    // "Print booklets" ticked or cleared.
    void SetBooklet(bool Booklet);
    // A pages-per-sheet choice confirmed.
    void SetPagesPerSheet(int32_t Choice);

    // OK: true when the dialog may close. Printer is the chosen printer's name. The two-sided
    // settings are asked for when missing; an invalid page text or a paper question answered
    // No keeps the dialog open.
    bool Confirm(const std::string& Printer, TPrintDialogHost& Host);
    // Why the last Confirm kept the dialog open: the control the user is taken back to.
    enum TRefusal : uint8_t { rfNone, rfTwoSided, rfPageRange, rfPaperSize };
    TRefusal Refusal = rfNone;
    // After a successful Confirm: the pairs of the chosen range and the printer's settings.
    std::vector<TPageRange> Ranges;
    TwoSidedPrinterInfo PrinterInfo;

    // The job's settings from the confirmed choices.
    PrintJobSettings JobSettings() const;
    // Writes what OK stores into the options.
    void StoreOptions(TPrintOptions& Options) const;
    // The options as the job leaves them: the two-sided option and collate as they were
    // before booklets or several pages per sheet forced them.
    void RestoreForcedOptions(TPrintOptions& Options) const;

private:
    bool EnsureTwoSidedSettings(const std::string& Printer, TPrintDialogHost& Host);
    int32_t FSavedPagesPerSheet = 0;
    bool FSavedTwoSided = false;
    bool FSavedCollate = true;
    bool FCollateForced = false;
    bool FTwoSidedBeforeBooklet = false;
};

// Where the dialog's answer says the job goes.
struct TPrintDialogAnswer {
    std::string PrinterName; // the printer chosen
    std::string OutputFile;  // printing into a PDF file: its name
};

// Shows the print dialog on State; true when the user confirmed (State.Confirm passed).
class TPrintDialogRunner {
public:
    virtual ~TPrintDialogRunner() = default;
    virtual bool Execute(TPrintDialogState& State, TPrintDialogHost& Host,
                         TPrintDialogAnswer& Answer) = 0;
};

// The system's print dialog with our options beside it.
TPrintDialogRunner& SystemPrintDialog();

// The print command: the dialog, then the job on the chosen printer or PDF file. Problems are
// reported through Host; a printer or job that fails leaves the document and the print
// options as they were before the dialog. After a job that printed, a document with envelope
// pages asks whether to print them too; Yes selects them and opens the envelope dialog, then
// puts the caret at the end of the main text.
TPrintOutcome PrintDocument(TDoc& Doc, TPrintDialogRunner& Runner, TPrintDialogHost& Host);
// Printing without a dialog (the PrintTo command-line switch) on the printer or file of Answer:
// one copy, one-sided whatever the two-sided option says, the other choices as the last
// confirmed dialog left them; the options keep their values.
TPrintOutcome PrintDocumentTo(TDoc& Doc, const TPrintDialogAnswer& Answer, TPrintDialogHost& Host);
// The shell's print command: with the PrintTo switch the printer named by the third
// command-line parameter without a dialog; with Print and NoPrintDialog the dialog's
// defaults confirmed at once on the default printer; otherwise the system's dialog.
void PrintDocument(TDoc& Doc);

} // namespace mv
