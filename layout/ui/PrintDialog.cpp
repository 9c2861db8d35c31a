#include "layout/ui/PrintDialog.h"

#include <algorithm>

#include "document/Doc.h"
#include "foundation/MsgBox.h"
#include "foundation/Units.h"
#include "layout/DocLayout.h"
#include "layout/Envelopes.h"
#include "layout/SheetLayout.h"
#include "layout/SystemPrinterTarget.h"
#include "layout/ui/TwoSidedWizard.h"

namespace mv {

const char* const PageRangeInvalidMessage = "Page range is invalid";
const char* const TwoSidedUndefinedMessage =
    "The Two-Sided Printing options are printer-dependent. These have not been defined for "
    "\"%s\" yet.\rPlease click on OK to specify adequate settings for your printer.\rMervolin "
    "will memorize them once and for all.";
const char* const TwoSidedPaperSizeMessage =
    "Mervolin has detected potential problems regarding the page size specified for this "
    "document. In order to print documents properly in two-sided mode, Mervolin needs to know "
    "the size of the paper sheets actually loaded in your printer tray.\r\rIf the format of the "
    "paper sheets in your printer tray and the document page size match, please click "
    "\"Ignore\".\r\rIf the format of the paper sheets in your printer tray and the document page "
    "size do not match, please click \"No\" to specify the size of the paper sheets actually "
    "loaded in your printer tray.";
const char* const CannotInitializePrinterMessage = "Cannot initialize printer";

namespace printdialog {

// The printer settings of the last confirmation with two-sided printing on; they stay in force
// for later jobs without it.
TwoSidedPrinterInfo LastPrinterInfo;

constexpr uint8_t omTwoSidedPaperSize = 8;

std::string WithNumber(const char* Pattern, int32_t N) {
    std::string s = Pattern;
    const size_t p = s.find("%d");
    if (p != std::string::npos) s.replace(p, 2, std::to_string(N));
    return s;
}

} // namespace printdialog

// ---- Host defaults -------------------------------------------------------------------------

void TPrintDialogHost::ShowError(const std::string& Text) {
    ShowErrorMsg(Text);
}
void TPrintDialogHost::ShowWarning(const std::string& Text) {
    ShowWarningMsg(Text);
}
void TPrintDialogHost::ShowInformation(const std::string& Text) {
    ShowInfoMsg(Text);
}
int32_t TPrintDialogHost::AskTwoSidedPaperSize(const std::string& Text) {
    return ShowOptionalMsgDlg(Text, mtInformation, printdialog::omTwoSidedPaperSize);
}
bool TPrintDialogHost::EditTwoSided(TwoSidedPrinterInfo& Info, const std::string& Printer) {
    return ShowTwoSidedOptions(Info, Printer);
}

bool TPrintDialogHost::AskTurnPaper(const std::string& PrinterName, int32_t SheetCount,
                                    int32_t Step, const TwoSidedPrinterInfo& Info) {
    return mv::AskTurnPaper(PrinterName, SheetCount, Step, Info);
}

// ---- Dialog state --------------------------------------------------------------------------

TPrintDialogState::TPrintDialogState(const TPrintOptions& Options, int32_t APageCount,
                                     int32_t AEnvelopePages, int32_t ACaretPage, bool AHasSelection)
    : TwoSidedList(TTwoSidedSettingsList::FromOption(Options.PrnDuplexInfoEx)),
      PageCount(APageCount), EnvelopePages(AEnvelopePages), CaretPage(ACaretPage),
      HasSelection(AHasSelection) {
    Choices.TwoSided = Options.TwoSided;
    Choices.BookletIndex = BookletIndexOfSize(NormalizeBookletSize(Options.BookletSize));
    Choices.CutGrid = Options.CutGrid;
    Choices.Collate = Options.Collate;
    CollateEnabled = PageCount - EnvelopePages > 1;
    FSavedTwoSided = Options.TwoSided;
    FTwoSidedBeforeBooklet = Options.TwoSided;
    FSavedCollate = Options.Collate;
    PrinterInfo = printdialog::LastPrinterInfo;
}

std::string TPrintDialogState::AllPagesCaption() const {
    return printdialog::WithNumber("&All pages (%d)", PageCount - EnvelopePages);
}

std::string TPrintDialogState::CurrentPageCaption() const {
    return printdialog::WithNumber("Curr&ent page (%d)", CaretPage + 1);
}

std::string TPrintDialogState::PagesPerSheetLabel() const {
    return Choices.TwoSided ? "Pages per s&heet side:" : "Pages per s&heet:";
}

std::vector<int32_t> TPrintDialogState::PagesPerSheetItems() const {
    std::vector<int32_t> items;
    for (int32_t i = 0; i < PagesPerSheetChoiceCount; ++i)
        if (!Choices.Booklet || PagesPerSheetChoice(i).Booklets) items.push_back(i);
    return items;
}

void TPrintDialogState::SetBooklet(bool Booklet) {
    if (Booklet == Choices.Booklet) return;
    Choices.Booklet = Booklet;
    if (Booklet) {
        FSavedPagesPerSheet = Choices.PagesPerSheetChoice;
        if (!PagesPerSheetChoice(Choices.PagesPerSheetChoice).Booklets)
            Choices.PagesPerSheetChoice = PagesPerSheetItems().front();
        FSavedTwoSided = Choices.TwoSided;
        FTwoSidedBeforeBooklet = Choices.TwoSided;
        Choices.TwoSided = true;
    } else {
        Choices.PagesPerSheetChoice = FSavedPagesPerSheet;
        Choices.TwoSided = FSavedTwoSided;
    }
    SetPagesPerSheet(Choices.PagesPerSheetChoice);
}

void TPrintDialogState::SetPagesPerSheet(int32_t Choice) {
    Choices.PagesPerSheetChoice = std::clamp(Choice, 0, PagesPerSheetChoiceCount - 1);
    if (Choices.PagesPerSheetChoice > 0) {
        if (!FCollateForced) {
            FSavedCollate = Choices.Collate;
            FCollateForced = true;
        }
        Choices.Collate = true;
        CollateEnabled = false;
    } else if (FCollateForced) {
        Choices.Collate = FSavedCollate;
        FCollateForced = false;
        CollateEnabled = PageCount - EnvelopePages > 1;
    }
}

bool TPrintDialogState::EnsureTwoSidedSettings(const std::string& Printer, TPrintDialogHost& Host) {
    TwoSidedPrinterInfo info;
    if (!TwoSidedList.Find(Printer, info)) {
        Host.ShowInformation(FillPattern(TwoSidedUndefinedMessage, {Printer}));
        if (!Host.EditTwoSided(info, Printer)) return false;
        TwoSidedList.Put(Printer, info);
    }
    PrinterInfo = info;
    return true;
}

bool TPrintDialogState::Confirm(const std::string& Printer, TPrintDialogHost& Host) {
    if (Choices.TwoSided && !EnsureTwoSidedSettings(Printer, Host)) return false;
    std::vector<TPageRange> ranges;
    if (!ParsePageRanges(Choices.RangeKind, Choices.PagesText, PageCount, EnvelopePages, CaretPage,
                         ranges)) {
        Host.ShowWarning(PageRangeInvalidMessage);
        return false;
    }
    if (Choices.TwoSided && Choices.PaperSizeChoice == 0 && !StandardPaper &&
        Host.AskTwoSidedPaperSize(TwoSidedPaperSizeMessage) == mrNo)
        return false;
    Ranges = std::move(ranges);
    if (Choices.TwoSided) printdialog::LastPrinterInfo = PrinterInfo;
    return true;
}

PrintJobSettings TPrintDialogState::JobSettings() const {
    PrintJobSettings s;
    s.PageFilter = Choices.PageFilter;
    s.ReverseOrder = Choices.ReverseOrder;
    s.Booklet = Choices.Booklet;
    s.Copies = ParseCopies(Choices.CopiesText);
    s.Collate = Choices.Collate;
    s.PagesPerSheetChoice = Choices.PagesPerSheetChoice;
    s.PaperSizeChoice = Choices.PaperSizeChoice;
    s.TwoSided = Choices.TwoSided || Choices.Booklet;
    s.Printer = PrinterInfo;
    s.BookletSize = BookletSizeOfIndex(Choices.BookletIndex);
    s.CutGrid = Choices.CutGrid;
    s.EnvelopePages = EnvelopePages;
    return s;
}

void TPrintDialogState::StoreOptions(TPrintOptions& Options) const {
    Options.TwoSided = Choices.TwoSided;
    Options.PrnDuplexInfoEx = TwoSidedList.ToOption();
    Options.BookletSize = BookletSizeOfIndex(Choices.BookletIndex);
    Options.CutGrid = Choices.CutGrid;
    Options.Collate = Choices.Collate;
}

void TPrintDialogState::RestoreForcedOptions(TPrintOptions& Options) const {
    if (Choices.Booklet) Options.TwoSided = FTwoSidedBeforeBooklet;
    if (FCollateForced) Options.Collate = FSavedCollate;
}

// ---- The command ---------------------------------------------------------------------------

TPrintOutcome PrintDocument(TDoc& Doc, TPrintDialogRunner& Runner, TPrintDialogHost& Host) {
    TDocLayout& layout = DocLayout(Doc);
    // The dialog counts the pages of the print layout; the view comes back afterwards.
    const uint8_t viewMode = Doc.ViewMode;
    struct TViewBack {
        TDoc& Doc;
        TDocLayout& Layout;
        uint8_t Mode;
        ~TViewBack() {
            if (Doc.ViewMode != Mode) Layout.SetViewMode(Mode);
        }
    } viewBack{Doc, layout, viewMode};
    if (Doc.ViewMode != 0) layout.SetViewMode(0);
    Doc.UpdateSectionBounds();
    layout.PaginateAll();

    const int32_t pageCount = layout.PageCount();
    const int32_t envelopes = CountEnvelopePages(Doc);
    const int32_t caretPage = std::max(0, layout.PageOfPos(Doc.Caret.Par, Doc.Caret.Char));
    TPrintDialogState state(Options.Print, pageCount, envelopes, caretPage, Doc.HasSelection());
    if (!Doc.Sections.empty()) {
        const TPageSetup& p = Doc.Sections.front()->PageSetup;
        const int32_t code = GetPaperDMCode(p.PageWidth, p.PageHeight);
        state.StandardPaper = code == 1 || code == 9;
    }

    TPrintDialogAnswer answer;
    if (!Runner.Execute(state, Host, answer)) return TPrintOutcome{prtCancelled, {}, 0};

    // What OK stores; a printer or job that fails puts the options back as they were, but the
    // two-sided answers the user gave for the printer in its wizard are kept.
    const TPrintOptions before = Options.Print;
    state.StoreOptions(Options.Print);
    auto putBack = [&] {
        const std::string duplex = Options.Print.PrnDuplexInfoEx;
        Options.Print = before;
        Options.Print.PrnDuplexInfoEx = duplex;
    };

    std::vector<TPageRange> ranges = state.Ranges;
    if (state.Choices.RangeKind == prSelection && Doc.HasSelection()) {
        // The pages the selection spans.
        int32_t a = layout.PageOfPos(Doc.SelAnchor.Par, Doc.SelAnchor.Char);
        int32_t b = layout.PageOfPos(Doc.Caret.Par, Doc.Caret.Char);
        if (a > b) std::swap(a, b);
        ranges = {TPageRange{std::max(0, a), std::max(0, b)}};
    }

    std::unique_ptr<TPrinterTarget> target;
    if (!answer.OutputFile.empty()) {
        target = std::make_unique<TPdfPrinterTarget>(answer.OutputFile);
    } else {
        auto system = std::make_unique<TSystemPrinterTarget>(answer.PrinterName);
        if (!system->IsValid()) {
            putBack();
            Host.ShowError(CannotInitializePrinterMessage);
            return TPrintOutcome{prtFailed, CannotInitializePrinterMessage, 0};
        }
        target = std::move(system);
    }

    TPrintOutcome outcome = PrintDocumentPages(Doc, state.JobSettings(), ranges, *target, &Host);
    if (outcome.Result == prtFailed) {
        putBack();
        Host.ShowError(outcome.Message.empty() ? CannotInitializePrinterMessage : outcome.Message);
    } else {
        state.RestoreForcedOptions(Options.Print);
        if (outcome.Result == prtRefused && !outcome.Message.empty() &&
            outcome.Message != LandscapeBookletMessage)
            Host.ShowInformation(outcome.Message);
    }
    return outcome;
}

void PrintDocument(TDoc& Doc) {
    TPrintDialogHost host;
    PrintDocument(Doc, SystemPrintDialog(), host);
}

} // namespace mv
