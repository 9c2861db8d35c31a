/*
 * Runs the wizard that asks how a printer handles two-sided printing, and the prompt that has the
 * user load or turn the paper for each pass. TTwoSidedWizardFlow holds the current page and the
 * answers apart from the form: a click on a choice edits Flow.Info, Next and Back move Flow.Page,
 * and UpdateControls then shows the result. The caller's TwoSidedPrinterInfo is assigned only when
 * the wizard ends with OK. The prompt reads the same PaperFlags to say and draw which way the
 * blank side must face. Both forms take their pictures from ComposeDuplexPicture, which paints
 * them from a set of part flags.
 */
#include "layout/ui/TwoSidedWizard.h"

#include <algorithm>
#include <vector>

#include "foundation/MsgBox.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

namespace mv {

using namespace mv::platform;

namespace twosidedwizard {

// "%d" and "%s" filled in turn.
std::string Fill(std::string Pattern, const std::vector<std::string>& Values) {
    // Each "%d" becomes "%s", so values go in purely by position and numbers must be passed as
    // strings. The replacement keeps the length, so the search can go on at p + 2. "%d page(s) ...
    // %s" with {"3", "UP"} gives "3 page(s) ... UP".
    for (size_t p = Pattern.find("%d"); p != std::string::npos; p = Pattern.find("%d", p + 2))
        Pattern[p + 1] = 's';
    return FillPattern(Pattern, Values);
}

} // namespace twosidedwizard

// ---- Flow ----------------------------------------------------------------------------------

bool TTwoSidedWizardFlow::Next() {
    // Returns true when the current page is the last of its branch and the wizard may close;
    // otherwise moves on and returns false. IsDuplex picks the branch on the main page: a duplex
    // printer has one more page, any other has two.
    switch (Page) {
    case wpMain:
        Page = Info.IsDuplex ? wpDuplex : wpNonDuplex1;
        return false;
    case wpNonDuplex1:
        Page = wpNonDuplex2;
        return false;
    case wpNonDuplex2:
    case wpDuplex:
        return true;
    }
    // Reached only if Page holds none of the four values; the wizard then stays open.
    return false;
}

// From the second non-duplex page this goes to the first, from anywhere else to the main page.
// Only Page changes, so the answers given so far are kept.
void TTwoSidedWizardFlow::Back() {
    Page = Page == wpNonDuplex2 ? wpNonDuplex1 : wpMain;
}

// Bit 1 of PaperFlags says that the printer prints on the upper face of the sheet in the input
// tray. The other bits are kept: flags of 2 become 3 with Top and go back to 2 without it.
void TTwoSidedWizardFlow::SetPrintsToTop(bool Top) {
    Info.PaperFlags = uint8_t(Top ? Info.PaperFlags | 1 : Info.PaperFlags & ~1);
}

// The bit of value 2 says that sheets come out with the printed side up. Flags of 1 become 3 with
// Up, and 3 becomes 1 without it.
void TTwoSidedWizardFlow::SetOutputPrintedUp(bool Up) {
    Info.PaperFlags = uint8_t(Up ? Info.PaperFlags | 2 : Info.PaperFlags & ~2);
}

// The three pages other than the duplex one share the same heading.
std::string TTwoSidedWizardFlow::MainText() const {
    return Page == wpDuplex ? "Duplex printers allow to print double-sided documents in two ways. "
                              "Please select the appropriate radio button below."
                            : "In order to print the document pages in the correct order, "
                              "Mervolin requires the following information about your printer "
                              "(please click on the appropriate radio button below).";
}

// "Next" stands on exactly the pages where Next() moves on, and "OK" where it returns true. A new
// page has to be added in both places.
std::string TTwoSidedWizardFlow::NextCaption() const {
    return Page == wpMain || Page == wpNonDuplex1 ? "&Next >" : "OK";
}

std::string TwoSidedWizardCaption(const std::string& PrinterName) {
    return FillPattern("Two-sided Printing Options for \"%s\"", {PrinterName});
}

// Shown by the Help button of the first non-duplex page. Outcome a) matches that page's first
// choice, which sets bit 1 of PaperFlags, and outcome b) its second, which clears it.
const char* const TwoSidedWizardTip =
    "To determine which way your printer works, you might want to conduct this little printing "
    "test:\r\r1) place a sheet of paper in the input tray of your printer. Pencil a cross or any "
    "mark on the upper surface of that sheet.\r2) create a new document in Mervolin, and type a "
    "few words.\r3) call the Mervolin Print dialog up (File | Print...)\r4) print the "
    "document.\r\rNow take a look at the resulting page.\r\ra) Did the document text get printed "
    "on the same side as the pencilled cross or mark? Then this printer prints on the front side "
    "of sheets from the input tray.\r\rb) Did the document text get printed on the blank side of "
    "the sheet (no pencilled cross or mark)? This printer prints on the reverse side of sheets "
    "from the input tray.";

// ---- Prompt texts --------------------------------------------------------------------------

std::string TurnPaperCaption(const std::string& PrinterName) {
    return FillPattern("Two-Sided Printing (%s)", {PrinterName});
}

// Step 0 asks for blank sheets; any other step asks for the printed stack back. A printer that
// prints on the upper face needs the blank side up, any other needs it down. So 3 sheets with bit
// 1 clear give "3 page(s)" and "DOWN". A single sheet has its own wording without a count.
std::string TurnPaperText(int32_t SheetCount, int32_t Step, const TwoSidedPrinterInfo& Info) {
    using twosidedwizard::Fill;
    if (Step == 0)
        return Fill("Please place %d blank paper sheet(s) in the input tray of your printer, then "
                    "click OK.",
                    {std::to_string(SheetCount)});
    const std::string side = (Info.PaperFlags & 1) ? "UP" : "DOWN";
    if (SheetCount == 1)
        return Fill("When printing of the first side is complete, please move the sheet of paper "
                    "back into the input tray with the blank side facing %s, then click OK.",
                    {side});
    return Fill("When printing of the %d page(s) is complete, please move the stack of printed "
                "pages back into the input tray with the blank side facing %s, then click OK.",
                {std::to_string(SheetCount), side});
}

// Tests the same step and the same bit as TurnPaperText, so that picture and text agree; change
// them together.
uint8_t TurnPaperPictureParts(int32_t Step, const TwoSidedPrinterInfo& Info) {
    if (Step == 0) return dpBlankSheets;
    return uint8_t(dpBlankSheets | ((Info.PaperFlags & 1) ? dpBackBlankUp : dpBackBlankDown));
}

// Offered only with the second pass, when a printed stack goes back into the tray.
const char* const TurnPaperTip =
    "Depending on your printer's make and model and on the current printing mode (portrait or "
    "landscape), you might also need to rotate the stack of pages through 180 degrees before "
    "reinserting it into the input tray. To find out about your printer's specific behavior, we "
    "suggest that you first print short test documents both in portrait and landscape mode.";

// ---- Pictures ------------------------------------------------------------------------------

namespace twosidedwizard {

// The forms give their images bounds of 96 by 72, the same size, so a change here has to be made
// there too.
constexpr int PicW = 96, PicH = 72;

// A small canvas that starts out white. Pixels are stored row by row, so the point (x, y) is at y
// * PicW + x.
struct TPicture {
    TBitmapPixels P;
    TPicture() {
        P.Width = PicW;
        P.Height = PicH;
        P.Pixels.assign(size_t(PicW * PicH), 0xFFFFFFFFu);
    }
    // Fills from L and T up to but not including R and B, clipped to the picture, so callers may
    // pass coordinates beyond its edges. Fill(-2, 0, 3, 1, C) sets the pixels 0 to 2 of the top
    // row. An empty or reversed rectangle draws nothing.
    void Fill(int L, int T, int R, int B, uint32_t C) {
        for (int y = std::max(0, T); y < std::min(PicH, B); ++y)
            for (int x = std::max(0, L); x < std::min(PicW, R); ++x)
                P.Pixels[size_t(y * PicW + x)] = C;
    }
    // One pixel wide and inside the rectangle: the right edge lies at R - 1 and the bottom one at
    // B - 1.
    void Frame(int L, int T, int R, int B, uint32_t C) {
        Fill(L, T, R, T + 1, C);
        Fill(L, B - 1, R, B, C);
        Fill(L, T, L + 1, B, C);
        Fill(R - 1, T, R, B, C);
    }
    // A sheet seen from the side: a thin bar, its printed face marked by a dark line.
    void Sheet(int L, int T, int W, bool PrintedTop, bool PrintedBottom) {
        // The bar is four rows high, with the frame in the first and last. A printed mark replaces
        // part of one of those rows, so it must be drawn after the frame. With L = 30 and W = 36
        // the bar covers columns 30 to 65 and the mark 32 to 63.
        Fill(L, T, L + W, T + 4, 0xFFFFFFFFu);
        Frame(L, T, L + W, T + 4, 0xFF606060u);
        if (PrintedTop) Fill(L + 2, T, L + W - 2, T + 1, 0xFF1040C0u);
        if (PrintedBottom) Fill(L + 2, T + 3, L + W - 2, T + 4, 0xFF1040C0u);
    }
    void Arrow(int X, int T, int B, uint32_t C) {
        Fill(X - 1, T, X + 1, B, C);
        for (int i = 0; i < 4; ++i)
            Fill(X - i - 1, B - 4 + i, X + i + 1, B - 3 + i, C);
    }
};

} // namespace twosidedwizard

// Parts is a set of dp flags, each adding its piece to the same drawing. Later pieces cover
// earlier ones, so the box and its tray come first and the sheets after them.
TBitmapPixels ComposeDuplexPicture(uint8_t Parts) {
    twosidedwizard::TPicture pic;
    const uint32_t body = 0xFFC8C8C8u, edge = 0xFF404040u, tray = 0xFFE8E0B0u;
    // Either output flag moves the tray from below the box to its top; a picture shows one tray,
    // not both.
    const bool outputSide = (Parts & (dpOutPrintedUp | dpOutputTray)) != 0;
    // The printer: a box with the input tray below (or the output tray on top).
    pic.Fill(16, 20, 80, 56, body);
    pic.Frame(16, 20, 80, 56, edge);
    if (!outputSide) {
        pic.Fill(22, 56, 74, 64, tray);
        pic.Frame(22, 56, 74, 64, edge);
    } else {
        pic.Fill(22, 12, 74, 20, tray);
        pic.Frame(22, 12, 74, 20, edge);
    }
    // With both flags set, two sheets appear in the box, one marked on top and one underneath,
    // which is how printing on both sides is shown.
    if (Parts & dpSheetTop) pic.Sheet(30, 34, 36, true, false);
    if (Parts & dpSheetBottom) pic.Sheet(30, 42, 36, false, true);
    if (Parts & dpBlankSheets) pic.Sheet(26, 58, 44, false, false);
    // The sheet stands to the right of the box. Blank side up means that the printed mark is on
    // the bottom face, hence the false and true; the next case is the reverse.
    if (Parts & dpBackBlankUp) {
        pic.Sheet(84, 30, 10, false, true);
        pic.Arrow(89, 36, 62, 0xFF20A020u);
    }
    if (Parts & dpBackBlankDown) {
        pic.Sheet(84, 30, 10, true, false);
        pic.Arrow(89, 36, 62, 0xFF20A020u);
    }
    // The tray flag draws a plain sheet in the tray and a marked one above it. That upper sheet is
    // printed side down unless dpOutPrintedUp is set too, so printed side down has no flag of its
    // own.
    if (Parts & dpOutputTray) pic.Sheet(28, 14, 40, false, false);
    if (Parts & dpOutPrintedUp)
        pic.Sheet(28, 8, 40, true, false);
    else if (Parts & dpOutputTray)
        pic.Sheet(28, 8, 40, false, true);
    return pic.P;
}

// ---- Wizard form ---------------------------------------------------------------------------

namespace twosidedwizard {

// The wizard's form. It decides nothing about the order of pages itself but asks Flow, and
// UpdateControls is the one place that turns Flow into what is seen.
class TTwoSidePrnOptFrm : public TForm {
public:
    TTwoSidePrnOptFrm(TComponent* AOwner, const TwoSidedPrinterInfo& Info,
                      const std::string& Printer)
        : TForm(AOwner), Flow(Info) {
        SetBorderStyle(bsDialog);
        SetPosition(poScreenCenter);
        SetClientSize(480, 360);
        SetCaption(TwoSidedWizardCaption(Printer));
        MainLbl = new TLabel(this);
        MainLbl->SetParent(this);
        MainLbl->SetWordWrap(true);
        MainLbl->SetBounds(12, 8, 456, 40);
        MainLbl->Font().SetStyle(TFontStyles{fsBold});
        PageCtrl = new TPageControl(this);
        PageCtrl->SetParent(this);
        PageCtrl->SetBounds(8, 52, 464, 260);
        // The pages in the order of TTwoSidedWizardPage; their tabs are hidden.
        for (TTabSheet** Sheet :
             {&MainTabSheet, &NonDuplexTabSheet1, &NonDuplexTabSheet2, &DuplexTabSheet}) {
            *Sheet = new TTabSheet(this);
            (*Sheet)->SetPageControl(PageCtrl);
            (*Sheet)->SetTabVisible(false);
        }
        // The sheets must exist by now, since AddChoice puts its controls on them. Row 0 is the
        // upper choice of a page and row 1 the lower.
        AddChoice(MainTabSheet, 0, dpSheetTop,
                  "This is not a duplex printer, ie it cannot print on both sides of a paper "
                  "sheet automatically.\rOr this is a duplex printer but you want to print in "
                  "single-sided mode.",
                  NonDuplexImg, NonDuplexRadBtn, &TTwoSidePrnOptFrm::NonDuplexRadBtnClick);
        AddChoice(MainTabSheet, 1, dpSheetTop | dpSheetBottom,
                  "This is a duplex printer, ie it has full support for automatic double-sided "
                  "printing (please check in your printer's manual).",
                  DuplexImg, DuplexRadBtn, &TTwoSidePrnOptFrm::DuplexRadBtnClick);
        AddChoice(NonDuplexTabSheet1, 0, dpSheetTop,
                  "This printer prints on the front side of sheets from the input tray",
                  PrintsToTopImg, PrintsToTopRadBtn, &TTwoSidePrnOptFrm::PrintsToTopRadBtnClick);
        AddChoice(NonDuplexTabSheet1, 1, dpSheetBottom,
                  "This printer prints on the reverse side of sheets from the input tray",
                  PrintsToBtmImg, PrintsToBtmRadBtn, &TTwoSidePrnOptFrm::PrintsToBtmRadBtnClick);
        auto* help = new TButton(this);
        help->SetParent(NonDuplexTabSheet1);
        help->SetCaption("&Help...");
        help->SetBounds(370, 224, 80, 25);
        // Needs nothing from the form, so the lambda captures nothing and the handler is static.
        help->OnClick = [](TObject*) { TipBtnClick(); };
        AddChoice(NonDuplexTabSheet2, 0, dpOutPrintedUp | dpOutputTray,
                  "This printer sends sheets to the output tray with the printed side facing UP",
                  OutputTopPrintedImg, OutputTopPrintedRadBtn,
                  &TTwoSidePrnOptFrm::OutputTopPrintedRadBtnClick);
        AddChoice(NonDuplexTabSheet2, 1, dpOutputTray,
                  "This printer sends sheets to the output tray with the printed side facing "
                  "DOWN",
                  OutputTopBlankImg, OutputTopBlankRadBtn,
                  &TTwoSidePrnOptFrm::OutputTopBlankRadBtnClick);
        // AddChoice hands the image back through a reference, but these two are not needed later,
        // so locals take them. Both are drawn from the same flags and look alike; only the text
        // tells the choices apart.
        TImage* BookImg = nullptr;
        TImage* TabletImg = nullptr;
        AddChoice(DuplexTabSheet, 0, dpSheetTop | dpSheetBottom,
                  "Binding or stapling can be done either along the short or long edge of pages. "
                  "With Mervolin, the choice of short or long-edge book binding is actually "
                  "determined by the page orientation.",
                  BookImg, BookRadBtn, &TTwoSidePrnOptFrm::BookRadBtnClick);
        AddChoice(DuplexTabSheet, 1, dpSheetTop | dpSheetBottom,
                  "You want to print tablets with the binding along the short edge of the pages. "
                  "This option reverses the back side of the page so that the pages can be read "
                  "calendar-style.",
                  TabletImg, TabletRadBtn, &TTwoSidePrnOptFrm::TabletRadBtnClick);
        BackBtn = new TButton(this);
        BackBtn->SetParent(this);
        BackBtn->SetBounds(224, 324, 80, 25);
        BackBtn->OnClick = [this](TObject*) { BackBtnClick(); };
        // Unlike Cancel, this button has no fixed modal result, because it closes the form only
        // from the last page of a branch.
        NextBtn = new TButton(this);
        NextBtn->SetParent(this);
        NextBtn->SetDefault(true);
        NextBtn->SetBounds(308, 324, 80, 25);
        NextBtn->OnClick = [this](TObject*) { NextBtnClick(); };
        auto* cancel = new TButton(this);
        cancel->SetParent(this);
        cancel->SetCaption("Cancel");
        cancel->SetCancel(true);
        cancel->SetModalResult(platform::mrCancel);
        cancel->SetBounds(392, 324, 80, 25);
        // Also gives Back and Next their first captions, which are not set above.
        UpdateControls();
    }

