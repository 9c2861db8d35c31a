/*
 * Builds the page of options shown inside the system's print dialog and runs that dialog. The
 * controls' handlers write each edit straight into the TPrintDialogState, and UpdateControls
 * copies the state back into the controls, with FUpdating set so that its own writes are not taken
 * for edits. On OK the runner has the state confirm the chosen printer, refreshes the page and,
 * after a refusal, moves the focus to the field concerned. The panel holds references to the state
 * and the host, so both must outlive it.
 */
#include "layout/ui/PrintDialogForm.h"

#include "foundation/Units.h"
#include "layout/SheetLayout.h"
#include "platform/ui/PrintDialog.h"
#include "platform/ui/Printers.h"
#include "platform/ui/StdCtrls.h"

namespace mv {

using namespace mv::platform;

namespace printdialogform {

// Parent serves as owner and as visual parent. Caption must not be null, because its first
// character decides whether SetCaption is called; the empty default suits controls that get their
// text later, in UpdateControls.
template <class T> T* Make(TPanel* Parent, int L, int T_, int W, int H, const char* Caption = "") {
    auto* c = new T(Parent);
    c->SetParent(Parent);
    c->SetBounds(L, T_, W, H);
    if (*Caption) c->SetCaption(Caption);
    return c;
}

TLabel* Label(TPanel* Parent, int L, int T, int W, const char* Caption) {
    return Make<TLabel>(Parent, L, T, W, 18, Caption);
}

} // namespace printdialogform

TPrintOptionsPanel::TPrintOptionsPanel(TComponent* AOwner, TPrintDialogState& State,
                                       TPrintDialogHost& Host)
    : TPanel(AOwner), FState(State), FHost(Host) {
    using printdialogform::Label;
    using printdialogform::Make;
    SetBevelOuter(bvNone);
    SetBounds(0, 0, 560, 420);

    // Print range.
    AllPagesRad = Make<TRadioButton>(this, 8, 8, 260, 22);
    CurrentPageRad = Make<TRadioButton>(this, 8, 32, 180, 22);
    SelectionRad = Make<TRadioButton>(this, 190, 32, 100, 22, "&Selection");
    PagesRad = Make<TRadioButton>(this, 8, 56, 80, 22, "Pa&ges:");
    PagesEdt = Make<TEdit>(this, 90, 56, 180, 22);
    auto* hint = Label(this, 8, 82, 280,
                       "Enter page numbers and/or page ranges separated by commas. For example, "
                       "1,3,7-14");
    hint->SetWordWrap(true);
    // Room for two lines, twice the 18 pixels Label gives.
    hint->SetHeight(36);
    ReverseChk = Make<TCheckBox>(this, 8, 122, 280, 22, "Re&verse page order (... 3, 2, 1)");
    Label(this, 8, 150, 60, "Pr&int:");
    FilterCmb = Make<TComboBox>(this, 70, 148, 200, 24);
    FilterCmb->SetStyle(csDropDownList);
    // The OnChange handler casts the item index to TPageFilter, so these must stand in the order
    // of that enum.
    for (const char* s : {"All pages in range", "Odd pages only", "Even pages only"})
        FilterCmb->Items().Add(s);

    // Two-sided printing and booklets.
    TwoSidedChk = Make<TCheckBox>(this, 8, 188, 180, 22, "T&wo-sided printing");
    TwoSidedOptionsBtn = Make<TButton>(this, 190, 186, 90, 26, "Op&tions...");
    BookletChk = Make<TCheckBox>(this, 8, 218, 130, 22, "Print &booklets:");
    BookletSizeCmb = Make<TComboBox>(this, 140, 216, 60, 24);
    BookletSizeCmb->SetStyle(csDropDownList);
    // Item i stands for 4 * (i + 1) pages: item 0 is 4, item 3 is 16, item 15 is 64, and "Max"
    // follows as item 16. BookletIndex holds the item index, not the page count.
    for (int32_t i = 0; i < 16; ++i)
        BookletSizeCmb->Items().Add(std::to_string(4 * (i + 1)));
    BookletSizeCmb->Items().Add("Max");
    Label(this, 206, 220, 120, "pages per boo&klet");
    CutGridChk = Make<TCheckBox>(this, 28, 244, 180, 22, "Print c&ut lines");

    // Copies.
    Label(this, 300, 8, 140, "Number of &copies:");
    CopiesEdt = Make<TEdit>(this, 450, 6, 60, 22);
    CollateChk = Make<TCheckBox>(this, 450, 34, 100, 22, "C&ollate");

    // Zoom.
    PagesPerSheetLbl = Label(this, 300, 74, 150, "");
    PagesPerSheetCmb = Make<TComboBox>(this, 450, 72, 100, 24);
    PagesPerSheetCmb->SetStyle(csDropDownList);
    Label(this, 300, 104, 200, "Actual paper si&ze:");
    PaperCmb = Make<TComboBox>(this, 300, 126, 250, 24);
    PaperCmb->SetStyle(csDropDownList);
    // This entry takes index 0, so the paper of row r is item r + 1, and a PaperSizeChoice of 0
    // means the document's own page size.
    PaperCmb->Items().Add("Same as document page size");
    for (int row = 0; row <= LastEnvelopeSize; ++row)
        PaperCmb->Items().Add(GetPaperSizeName(row, false));

    // c names the Choices inside FState, not a copy, so the handlers that capture it by reference
    // stay valid after the constructor returns, for as long as the state lives.
    TPrintDialogChoices& c = FState.Choices;
    // Makes the click handler for one range button. Kind is captured by value, so each button
    // keeps its own.
    auto range = [this](TPrintRangeKind Kind) {
        return [this, Kind](TObject*) {
            if (FUpdating) return;
            FState.Choices.RangeKind = Kind;
            if (Kind == prPages) PagesEdt->SetFocus();
        };
    };
    AllPagesRad->OnClick = range(prAllPages);
    CurrentPageRad->OnClick = range(prCurrentPage);
    SelectionRad->OnClick = range(prSelection);
    PagesRad->OnClick = range(prPages);
    PagesEdt->OnChange = [this, &c](TObject*) {
        if (FUpdating) return;
        c.PagesText = PagesEdt->Text();
    };
    // Entering the page field is enough to choose the Pages range, even before anything is typed.
    PagesEdt->OnEnter = [this, &c](TObject*) {
        if (FUpdating) return;
        c.RangeKind = prPages;
        PagesRad->SetChecked(true);
    };
    ReverseChk->OnClick = [this, &c](TObject*) {
        if (!FUpdating) c.ReverseOrder = ReverseChk->Checked();
    };
    // A negative index, meaning no item is selected, is stored as 0, the first entry. The booklet
    // size and paper boxes do the same.
    FilterCmb->OnChange = [this, &c](TObject*) {
        if (!FUpdating) c.PageFilter = TPageFilter(std::max(0, FilterCmb->ItemIndex()));
    };
    TwoSidedChk->OnClick = [this, &c](TObject*) {
        if (FUpdating) return;
        c.TwoSided = TwoSidedChk->Checked();
        UpdateControls();
    };
    // The printer's name is read once, so the settings are looked up and stored under the same
    // name. They are stored only if the host's editor reports acceptance.
    TwoSidedOptionsBtn->OnClick = [this](TObject*) {
        const std::string printer = TwoSidedPrinter();
        TwoSidedPrinterInfo info;
        FState.TwoSidedList.Find(printer, info);
        if (FHost.EditTwoSided(info, printer)) FState.TwoSidedList.Put(printer, info);
    };
    // UpdateControls has to run before the Enabled test, since it is what enables or disables the
    // size box for the new booklet setting.
    BookletChk->OnClick = [this](TObject*) {
        if (FUpdating) return;
        FState.SetBooklet(BookletChk->Checked());
        UpdateControls();
        if (BookletSizeCmb->Enabled()) BookletSizeCmb->SetFocus();
    };
    BookletSizeCmb->OnChange = [this, &c](TObject*) {
        if (!FUpdating) c.BookletIndex = std::max(0, BookletSizeCmb->ItemIndex());
    };
    CutGridChk->OnClick = [this, &c](TObject*) {
        if (!FUpdating) c.CutGrid = CutGridChk->Checked();
    };
    CopiesEdt->OnChange = [this, &c](TObject*) {
        if (!FUpdating) c.CopiesText = CopiesEdt->Text();
    };
    CollateChk->OnClick = [this, &c](TObject*) {
        if (!FUpdating) c.Collate = CollateChk->Checked();
    };
    // The box's index means nothing without the state's current item list, so the list is fetched
    // again and the item's value is passed on, not its position. An index outside the list changes
    // nothing, and the refresh then shows the state's choice again.
    PagesPerSheetCmb->OnChange = [this](TObject*) {
        if (FUpdating) return;
        const std::vector<int32_t> items = FState.PagesPerSheetItems();
        const int i = PagesPerSheetCmb->ItemIndex();
        if (i >= 0 && i < int(items.size())) FState.SetPagesPerSheet(items[size_t(i)]);
        UpdateControls();
    };
    PaperCmb->OnChange = [this, &c](TObject*) {
        if (!FUpdating) c.PaperSizeChoice = std::max(0, PaperCmb->ItemIndex());
    };
    // The handlers are already attached, so this first fill relies on FUpdating to keep them from
    // writing back.
    UpdateControls();
}

// Asked at the moment of use, so it follows a change of printer while the dialog is open.
// PrinterName serves when there is no callback or it gives an empty name.
std::string TPrintOptionsPanel::TwoSidedPrinter() const {
    std::string chosen = ChosenPrinter ? ChosenPrinter() : std::string();
    return chosen.empty() ? PrinterName : chosen;
}

// Call this after any change to the state made outside a handler. Enabled flags and captions come
// from the state's own queries, so the rules about which options go together are not repeated
// here.
void TPrintOptionsPanel::UpdateControls() {
    FUpdating = true;
    const TPrintDialogChoices& c = FState.Choices;
    AllPagesRad->SetCaption(FState.AllPagesCaption());
    CurrentPageRad->SetCaption(FState.CurrentPageCaption());
    CurrentPageRad->SetEnabled(FState.CurrentPageEnabled());
    SelectionRad->SetEnabled(FState.HasSelection);
    // Indexed by RangeKind, so the buttons must stand in the order of TPrintRangeKind.
    TRadioButton* range[] = {AllPagesRad, CurrentPageRad, SelectionRad, PagesRad};
    range[c.RangeKind]->SetChecked(true);
    // Written only when different, so that a refresh does not disturb the caret in a field the
    // user is typing in. CopiesEdt is treated alike.
    if (PagesEdt->Text() != c.PagesText) PagesEdt->SetText(c.PagesText);
    ReverseChk->SetChecked(c.ReverseOrder);
    FilterCmb->SetItemIndex(c.PageFilter);
    TwoSidedChk->SetChecked(c.TwoSided);
    TwoSidedChk->SetEnabled(FState.TwoSidedEnabled());
    BookletChk->SetChecked(c.Booklet);
    BookletSizeCmb->SetItemIndex(c.BookletIndex);
    BookletSizeCmb->SetEnabled(FState.BookletSizeEnabled());
    CutGridChk->SetChecked(c.CutGrid);
    CutGridChk->SetEnabled(FState.CutGridEnabled());
    if (CopiesEdt->Text() != c.CopiesText) CopiesEdt->SetText(c.CopiesText);
    CollateChk->SetChecked(c.Collate);
    CollateChk->SetEnabled(FState.CollateEnabled);
    PagesPerSheetLbl->SetCaption(FState.PagesPerSheetLabel());
    PagesPerSheetCmb->Items().Clear();
    const std::vector<int32_t> items = FState.PagesPerSheetItems();
    // If the state's choice is not among the items, the first one is shown selected.
    int selected = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        const int32_t pages = PagesPerSheetChoice(items[i]).Pages;
        PagesPerSheetCmb->Items().Add(std::to_string(pages) + (pages == 1 ? " page" : " pages"));
        if (items[i] == c.PagesPerSheetChoice) selected = int(i);
    }
    PagesPerSheetCmb->SetItemIndex(selected);
    PaperCmb->SetItemIndex(c.PaperSizeChoice);
    FUpdating = false;
}

