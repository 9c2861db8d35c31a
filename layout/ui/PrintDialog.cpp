#include "layout/ui/PrintDialog.h"

#include <algorithm>

#include "document/Doc.h"
#include "document/Par.h"
#include "document/Services.h"
#include "foundation/CommandIds.h"
#include "foundation/Files.h"
#include "foundation/MsgBox.h"
#include "foundation/OptionalMsgs.h"
#include "foundation/SystemRoutines.h"
#include "foundation/Units.h"
#include "layout/DocLayout.h"
#include "layout/Envelopes.h"
#include "layout/Hooks.h"
#include "layout/Page.h"
#include "layout/SheetLayout.h"
#include "layout/SystemPrinterTarget.h"
#include "layout/ui/TwoSidedWizard.h"
#include "platform/ui/Printers.h"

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

// The choices of the last confirmed dialog, for jobs without a dialog.
TPrintDialogChoices LastChoices;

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

int32_t TPrintDialogHost::AskPrintEnvelopes(const std::string& Text) {
    return ShowOptionalMsgDlg(Text, mtConfirmation, PrintEnvelopesQuestion);
}
void TPrintDialogHost::OpenEnvelopeDialog(TDoc& /*Doc*/) {
    CommandSink().ExecuteCommand(cmEnvelopes);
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
    Refusal = rfNone;
    if (Choices.TwoSided && !EnsureTwoSidedSettings(Printer, Host)) {
        Refusal = rfTwoSided;
        return false;
    }
    std::vector<TPageRange> ranges;
    if (!ParsePageRanges(Choices.RangeKind, Choices.PagesText, PageCount, EnvelopePages, CaretPage,
                         ranges)) {
        Host.ShowWarning(PageRangeInvalidMessage);
        Refusal = rfPageRange;
        return false;
    }
    if (Choices.TwoSided && Choices.PaperSizeChoice == 0 && !StandardPaper &&
        Host.AskTwoSidedPaperSize(TwoSidedPaperSizeMessage) == mrNo) {
        Refusal = rfPaperSize;
        return false;
    }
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

namespace printdialog {

// The print layout for the time of the command (the dialog counts its pages); the view comes
// back afterwards.
class TPrintView {
public:
    explicit TPrintView(TDoc& ADoc) : Doc(ADoc), Layout(DocLayout(ADoc)), Mode(ADoc.ViewMode) {
        // The picture shows the window as the user sees it, before the print layout.
        if (const auto Capture = LayoutHooks().CaptureMainFormImage) {
            Capture();
            FCaptured = true;
        }
        if (Doc.ViewMode != vmPrintLayout) Layout.SetViewMode(vmPrintLayout);
        Doc.UpdateSectionBounds();
        Layout.PaginateAll();
    }
    ~TPrintView() { Restore(); }
    // The document's own view again (also before the envelope question); the window paints
    // its document again, not the picture.
    void Restore() {
        if (Doc.ViewMode != Mode) Layout.SetViewMode(Mode);
        if (FCaptured) {
            FCaptured = false;
            if (const auto Free = LayoutHooks().FreeMainFormImage) Free();
            Layout.RepaintView();
        }
    }
    TPrintView(const TPrintView&) = delete;
    TPrintView& operator=(const TPrintView&) = delete;

    // The dialog's state for the document as it stands.
    TPrintDialogState State() const {
        const int32_t caretPage = std::max(0, Layout.PageOfPos(Doc.Caret.Par, Doc.Caret.Char));
        TPrintDialogState state(Options.Print, Layout.PageCount(), CountEnvelopePages(Doc),
                                caretPage, Doc.HasSelection());
        if (!Doc.Sections.empty()) {
            const TPageSetup& p = Doc.Sections.front()->PageSetup;
            const int32_t code = GetPaperDMCode(p.PageWidth, p.PageHeight);
            state.StandardPaper = code == 1 || code == 9;
        }
        return state;
    }

    TDoc& Doc;
    TDocLayout& Layout;
    uint8_t Mode;

private:
    bool FCaptured = false;
};

// With the option to update fields before printing: every field of the main text, then the
// header and footer fields that count pages or words.
void UpdateMainTextFields(TDoc& Doc) {
    TDocRange body;
    const int32_t last = Doc.StoryLastPar(stBody);
    MakeRange(0, 0, last, std::max(0, Doc.Par(last).CharCount()), body);
    Doc.UpdateAllFields(nullptr, &body);
    Doc.RefreshCountFields();
}

// Prints the confirmed State on the printer or file of Answer. With StoreOptions, what the
// dialog's OK stores goes into the options; a printer or job that fails puts them back as they
// were, but the two-sided answers given for the printer in its wizard are kept.
TPrintOutcome RunJob(TDoc& Doc, TPrintDialogState& State, const TPrintDialogAnswer& Answer,
                     TPrintDialogHost& Host, bool StoreOptions) {
    TDocLayout& layout = DocLayout(Doc);
    const TPrintOptions before = Options.Print;
    if (StoreOptions) State.StoreOptions(Options.Print);
    auto putBack = [&] {
        const std::string duplex = Options.Print.PrnDuplexInfoEx;
        Options.Print = before;
        Options.Print.PrnDuplexInfoEx = duplex;
    };

    std::vector<TPageRange> ranges = State.Ranges;
    PrintJobSettings settings = State.JobSettings();
    // A selection prints from a copy of its own when the document window offers one (the
    // user's document stays as it is), else as the pages it spans.
    const bool selection = State.Choices.RangeKind == prSelection && Doc.HasSelection();
    const auto makeCopy = LayoutHooks().SelectionPrintCopy;
    if (selection && !makeCopy) {
        int32_t a = layout.PageOfPos(Doc.SelAnchor.Par, Doc.SelAnchor.Char);
        int32_t b = layout.PageOfPos(Doc.Caret.Par, Doc.Caret.Char);
        if (a > b) std::swap(a, b);
        ranges = {TPageRange{std::max(0, a), std::max(0, b)}};
    }

    std::unique_ptr<TPrinterTarget> target;
    if (!Answer.OutputFile.empty()) {
        target = std::make_unique<TPdfPrinterTarget>(Answer.OutputFile);
    } else {
        auto system = std::make_unique<TSystemPrinterTarget>(Answer.PrinterName);
        if (!system->IsValid()) {
            putBack();
            Host.ShowError(CannotInitializePrinterMessage);
            return TPrintOutcome{prtFailed, CannotInitializePrinterMessage, 0};
        }
        target = std::move(system);
    }

    TDoc* jobDoc = &Doc;
    const TDateTime printedBefore = Doc.Printed;
    std::unique_ptr<TPrintCopy> copy;
    if (selection && makeCopy) {
        // The copy brings its own fields up to date; it has no envelope pages.
        copy = makeCopy(Doc);
        jobDoc = &copy->Doc();
        settings.EnvelopePages = 0;
        ranges.clear();
    } else {
        // The job's time first: PRINTDATE fields brought up to date show this job.
        settings.PrintTime = NowDateTime();
        Doc.Printed = settings.PrintTime;
        if (Options.General.UpdFlds) UpdateMainTextFields(Doc);
    }
    TPrintOutcome outcome = PrintDocumentPages(*jobDoc, settings, ranges, *target, &Host,
                                               PrintDocumentTitle(Doc.FileName));
    if (outcome.Result == prtFailed || outcome.Result == prtRefused) Doc.Printed = printedBefore;
    if (outcome.Result == prtFailed) {
        putBack();
        Host.ShowError(outcome.Message.empty() ? CannotInitializePrinterMessage : outcome.Message);
    } else {
        if (StoreOptions) State.RestoreForcedOptions(Options.Print);
        if (outcome.Result == prtRefused && !outcome.Message.empty() &&
            outcome.Message != LandscapeBookletMessage)
            Host.ShowInformation(outcome.Message);
    }
    return outcome;
}

// From the first line of the first envelope page to the end of the last line of the last
// page (its paragraph mark left out); false when there are none.
bool EnvelopePagesRange(TDoc& Doc, int32_t EnvelopePages, TDocRange& Range) {
    TDocLayout& layout = DocLayout(Doc);
    const int32_t count = layout.PageCount();
    if (EnvelopePages <= 0 || EnvelopePages >= count) return false;
    const std::vector<TLine*>& first = layout.Pages[size_t(count - EnvelopePages)]->BodyLines;
    const std::vector<TLine*>& last = layout.Pages[size_t(count - 1)]->BodyLines;
    const auto placed = [](const TLine* L) { return L && L->Par; };
    const auto a = std::find_if(first.begin(), first.end(), placed);
    const auto b = std::find_if(last.rbegin(), last.rend(), placed);
    if (a == first.end() || b == last.rend()) return false;
    const TPar& endPar = *(*b)->Par;
    const int32_t endChar =
        std::min((*b)->FirstChar + (*b)->CharCount, std::max(0, endPar.CharCount() - 1));
    MakeRange((*a)->Par->Index, (*a)->FirstChar, endPar.Index, endChar, Range);
    return true;
}

// The dialog's defaults confirmed at once on the default printer.
class TImmediatePrintDialog : public TPrintDialogRunner {
public:
    bool Execute(TPrintDialogState& State, TPrintDialogHost& Host,
                 TPrintDialogAnswer& Answer) override {
        Answer.PrinterName = platform::DefaultPrinterName();
        return State.Confirm(Answer.PrinterName, Host);
    }
};

// Runs the job of a confirmed dialog and, when it printed and the document has envelope
// pages, offers to print them too: Yes selects them and opens the envelope dialog, then the
// caret goes to the end of the main text.
TPrintOutcome RunJobAndOfferEnvelopes(TDoc& Doc, TPrintView& View, TPrintDialogState& State,
                                      const TPrintDialogAnswer& Answer, TPrintDialogHost& Host,
                                      bool StoreOptions) {
    TPrintOutcome outcome = RunJob(Doc, State, Answer, Host, StoreOptions);
    // Where the envelope pages lie, read while the pages are those of the print layout.
    TDocRange envelopes;
    const bool hasEnvelopes =
        outcome.Result == prtPrinted && EnvelopePagesRange(Doc, State.EnvelopePages, envelopes);
    View.Restore();
    if (hasEnvelopes && Host.AskPrintEnvelopes(OptionalMsgTexts[PrintEnvelopesQuestion]) == mrYes) {
        Doc.SetSelection(envelopes.From.Par, envelopes.From.Char, envelopes.To.Par,
                         envelopes.To.Char, 0);
        Host.OpenEnvelopeDialog(Doc);
        TDocRange main;
        Doc.GetMainTextRange(main);
        Doc.SetCaret(main.To, 4);
        DocLayout(Doc).RepaintView();
    }
    return outcome;
}

} // namespace printdialog

TPrintOutcome PrintDocument(TDoc& Doc, TPrintDialogRunner& Runner, TPrintDialogHost& Host) {
    // The dialog counts the pages of the document with its fields up to date.
    if (Options.General.UpdFlds) printdialog::UpdateMainTextFields(Doc);
    printdialog::TPrintView view(Doc);
    TPrintDialogState state = view.State();
    TPrintDialogAnswer answer;
    if (!Runner.Execute(state, Host, answer)) return TPrintOutcome{prtCancelled, {}, 0};
    printdialog::LastChoices = state.Choices;
    return printdialog::RunJobAndOfferEnvelopes(Doc, view, state, answer, Host, true);
}

TPrintOutcome PrintDocumentTo(TDoc& Doc, const TPrintDialogAnswer& Answer, TPrintDialogHost& Host) {
    printdialog::TPrintView view(Doc);
    TPrintDialogState state = view.State();
    const TPrintDialogChoices& last = printdialog::LastChoices;
    state.Choices.PageFilter = last.PageFilter;
    state.Choices.ReverseOrder = last.ReverseOrder;
    state.Choices.PaperSizeChoice = last.PaperSizeChoice;
    state.Choices.TwoSided = false;
    state.Choices.Booklet = false;
    state.Choices.CopiesText = "1";
    state.Choices.RangeKind = prAllPages;
    state.SetPagesPerSheet(last.Booklet ? 0 : last.PagesPerSheetChoice);
    state.Ranges.clear(); // all pages but the envelope pages
    return printdialog::RunJobAndOfferEnvelopes(Doc, view, state, Answer, Host, false);
}

void PrintDocument(TDoc& Doc) {
    TPrintDialogHost host;
    if (HasCommandLineSwitch(swPrintTo)) {
        const std::vector<std::string>& params = CommandLineParams();
        TPrintDialogAnswer answer;
        if (params.size() > 2) answer.PrinterName = params[2];
        if (answer.PrinterName.empty()) {
            host.ShowError(CannotInitializePrinterMessage);
            return;
        }
        PrintDocumentTo(Doc, answer, host);
        return;
    }
    if (HasCommandLineSwitch(swPrint) && HasCommandLineSwitch(swNoPrintDialog)) {
        printdialog::TImmediatePrintDialog immediate;
        PrintDocument(Doc, immediate, host);
        return;
    }
    PrintDocument(Doc, SystemPrintDialog(), host);
}

} // namespace mv