    // Checking a radio button can run its click handler, which would edit the answers and come
    // back here. FUpdating stops both: the handlers test it too.
    void UpdateControls() {
        if (FUpdating) return;
        FUpdating = true;
        MainLbl->SetCaption(Flow.MainText());
        TTabSheet* const Pages[] = {MainTabSheet, NonDuplexTabSheet1, NonDuplexTabSheet2,
                                    DuplexTabSheet};
        // Indexed by Flow.Page, so the array must follow the order of TTwoSidedWizardPage.
        PageCtrl->SetActivePage(Pages[Flow.Page]);
        // For each pair only the button that applies is checked, which relies on radio buttons
        // with a common parent clearing one another. Pages not in view are set as well, so they
        // are right when reached. Any Binding other than 0 shows as tablet.
        const TwoSidedPrinterInfo& i = Flow.Info;
        (i.IsDuplex ? DuplexRadBtn : NonDuplexRadBtn)->SetChecked(true);
        (Flow.PrintsToTop() ? PrintsToTopRadBtn : PrintsToBtmRadBtn)->SetChecked(true);
        (Flow.OutputPrintedUp() ? OutputTopPrintedRadBtn : OutputTopBlankRadBtn)->SetChecked(true);
        (i.Binding ? TabletRadBtn : BookRadBtn)->SetChecked(true);
        BackBtn->SetCaption("< &Back");
        BackBtn->SetEnabled(Flow.BackEnabled());
        NextBtn->SetCaption(Flow.NextCaption());
        FUpdating = false;
    }