// Reads the Refusal left by the state's last Confirm. Any other reason leaves the focus where it
// is.
void TPrintOptionsPanel::FocusRefusal() {
    // The user is taken to what OK refused: the page ranges, or the paper actually loaded
    // (dropped down to be chosen).
    if (!Showing()) return;
    if (FState.Refusal == TPrintDialogState::rfPageRange) {
        PagesEdt->SetFocus();
    } else if (FState.Refusal == TPrintDialogState::rfPaperSize) {
        PaperCmb->SetFocus();
        PaperCmb->SetDroppedDown(true);
    }
}

// ---- The system's dialog with our page -----------------------------------------------------

namespace printdialogform {

// Remembers the last printer used from one call to the next; everything else lives only for the
// length of Execute.
class TSystemPrintDialogRunner : public TPrintDialogRunner {
public:
    bool Execute(TPrintDialogState& State, TPrintDialogHost& Host,
                 TPrintDialogAnswer& Answer) override {
        TPrintDialog dialog(nullptr);
        std::unique_ptr<TPrintOptionsPanel> panel(new TPrintOptionsPanel(nullptr, State, Host));
        dialog.PrinterName = FLastPrinter;
        // Before any printer has been remembered, the dialog gets an empty name while the page
        // falls back to the system's default printer.
        panel->PrinterName = FLastPrinter.empty() ? platform::DefaultPrinterName() : FLastPrinter;
        panel->ChosenPrinter = [&dialog] { return dialog.CurrentPrinterName(); };
        dialog.OptionsPage = panel.get();
        dialog.OptionsCaption = "Mervolin";
        // Captures locals by reference, which holds because the dialog runs within this function.
        // The refresh comes before FocusRefusal, so the focus moves among controls that already
        // match the state.
        dialog.OnConfirm = [&](const std::string& Printer) {
            const bool ok = State.Confirm(Printer, Host);
            panel->UpdateControls();
            if (!ok) panel->FocusRefusal();
            return ok;
        };
        // Without OK, Answer and the remembered printer stay as they were, but edits already made
        // on the page remain in State.
        if (!dialog.Execute()) return false;
        Answer.PrinterName = dialog.PrinterName;
        Answer.OutputFile = dialog.OutputFile;
        // Printing to a file does not change which printer is offered next time.
        if (dialog.OutputFile.empty()) FLastPrinter = dialog.PrinterName;
        return true;
    }

private:
    std::string FLastPrinter;
};

} // namespace printdialogform

// The single runner is made on the first call and lives until the program ends, which is what
// carries FLastPrinter across dialogs.
TPrintDialogRunner& SystemPrintDialog() {
    static printdialogform::TSystemPrintDialogRunner runner;
    return runner;
}

} // namespace mv
