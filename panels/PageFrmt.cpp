/*
 * Runs the modal Page Settings dialog and applies its result to the document's sections. The form
 * edits its own copy of the page setup, Work: user changes pass through the form manager into
 * Work, and a single refresh method writes Work back to the controls and repaints the preview. A
 * flag set during that refresh keeps the written values from being read back as user input. OK
 * validates the edits, then checks the margins against the default printer and the extent of
 * continuous sections, and either check can keep the dialog open. The caller's variables change
 * only after OK, and the command then passes them to ApplySectionSettings.
 */
#include "panels/PageFrmt.h"
#include "panels/UiNames.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "document/Doc.h"
#include "document/PagePreview.h"
#include "document/SectionCommands.h"
#include "foundation/CommandIds.h"
#include "foundation/MsgBox.h"
#include "foundation/Units.h"
#include "foundation/ui/DlgButtons.h"
#include "layout/Printing.h"
#include "panels/DialogBuilders.h"
#include "panels/PageFrmtRules.h"
#include "panels/PanelCommands.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Printers.h"
#include "shell/DocDispatcher.h"
#include "shell/commands/CommandManager.h"

namespace mv {

using namespace mv::dlgparts;

// Outlives the dialog, so settings copied in one opening can be pasted in a later one, even for
// another document. Filled says whether Page holds anything to paste.
TPageSettingsClipboard PageSettingsClipboard;

namespace {

constexpr int32_t PageSettingsHelpTopic = 4000;
// In twips, 1440 to the inch: a page side may measure from 1 to 22 inches.
constexpr int32_t MinPageSide = 1440, MaxPageSide = 31680;
constexpr uint8_t omMarginsOutsidePrintable = 23, omContinuousSections = 7;

// The three answers described here are carried out by the switch in CheckPrintableArea, so text
// and switch must change together.
const char* const MarginsOutsidePrintableQuestion =
    "One or more margins are set outside the printable area of the default printer.\r\r"
    "If you click \"Yes\", Mervolin will set minimal values for these margins, and return you "
    "to the \"Page Settings\" dialog.\r\r"
    "If you click \"No\", the current margin values will be kept, and the \"Page Settings\" "
    "dialog will be closed.\r\r"
    "If you click \"Cancel\", no change will be made to the current margin values and you will "
    "be returned to the \"Page Settings\" dialog.";

// CheckContinuousRun puts the section count in place of "%d" by searching for it. The marker must
// stay in the text, since std::string::replace throws when given the position of a failed search.
const char* const ContinuousSectionsQuestion =
    "You are about to apply new page settings to one or several sections ending with "
    "\"continuous\" section breaks. Such continuous sequences are always displayed using the "
    "same page settings. A change in the page settings of any such section will affect the "
    "whole sequence.\r\r"
    "Press \"Yes\" to apply the new page settings to the current continuous sequence of "
    "sections (%d sections will be affected).\r\r"
    "Press \"No\" to separate the selected section(s) with \"next page\" section breaks (other "
    "sections will not be affected by the new page settings).\r\r"
    "Press \"Cancel\" to return to the \"Page Settings\" dialog.";

const char* const DefaultPageSettingsQuestion =
    "Do you want the current page settings to become the default page settings?";

// The tab page shown when the dialog opens next.
int LastPageIndex = 0;

// Gives the smallest margins the default printer allows for this page size and orientation, or an
// empty rectangle when there is no default printer. The lookup goes through a cache, which is
// handed the function that asks the printer itself.
TRect GetPrinterMinMargins(const TPageSetup& Page) {
    const std::string Printer = platform::DefaultPrinterName();
    if (Printer.empty()) return {};
    return MinMarginsCache().Get(
        Printer, Page.PageWidth, Page.PageHeight, Page.Landscape(),
        [](const std::string& P, int32_t W, int32_t H, bool L, TRect& M) {
            return platform::PrinterMinMargins(P, W, H, L, M);
        },
        std::chrono::milliseconds(2000));
}

// Some section has a header or footer of its own.
bool DocHasHeaderOrFooter(TDoc& Doc) {
    // A null entry stands for an area the section does not have, so the first pointer that is set
    // settles the answer.
    for (const auto& S : Doc.Sections)
        for (const TField* Area : S->HeaderFooterAreas)
            if (Area) return true;
    return false;
}

// Counts the sections a range touches, both ends included: from section 3 to section 5 gives 3.
// The result is 0 when either end lies in no section.
int32_t SectionSpan(TDoc& Doc, const TDocRange& R) {
    const TSection* First = Doc.SectionOfPar(R.From.Par);
    const TSection* Last = Doc.SectionOfPar(R.To.Par);
    return First && Last ? Last->Number - First->Number + 1 : 0;
}

// A sheet of paper with a folded top-right corner and lines of text, on a transparent
// background: the orientation pictures beside the radio buttons.
platform::TBitmapPixels OrientationPicture(bool Landscape) {
    // The top byte is the opacity: Clear is fully transparent, the other three are opaque.
    constexpr uint32_t Clear = 0x00000000, Edge = 0xFF000000, Paper = 0xFFFFFFFF, Text = 0xFF808080;
    constexpr int Long = 32, Short = 24, Fold = 7;
    platform::TBitmapPixels P;
    P.Width = Landscape ? Long : Short;
    P.Height = Landscape ? Short : Long;
    // Starts fully transparent, so the pixels the loop skips at the folded corner let the dialog's
    // background through.
    P.Pixels.assign(size_t(P.Width) * P.Height, Clear);
    auto At = [&](int X, int Y) -> uint32_t& { return P.Pixels[size_t(Y) * P.Width + X]; };
    const int Right = P.Width - 1, Bottom = P.Height - 1;
    for (int Y = 0; Y <= Bottom; ++Y)
        for (int X = 0; X <= Right; ++X) {
            // Steps along X plus steps along Y from the corner, which makes lines of equal value
            // diagonal. In the portrait picture Right is 23: pixel (20, 2) gives 3 + 2 = 5 and is
            // cut off, while (16, 0) gives 7 and lies on the fold.
            const int FromCorner = (Right - X) + Y; // 0 at the top-right corner
            if (FromCorner < Fold) continue;        // cut off by the fold
            // Besides the four sides, the edge colour draws the folded flap as a triangle: the
            // diagonal where FromCorner equals Fold, and two legs that meet at (Right - Fold,
            // Fold), which is (16, 7) in portrait.
            const bool Border = X == 0 || Y == 0 || X == Right || Y == Bottom ||
                                FromCorner == Fold || (X == Right - Fold && Y <= Fold) ||
                                (Y == Fold && X >= Right - Fold);
            At(X, Y) = Border ? Edge : Paper;
        }
    // Text lines fall on every third row, 4 to 28 in portrait. Near the fold they stop short of
    // the diagonal: on row 4 the last text pixel is at X 17, while the diagonal is at X 20.
    for (int Y = 4; Y < Bottom - 2; Y += 3)
        for (int X = 4; X < Right - 3; ++X)
            if (Right - X + Y > Fold + 2) At(X, Y) = Text;
    return P;
}

} // namespace

// Returns a reference to the stored query, so a caller can replace how minimum margins are found.
// CheckPrintableArea uses whatever is stored at that moment and takes an empty query to mean no
// minimums.
TMinMarginsQuery& PageSettingsMinMargins() {
    static TMinMarginsQuery Query = &GetPrinterMinMargins;
    return Query;
}

// Work starts as a copy of Page, so cancelling leaves the caller's settings alone. The manager is
// created before the controls because the Edit helper registers each number edit with it.
TPageFormatForm::TPageFormatForm(TComponent* AOwner, TDoc& Doc, const TPageSetup& Page,
                                 bool OneSection)
    : TStdDlgForm(AOwner), Work(Page), FDoc(Doc), FOneSection(OneSection) {
    SetCaption("Page Settings");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientSize(470, 330);
    SetHelpTopic(PageSettingsHelpTopic);
    // NotSet marks that there is no run of continuous sections to apply to. Only a Yes in
    // CheckContinuousRun stores a real range.
    RunRange.From.Par = NotSet;
    Manager = new TDlgFormManager(this);
    Manager->OnGetDataFromControls = [this](TObject* S) { DlgFormManagerGetDataFromControls(S); };
    Manager->OnSetDataToControls = [this](TObject*) { DlgFormManagerSetDataToControls(); };

    const std::string Unit = GetUnitSuffix();
    Pages = Make<TPageControl>(this, this, 8, 8, 290, 245);
    MarginsPage = Make<TTabSheet>(this, Pages, 0, 0, 282, 217, "Margins");
    MarginsPage->SetPageControl(Pages);
    auto* PaperPage = Make<TTabSheet>(this, Pages, 0, 0, 282, 217, "Paper");
    PaperPage->SetPageControl(Pages);
    auto* LayoutPage = Make<TTabSheet>(this, Pages, 0, 0, 282, 217, "Layout");
    LayoutPage->SetPageControl(Pages);

    // Builds a number edit with its label to the left and connects it to Changed and to the
    // manager's validation. The upper limit given here is provisional: the refresh sets the real
    // one for margins and distances, and the page sides get theirs below. The label is returned
    // too, because the left and right captions change with mirror margins.
    auto Edit = [&](TWinControl* Parent, int L, int T, const std::string& Caption) {
        TUpDownEdit* E = NumEdit(this, Parent, L + 80, T, 80, 0, 100000, 2, Unit);
        TLabel* Lbl = Label(this, Parent, L, T + 3, Caption, E);
        Lbl->SetWidth(78);
        E->NotifyChanges = true;
        E->OnValueChanged = [this](TObject* S) { Changed(S); };
        Manager->AddValidationEdit(E);
        return std::make_pair(E, Lbl);
    };
    TopMarginUpDnEdt = Edit(MarginsPage, 10, 12, "&Top:").first;
    BottomMarginUpDnEdt = Edit(MarginsPage, 10, 40, "&Bottom:").first;
    auto [LeftE, LeftL] = Edit(MarginsPage, 10, 68, "&Left:");
    LeftMarginUpDnEdt = LeftE;
    FLeftLbl = LeftL;
    auto [RightE, RightL] = Edit(MarginsPage, 10, 96, "&Right:");
    RightMarginUpDnEdt = RightE;
    FRightLbl = RightL;
    Label(this, MarginsPage, 10, 128, "From edge");
    HeadMargUpDnEdt = Edit(MarginsPage, 10, 146, "&Header:").first;
    FootMargUpDnEdt = Edit(MarginsPage, 10, 174, "&Footer:").first;
    // Below the edits: beside them the page has no room for its caption.
    MirrorMarginChkBx = Make<TCheckBox>(this, MarginsPage, 10, 200, 150, 17, "&Mirror margins");

    PredefPageInfoCmbBx = List(this, PaperPage, 10, 30, 262);
    Label(this, PaperPage, 10, 12, "Paper &format:", PredefPageInfoCmbBx);
    PredefPageInfoCmbBx->SetDropDownCount(11);
    // Rows are added in paper number order, so a row index is also the paper number. The row at
    // CustomPaperSize is left out here; the refresh adds and removes it as needed.
    for (int Row = 0; Row < CustomPaperSize; ++Row)
        PredefPageInfoCmbBx->Items().Add(GetPaperSizeName(Row, false));
    PredefPageInfoCmbBx->OnChange = [this](TObject* S) { Changed(S); };
    PageWidthUpDnEdt = Edit(PaperPage, 10, 64, "&Width:").first;
    PageHeightUpDnEdt = Edit(PaperPage, 10, 92, "&Height:").first;
    // The edits work in the user's unit, so the twip limits are converted. These limits stay
    // fixed, unlike the margin maxima, which are worked out again from Work on each refresh.
    PageWidthUpDnEdt->SetMin(TwipsToUnits(MinPageSide));
    PageWidthUpDnEdt->SetMax(TwipsToUnits(MaxPageSide));
    PageHeightUpDnEdt->SetMin(TwipsToUnits(MinPageSide));
    PageHeightUpDnEdt->SetMax(TwipsToUnits(MaxPageSide));
    PortraitRadBtn = Make<TRadioButton>(this, PaperPage, 10, 128, 110, 17, "&Portrait");
    LandscapeRadBtn = Make<TRadioButton>(this, PaperPage, 10, 152, 110, 17, "&Landscape");
    // Both pictures share one place: the one of the chosen orientation shows.
    for (auto [Img, Landscape] : {std::pair{&PortraitImg, false}, std::pair{&LandscapeImg, true}}) {
        *Img = Make<platform::TImage>(this, PaperPage, 130, 130, 36, 36);
        (*Img)->SetCenter(true);
        (*Img)->SetTransparent(true);
        (*Img)->SetPicture(OrientationPicture(Landscape));
    }
    // The radio buttons bypass Changed, since a new orientation changes the page setup as a whole
    // and not one field.
    PortraitRadBtn->OnClick = [this](TObject*) { OrientationClicked(false); };
    LandscapeRadBtn->OnClick = [this](TObject*) { OrientationClicked(true); };

    DifferHeadFootChkBx =
        Make<TCheckBox>(this, LayoutPage, 10, 12, 260, 17, "Different &odd and even");
    DifferFirstPageChkBx =
        Make<TCheckBox>(this, LayoutPage, 10, 36, 260, 17, "Different &first page");
    SuppressEndnotesChkBx =
        Make<TCheckBox>(this, LayoutPage, 10, 60, 260, 17, "&Suppress endnotes");
    for (TCheckBox* C :
         {MirrorMarginChkBx, DifferHeadFootChkBx, DifferFirstPageChkBx, SuppressEndnotesChkBx})
        C->OnClick = [this](TObject* S) { Changed(S); };

    ApplyToCmbBx = List(this, this, 80, 262, 218);
    Label(this, this, 8, 266, "&Apply to:", ApplyToCmbBx);
    // "Selected text" is no default of its own here: the whole document is.
    FillSectionApplyTo(Doc, amPageSettings, ApplyToCmbBx, 255, OneSection,
                       [](const std::vector<TApplyToItem>&, uint8_t Choice) {
                           return Choice == atSelectedText ? uint8_t(atWholeDocument) : Choice;
                       });

    auto* PreviewBox = Make<TGroupBox>(this, this, 308, 8, 154, 245, "Preview");
    PreviewImg = Make<TPaintBox>(this, PreviewBox, 8, 18, 138, 218);
    PreviewImg->OnPaint = [this](TObject*) { PaintPreview(); };

    CopyBtn = Make<TButton>(this, this, 8, 298, 60, 22, "Copy");
    PasteBtn = Make<TButton>(this, this, 72, 298, 60, 22, "Paste");
    DefaultBtn = Make<TButton>(this, this, 136, 298, 76, 22, "&Default...");
    CopyBtn->OnClick = [this](TObject*) {
        // Work is copied only once the edits pass validation, so a rejected entry never reaches
        // the clipboard.
        if (!Manager->ValidateEdits()) return;
        PageSettingsClipboard = {Work, true};
        // Refreshes the controls so that Paste becomes available at once.
        DlgFormManagerSetDataToControls();
    };
    PasteBtn->OnClick = [this](TObject*) {
        if (!PageSettingsClipboard.Filled) return;
        Work = PageSettingsClipboard.Page;
        // The refresh does not rewrite an edit the manager has excluded. Clearing the list lets
        // the pasted values appear in all the edits.
        Manager->ExcludedControls.clear();
        DlgFormManagerSetDataToControls();
    };
    DefaultBtn->OnClick = [this](TObject*) {
        if (!Manager->ValidateEdits()) return;
        // A local copy, captured by value, gives the callback the settings as they stood at the
        // click, independent of the form.
        const TPageSetup Page = Work;
        GetDocDispatcher().ChangeDefaultTemplate(DefaultPageSettingsQuestion, [Page](TDoc& T) {
            TSectionSettingsRequest Request;
            Request.PageSetup = Page;
            ApplySectionSettings(T, atWholeDocument, nullptr, Request, ssPageSetup);
        });
    };

    // Reopens on the tab that was showing when the dialog last closed; the clamp keeps the index
    // within the existing tabs.
    Pages->SetActivePageIndex(std::clamp(LastPageIndex, 0, Pages->PageCount() - 1));
    DlgFormManagerSetDataToControls();
    // Switched on last, after the controls have their first values: OrientationClicked does
    // nothing until then.
    Manager->Active = true;
}

void TPageFormatForm::Changed(TObject* Sender) {
    // The change came from the refresh writing a control, not from the user. Reading it back would
    // replace exact twips in Work with rounded display values.
    if (FWriting) return;
    if (Sender == PortraitRadBtn || Sender == LandscapeRadBtn) return;
    Manager->ControlChanged(Sender);
}

void TPageFormatForm::DlgFormManagerGetDataFromControls(TObject* Sender) {
    const std::pair<TUpDownEdit*, int32_t*> Edits[] = {
        {PageWidthUpDnEdt, &Work.PageWidth},     {PageHeightUpDnEdt, &Work.PageHeight},
        {TopMarginUpDnEdt, &Work.TopMargin},     {BottomMarginUpDnEdt, &Work.BottomMargin},
        {LeftMarginUpDnEdt, &Work.LeftMargin},   {RightMarginUpDnEdt, &Work.RightMargin},
        {HeadMargUpDnEdt, &Work.HeaderDistance}, {FootMargUpDnEdt, &Work.FooterDistance},
    };
    // Only the edit being typed in: the others show rounded values that must not round the
    // record's own.
    for (const auto& [E, Field] : Edits)
        if (E == Sender && E->IsValid()) *Field = UnitsToTwips(E->Value());
    // The check boxes are read whoever the sender is, because a flag loses nothing by being read
    // again, unlike a rounded measure.
    Work.MirrorMargins = MirrorMarginChkBx->Checked() ? 1 : 0;
    Work.DifferentOddEven = DifferHeadFootChkBx->Checked() ? 1 : 0;
    Work.DifferentFirstPage = DifferFirstPageChkBx->Checked() ? 1 : 0;
    Work.SuppressEndnotes = SuppressEndnotesChkBx->Checked() ? 1 : 0;
    if (Sender == PredefPageInfoCmbBx) PaperChanged();
}

void TPageFormatForm::PaperChanged() {
    const int Row = PredefPageInfoCmbBx->ItemIndex();
    // No selection, or the "custom" row, names no size to apply, so Work keeps its current page
    // size.
    if (Row < 0 || Row >= CustomPaperSize) return;
    ChoosePaper(Work, Row);
    // The width and height have just changed in Work, so both edits must be open to rewriting even
    // if the manager had excluded one.
    Manager->IncludeControl(PageWidthUpDnEdt);
    Manager->IncludeControl(PageHeightUpDnEdt);
}

void TPageFormatForm::OrientationClicked(bool Landscape) {
    // Setting a radio button during the refresh can raise a click as well, and FWriting stops that
    // here. A click on the orientation already in force is ignored too, so the page is not turned
    // a second time.
    if (FWriting || !Manager->Active || Work.Landscape() == Landscape) return;
    ChooseOrientation(Work, Landscape);
    Manager->IncludeControl(PageWidthUpDnEdt);
    Manager->IncludeControl(PageHeightUpDnEdt);
    DlgFormManagerSetDataToControls();
}

void TPageFormatForm::DlgFormManagerSetDataToControls() {
    // Holds FWriting set until the method returns, on whichever path, so that Changed and
    // OrientationClicked ignore what is written below.
    TBusyScope Writing(FWriting);
    const TMarginMaxima Max = MarginMaxima(Work);
    auto Show = [&](TUpDownEdit* E, int32_t Twips, int32_t MaxTwips) {
        // The maximum is updated before the exclusion test, so an edit whose text is left alone
        // still gets the limit that fits the new page. A maximum of 0 means keep the present
        // limits, as the page width and height do.
        if (MaxTwips > 0) E->SetMax(TwipsToUnits(MaxTwips));
        if (!Manager->IsIncluded(E)) return;
        const bool Check = E->RangeCheck;
        E->RangeCheck = false; // a value above a smaller maximum still shows (and reports on OK)
        E->SetValue(TwipsToUnits(Twips));
        E->RangeCheck = Check;
    };
    Show(TopMarginUpDnEdt, Work.TopMargin, Max.TopBottom);
    Show(BottomMarginUpDnEdt, Work.BottomMargin, Max.TopBottom);
    Show(LeftMarginUpDnEdt, Work.LeftMargin, Max.LeftRight);
    Show(RightMarginUpDnEdt, Work.RightMargin, Max.LeftRight);
    Show(HeadMargUpDnEdt, Work.HeaderDistance, Max.HeaderFooter);
    Show(FootMargUpDnEdt, Work.FooterDistance, Max.HeaderFooter);
    Show(PageWidthUpDnEdt, Work.PageWidth, 0);
    Show(PageHeightUpDnEdt, Work.PageHeight, 0);
    const bool Mirror = Work.MirrorMargins != 0;
    MirrorMarginChkBx->SetChecked(Mirror);
    FLeftLbl->SetCaption(Mirror ? "I&nside:" : "&Left:");
    FRightLbl->SetCaption(Mirror ? "&Outside:" : "&Right:");
    (Work.Landscape() ? LandscapeRadBtn : PortraitRadBtn)->SetChecked(true);
    PortraitImg->SetVisible(!Work.Landscape());
    LandscapeImg->SetVisible(Work.Landscape());

    // The paper list: a "custom" row only while the size matches no predefined paper.
    const int Row = PaperRowOf(Work);
    TStrings& Papers = PredefPageInfoCmbBx->Items();
    // An item count equal to CustomPaperSize means the "custom" row is absent. Once added, it
    // lands at exactly that index, so Row selects it below without conversion. The list must be
    // adjusted before the selection is set.
    if (Row == CustomPaperSize) {
        if (Papers.Count() == CustomPaperSize) Papers.Add("custom");
    } else if (Papers.Count() > CustomPaperSize) {
        Papers.Delete(CustomPaperSize);
    }
    PredefPageInfoCmbBx->SetItemIndex(Row);

    DifferHeadFootChkBx->SetChecked(Work.DifferentOddEven != 0);
    DifferFirstPageChkBx->SetChecked(Work.DifferentFirstPage != 0);
    SuppressEndnotesChkBx->SetChecked(Work.SuppressEndnotes != 0);
    PasteBtn->SetEnabled(PageSettingsClipboard.Filled);
    // Repainting leads to PaintPreview, which draws from the Work just shown.
    PreviewImg->Invalidate();
}

void TPageFormatForm::PaintPreview() {
    platform::TDeviceContext* DC = PreviewImg->Canvas().Handle();
    if (!DC) return;
    // Draws from a copy because TextWidth in Work is brought up to date only on OK. A page 12240
    // twips wide with side margins of 1440 each has a text width of 9360.
    TPageSetup Page = Work;
    Page.TextWidth = Page.PageWidth - Page.LeftMargin - Page.RightMargin;
    DrawPagePreview(*DC, PreviewImg->ClientRect(), clBtnFace, Page, nullptr, nullptr, 0, ppfFrame);
}

// Returns true when OK may go on. Header and footer distances are checked only if some section has
// a header or footer, since otherwise nothing would print there.
bool TPageFormatForm::CheckPrintableArea() {
    const TRect Min = PageSettingsMinMargins() ? PageSettingsMinMargins()(Work) : TRect{};
    const bool CountHeaderFooter = DocHasHeaderOrFooter(FDoc);
    if (MarginsPrintable(Work, Min, CountHeaderFooter)) return true;
    // Brings the margins into view before asking, so the user sees the values in question.
    Pages->SetActivePage(MarginsPage);
    switch (ShowOptionalMsgDlg(MarginsOutsidePrintableQuestion, mtConfirmation,
                               omMarginsOutsidePrintable)) {
    case mv::mrYes:
        RaiseMarginsToMinimum(Work, Min, CountHeaderFooter);
        Manager->ExcludedControls.clear();
        DlgFormManagerSetDataToControls();
        // The dialog stays open although the margins now meet the minimum, as the question
        // promises, so the user can look at the raised values before pressing OK again.
        return false;
    case mv::mrNo:
        return true;
    default:
        return false;
    }
}

// Returns true when OK may go on. Only the choices for this section or the selected sections can
// cover part of a continuous sequence in a way that needs the question; the others pass straight
// through.
bool TPageFormatForm::CheckContinuousRun() {
    if (ApplyTo != atThisSection && ApplyTo != atSelectedSections) return true;
    TDocRange Concerned{};
    const TDocRange* First = FDoc.Selection ? FDoc.Selection->First() : nullptr;
    // Takes the first selected range, or the whole section holding the caret when "this section"
    // was chosen or nothing is selected.
    if (ApplyTo == atSelectedSections && First) {
        Concerned = *First;
    } else if (const TSection* S = FDoc.SectionOfPar(FDoc.Caret.Par)) {
        MakeRange(S->FirstPar, 0, S->LastPar, 0, Concerned);
    } else {
        return true;
    }
    TDocRange Run{};
    ExpandToPageSetupRuns(FDoc, Concerned, Run);
    const int32_t Count = SectionSpan(FDoc, Run);
    // Asks only if the expansion brought in more sections. With the caret in section 3 of a
    // sequence running from 2 to 4, Count is 3 against 1 and the question appears; a section
    // standing alone gives 1 against 1 and passes.
    if (Count <= SectionSpan(FDoc, Concerned)) return true;
    std::string Text = ContinuousSectionsQuestion;
    Text.replace(Text.find("%d"), 2, std::to_string(Count));
    switch (ShowOptionalMsgDlg(Text, mtConfirmation, omContinuousSections)) {
    case mv::mrYes:
        RunRange = Run;
        return true;
    case mv::mrNo:
        // Without a run the command passes null to ApplySectionSettings, which then has only
        // ApplyTo to go by.
        RunRange.From.Par = NotSet;
        return true;
    default:
        return false;
    }
}

void TPageFormatForm::ButtonsClick(TObject* Sender) {
    TStdDlgForm::ButtonsClick(Sender);
    if (!IsOkButton(Sender)) return;
    // Read before the checks, because CheckContinuousRun decides by it.
    ApplyTo = ApplyToCode(ApplyToCmbBx);
    // The order matters: the margin check needs valid values in Work, and the section question
    // comes last so that it is asked only when nothing else holds the dialog open. A dialog opened
    // for one section skips that question.
    if (!Manager->ValidateEdits() || !CheckPrintableArea() ||
        (!FOneSection && !CheckContinuousRun())) {
        // Takes back the close requested by the OK button, so the dialog stays open.
        SetModalResult(platform::mrNone);
        return;
    }
    // The edits change only the page width and the margins, so the text width that follows from
    // them is set here, before the caller copies Work.
    Work.TextWidth = Work.PageWidth - Work.LeftMargin - Work.RightMargin;
}

// Returns true on OK and only then writes Page, ApplyTo and RunRange. A StartPage outside the
// existing tabs, such as a negative one, leaves the tab of the previous opening showing.
bool ShowPageSettingsDialog(TDoc& Doc, TPageSetup& Page, uint8_t& ApplyTo, TDocRange& RunRange,
                            bool OneSection, int32_t StartPage) {
    auto* Form = TForm::Create<TPageFormatForm>(nullptr, Doc, Page, OneSection);
    if (StartPage >= 0 && StartPage < Form->Pages->PageCount())
        Form->Pages->SetActivePageIndex(StartPage);
    const bool Ok = Form->ShowModal() == platform::mrOk;
    // However the dialog closed (a button, Escape, the title bar's close box).
    LastPageIndex = Form->Pages->ActivePageIndex();
    if (Ok) {
        // The results are copied out before the form, which has no owner, is deleted here.
        Page = Form->Work;
        ApplyTo = Form->ApplyTo;
        RunRange = Form->RunRange;
    }
    delete Form;
    return Ok;
}

// The command starts from the page setup at the caret and reports false only when there is no
// document. Cancelling still counts as handled and changes nothing.
void AddPageFrmtCommands(TPanelCommandWindows& Windows) {
    Windows.Add(cmPageSettings, {nullptr, [](TCommandManager& Manager, const void*) {
                                     TDoc* Doc = Manager.GetCommandDoc();
                                     if (!Doc) return false;
                                     TPageSetup Page{};
                                     Doc->GetCaretPageSetup(Page);
                                     uint8_t ApplyTo = atWholeDocument;
                                     TDocRange Run{};
                                     if (!ShowPageSettingsDialog(*Doc, Page, ApplyTo, Run))
                                         return true;
                                     TSectionSettingsRequest Request;
                                     Request.PageSetup = Page;
                                     ApplySectionSettings(*Doc, ApplyTo,
                                                          Run.From.Par != NotSet ? &Run : nullptr,
                                                          Request, ssPageSetup);
                                     return true;
                                 }});
}

} // namespace mv