    // Public so that ShowTwoSidedOptions can read the answers after the form has closed.
    TTwoSidedWizardFlow Flow;

private:
    using THandler = void (TTwoSidePrnOptFrm::*)();

    // The radio buttons' handlers: each edits the answers and shows them.
    void NonDuplexRadBtnClick() { Flow.SetDuplex(false); }
    void DuplexRadBtnClick() { Flow.SetDuplex(true); }
    void PrintsToTopRadBtnClick() { Flow.SetPrintsToTop(true); }
    void PrintsToBtmRadBtnClick() { Flow.SetPrintsToTop(false); }
    void OutputTopPrintedRadBtnClick() { Flow.SetOutputPrintedUp(true); }
    void OutputTopBlankRadBtnClick() { Flow.SetOutputPrintedUp(false); }
    // Binding 0 is the book layout and 1 the tablet layout, as UpdateControls reads them.
    void BookRadBtnClick() { Flow.SetBinding(0); }
    void TabletRadBtnClick() { Flow.SetBinding(1); }
    // On the last page the form closes with mrOk; otherwise Next() has already changed the page
    // and it only needs showing.
    void NextBtnClick() {
        if (Flow.Next())
            SetModalResult(platform::mrOk);
        else
            UpdateControls();
    }
    void BackBtnClick() {
        Flow.Back();
        UpdateControls();
    }
    static void TipBtnClick() { ShowInfoMsg(TwoSidedWizardTip); }

    // A choice of one page: its picture and its radio button, both of which run Handler.
    void AddChoice(TTabSheet* Sheet, int Row, uint8_t Parts, const char* Text, TImage*& Img,
                   TRadioButton*& Btn, THandler Handler) {
        // Img and Btn are references to the caller's pointers and are filled in here. Rows are 108
        // pixels apart, so row 0 starts at 8 and row 1 at 116.
        Img = new TImage(this);
        Img->SetParent(Sheet);
        Img->SetBounds(8, 8 + Row * 108, 96, 72);
        Img->SetPicture(ComposeDuplexPicture(Parts));
        Btn = new TRadioButton(this);
        Btn->SetParent(Sheet);
        Btn->SetBounds(112, 8 + Row * 108, 336, 96);
        Btn->SetCaption(Text);
        // Shared by the picture and the button. The refresh after the handler is what checks the
        // radio button when the picture was clicked. Handler is captured by value, so the lambda
        // outlives this call.
        auto click = [this, Handler](TObject*) {
            if (FUpdating) return;
            (this->*Handler)();
            UpdateControls();
        };
        Btn->OnClick = click;
        Img->OnClick = click;
    }

    TLabel* MainLbl;
    TPageControl* PageCtrl;
    TTabSheet *MainTabSheet, *NonDuplexTabSheet1, *NonDuplexTabSheet2, *DuplexTabSheet;
    TImage *NonDuplexImg, *DuplexImg, *PrintsToTopImg, *PrintsToBtmImg, *OutputTopPrintedImg,
        *OutputTopBlankImg;
    TRadioButton *NonDuplexRadBtn, *DuplexRadBtn, *PrintsToTopRadBtn, *PrintsToBtmRadBtn,
        *OutputTopPrintedRadBtn, *OutputTopBlankRadBtn, *BookRadBtn, *TabletRadBtn;
    TButton* BackBtn;
    TButton* NextBtn;
    // True while UpdateControls writes to the controls; clicks arriving then are ignored.
    bool FUpdating = false;
};

// The turn-the-paper prompt: the page of the pass about to start (the first asks for blank
// sheets, the second for the printed stack back in the tray).
class TTwoSidePrintFrm : public TForm {
public:
    TTwoSidePrintFrm(TComponent* AOwner, const std::string& Printer, int32_t SheetCount,
                     int32_t Step, const TwoSidedPrinterInfo& Info)
        : TForm(AOwner) {
        SetBorderStyle(bsDialog);
        SetPosition(poScreenCenter);
        SetClientSize(420, 200);
        SetCaption(TurnPaperCaption(Printer));
        TImage* Img = new TImage(this);
        Img->SetParent(this);
        Img->SetBounds(8, 8, 96, 72);
        // Picture and text are made from the same Step and Info, so they describe the same pass.
        Img->SetPicture(ComposeDuplexPicture(TurnPaperPictureParts(Step, Info)));
        TLabel* Lbl = new TLabel(this);
        Lbl->SetParent(this);
        Lbl->SetWordWrap(true);
        Lbl->Font().SetStyle(TFontStyles{fsBold});
        Lbl->SetBounds(112, 8, 300, 120);
        Lbl->SetCaption(TurnPaperText(SheetCount, Step, Info));
        (Step == 0 ? Step1Img : Step2Img) = Img;
        (Step == 0 ? Step1Lbl : Step2Lbl) = Lbl;
        // The tip concerns putting the printed stack back, so the first pass, with blank sheets,
        // does without the button.
        if (Step != 0) {
            auto* tip = new TButton(this);
            tip->SetParent(this);
            tip->SetCaption("Important &Tip...");
            tip->SetBounds(8, 164, 120, 25);
            tip->OnClick = [](TObject*) { TipBtnClick(); };
        }
        auto* ok = new TButton(this);
        ok->SetParent(this);
        ok->SetCaption("OK");
        ok->SetDefault(true);
        // OK and Cancel close the form through their modal results alone, with no click handlers.
        ok->SetModalResult(platform::mrOk);
        ok->SetBounds(248, 164, 80, 25);
        auto* cancel = new TButton(this);
        cancel->SetParent(this);
        cancel->SetCaption("Cancel");
        cancel->SetCancel(true);
        cancel->SetModalResult(platform::mrCancel);
        cancel->SetBounds(332, 164, 80, 25);
    }

private:
    static void TipBtnClick() { ShowInfoMsg(TurnPaperTip); }

    // Only the page of the pass shown is made.
    TImage *Step1Img = nullptr, *Step2Img = nullptr;
    TLabel *Step1Lbl = nullptr, *Step2Lbl = nullptr;
};

} // namespace twosidedwizard

// Returns true with Info updated after OK. On any other result Info is left untouched, so the
// caller can use the return value to decide whether to store it.
bool ShowTwoSidedOptions(TwoSidedPrinterInfo& Info, const std::string& PrinterName) {
    std::unique_ptr<twosidedwizard::TTwoSidePrnOptFrm> form(
        TForm::Create<twosidedwizard::TTwoSidePrnOptFrm>(nullptr, Info, PrinterName));
    if (form->ShowModal() != platform::mrOk) return false;
    Info = form->Flow.Info;
    return true;
}

bool AskTurnPaper(const std::string& PrinterName, int32_t SheetCount, int32_t Step,
                  const TwoSidedPrinterInfo& Info) {
    // Created with a null owner, so the unique_ptr is what destroys the form when the function
    // returns.
    std::unique_ptr<twosidedwizard::TTwoSidePrintFrm> form(
        TForm::Create<twosidedwizard::TTwoSidePrintFrm>(nullptr, PrinterName, SheetCount, Step,
                                                        Info));
    // Anything but OK counts as a refusal to go on with the pass.
    return form->ShowModal() == platform::mrOk;
}

} // namespace mv
