/*
 * Runs a dialog that edits the column count, widths, spacing and separating line of sections, and
 * applies the result on OK. Work holds the format being edited and Page the text width it is
 * measured against. A changed control goes through Changed to the form manager, whose two
 * callbacks read the sender into Work and write Work back to the controls; FWriting keeps that
 * writing from starting another round. Three rows of edits show the columns from FirstShown on.
 * NotSet in Work is a mixed value, shown as an empty or greyed control.
 */
#include "panels/Columns.h"
#include "panels/UiNames.h"

#include <algorithm>
#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/PagePreview.h"
#include "document/SectionCommands.h"
#include "foundation/CommandIds.h"
#include "foundation/Units.h"
#include "foundation/ui/DlgButtons.h"
#include "layout/DocLayout.h"
#include "panels/DialogBuilders.h"
#include "panels/PanelCommands.h"
#include "platform/ui/Graphics.h"
#include "shell/commands/CommandManager.h"

namespace mv {

using namespace mv::dlgparts;

namespace {

constexpr int32_t ColumnsHelpTopic = 15100;
const char* const PresetCaptions[ColumnPresetCount] = {"&One", "T&wo", "&Three", "&Left",
                                                       "&Right"};

// The last "Apply to" choice of the section dialogs (255: the list's default).
uint8_t LastColumnsApplyTo = 255;

// A setup without a text width of its own gets it from the page: a width of 12240 twips with
// margins of 1440 on both sides gives 9360.
int32_t TextWidthOf(const TPageSetup& P) {
    return P.TextWidth > 0 ? P.TextWidth : P.PageWidth - P.LeftMargin - P.RightMargin;
}

} // namespace

TColumnEditForm::TColumnEditForm(TComponent* AOwner, TDoc& Doc, bool OneSection)
    : TStdDlgForm(AOwner) {
    SetCaption("Columns");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientSize(440, 330);
    SetHelpTopic(ColumnsHelpTopic);
    Doc.GetCaretPageSetup(Page);
    // The width is settled first, because the presets, the limits of the edits and the column
    // placement all use it.
    Page.TextWidth = TextWidthOf(Page);
    Presets = MakeColumnPresets(Page.TextWidth);
    Doc.GetSelSectionFormat(Work);
    Manager = new TDlgFormManager(this);
    Manager->OnGetDataFromControls = [this](TObject* S) { DlgFormManagerGetDataFromControls(S); };
    Manager->OnSetDataToControls = [this](TObject*) { DlgFormManagerSetDataToControls(); };

    for (int I = 0; I < ColumnPresetCount; ++I) {
        auto* Box = Make<TListBox>(this, this, 10 + I * 62, 10, 52, 64);
        Box->SetStyle(lbOwnerDrawFixed);
        // The box holds a single empty item, made nearly as high as the box (64 - 4 = 60), so that
        // drawing the item draws the whole miniature.
        Box->SetItemHeight(Box->Height() - 4);
        Box->Items().Add("");
        Box->SetTabStop(false);
        Box->OnDrawItem = [this, I](TWinControl*, int, TRect Item, TOwnerDrawState) {
            PaintPreset(I, Item);
        };
        // Reached by a click or by its caption's access key, the page is chosen.
        Box->OnClick = [this, I](TObject*) { ChoosePreset(I); };
        Box->OnEnter = [this, I](TObject*) { ChoosePreset(I); };
        Box->OnDblClick = [this](TObject*) {
            if (Manager->ValidateEdits()) SetModalResult(platform::mrOk);
        };
        Label(this, this, 10 + I * 62, 78, PresetCaptions[I], Box)->SetWidth(52);
        PresetBoxes[size_t(I)] = Box;
    }
    Preset1LstBx = PresetBoxes[cpOne];
    Preset2LstBx = PresetBoxes[cpTwo];
    Preset3LstBx = PresetBoxes[cpThree];
    PresetLLstBx = PresetBoxes[cpLeft];
    PresetRLstBx = PresetBoxes[cpRight];

    const std::string Unit = GetUnitSuffix();
    ColCountUpDnEdt = NumEdit(this, this, 150, 102, 50, 1, MaxSectionColumns, 0, "");
    Label(this, this, 10, 105, "&Number of columns:", ColCountUpDnEdt)->SetWidth(136);
    ColCountUpDnEdt->NotifyChanges = true;
    ColCountUpDnEdt->OnValueChanged = [this](TObject* S) { Changed(S); };
    Manager->AddValidationEdit(ColCountUpDnEdt);
    LineBetweenChkBx = Make<TCheckBox>(this, this, 220, 104, 120, 17, "Line &between");

    FColNoLbl = Label(this, this, 10, 134, "Col #:");
    FWidthLbl = Label(this, this, 60, 134, "W&idth:");
    FSpacingLbl = Label(this, this, 160, 134, "&Spacing:");
    const int32_t TextWidthUnits = TwipsToUnits(Page.TextWidth);
    // Only three rows exist, however many columns there are; the scroll bar moves them over the
    // columns, and the captions set here are renumbered on each refresh.
    for (int R = 0; R < 3; ++R) {
        const int Top = 152 + R * 26;
        ColLbls[size_t(R)] = Label(this, this, 14, Top + 3, std::to_string(R + 1) + ":");
        ColLbls[size_t(R)]->SetWidth(40);
        WidthEdts[size_t(R)] = NumEdit(this, this, 60, Top, 80, 0, TextWidthUnits, 2, Unit);
        SpacingEdts[size_t(R)] = NumEdit(this, this, 160, Top, 80, 0, TextWidthUnits, 2, Unit);
        for (TUpDownEdit* E : {WidthEdts[size_t(R)], SpacingEdts[size_t(R)]}) {
            E->NotifyChanges = true;
            E->OnValueChanged = [this](TObject* S) { Changed(S); };
            Manager->AddValidationEdit(E);
        }
    }
    Col1Lbl = ColLbls[0], Col2Lbl = ColLbls[1], Col3Lbl = ColLbls[2];
    Col1WidthUpDnEdt = WidthEdts[0], Col2WidthUpDnEdt = WidthEdts[1],
    Col3WidthUpDnEdt = WidthEdts[2];
    Col1SpacingUpDnEdt = SpacingEdts[0], Col2SpacingUpDnEdt = SpacingEdts[1],
    Col3SpacingUpDnEdt = SpacingEdts[2];
    FWidthLbl->SetFocusControl(WidthEdts[0]);
    FSpacingLbl->SetFocusControl(SpacingEdts[0]);
    ScrlBar = Make<TScrollBar>(this, this, 262, 152, 17, 74);
    ScrlBar->SetKind(sbVertical);
    ScrlBar->OnChange = [this](TObject* S) { Changed(S); };
    EqualWidthChkBx = Make<TCheckBox>(this, this, 10, 234, 200, 17, "&Equal column width");
    for (TCheckBox* C : {LineBetweenChkBx, EqualWidthChkBx})
        C->OnClick = [this](TObject* S) { Changed(S); };

    ApplyToCmbBx = List(this, this, 80, 264, 200);
    Label(this, this, 10, 268, "&Apply to:", ApplyToCmbBx);
    FillSectionApplyTo(Doc, amColumns, ApplyToCmbBx, LastColumnsApplyTo, OneSection);
    ApplyToCmbBx->OnChange = [this](TObject*) { PreviewImg->Invalidate(); };

    auto* PreviewBox = Make<TGroupBox>(this, this, 300, 96, 132, 160, "Preview");
    PreviewImg = Make<TPaintBox>(this, PreviewBox, 8, 18, 116, 134);
    PreviewImg->OnPaint = [this](TObject*) { PaintPreview(); };

    // The controls get their first values before the manager is made active.
    DlgFormManagerSetDataToControls();
    Manager->Active = true;
}

void TColumnEditForm::ChoosePreset(int Index) {
    if (Index < 0 || Index >= ColumnPresetCount) return;
    ChooseColumnPreset(Work, Presets[size_t(Index)]);
    // A control the manager excludes is skipped when values are written. A preset replaces the
    // whole layout, so the exclusions are dropped first and every edit shows the new values.
    Manager->ExcludedControls.clear();
    DlgFormManagerSetDataToControls();
}

void TColumnEditForm::Changed(TObject* Sender) {
    // Setting a control's value can raise its change event; without this test the values being
    // written would be read back into Work halfway through.
    if (FWriting) return;
    // An empty count is let through without a message, so that the number can be cleared and typed
    // anew; the reading below then ignores it as long as it is not valid.
    if (Sender == ColCountUpDnEdt && !ColCountUpDnEdt->TextW().empty() &&
        !ColCountUpDnEdt->IsValid()) {
        ColCountUpDnEdt->ReportInvalid(); // the count reports at once
        return;
    }
    Manager->ControlChanged(Sender);
}

void TColumnEditForm::DlgFormManagerGetDataFromControls(TObject* Sender) {
    // A new count can change the layout of all columns, so it is handled alone and the rows, which
    // still show the old layout, are not read.
    if (Sender == ColCountUpDnEdt) {
        if (ColCountUpDnEdt->IsValid())
            SetColumnCount(Work, ColCountUpDnEdt->Value(), Page, Presets);
        return;
    }
    if (Sender == LineBetweenChkBx) Work.LineBetween = LineBetweenChkBx->Checked() ? 1 : 0;
    if (Sender == EqualWidthChkBx) {
        const bool Equal = EqualWidthChkBx->Checked();
        // The single columns get their widths while Work is still marked as equal, so that they
        // have values of their own once the mark is cleared.
        if (!Equal) FillColumnWidths(Work, Page);
        Work.EqualColumns = Equal ? 1 : 0;
    }
    // Read again from Work, as the check box may just have changed it. A mixed value counts as not
    // equal here.
    const bool Equal = Work.EqualColumns == 1;
    FirstShown = Equal ? 0 : ScrlBar->Position();
    for (int R = 0; R < 3; ++R) {
        // The row is turned into a column index: with the scroll bar at 2, the second row (R = 1)
        // edits index 3, the fourth column. The clamp keeps the index below MaxSectionColumns.
        const size_t Col = size_t(std::clamp(FirstShown + R, 0, MaxSectionColumns - 1));
        if (Sender == WidthEdts[size_t(R)] && WidthEdts[size_t(R)]->IsValid()) {
            const int32_t W = UnitsToTwips(WidthEdts[size_t(R)]->Value());
            // With equal columns one width and one spacing stand for all of them; otherwise only
            // the entry of this row's column changes.
            if (Equal)
                SetEqualColumnWidth(Work, W, Page.TextWidth);
            else
                Work.Columns[Col].Width = W;
        }
        if (Sender == SpacingEdts[size_t(R)] && SpacingEdts[size_t(R)]->IsValid()) {
            const int32_t S = UnitsToTwips(SpacingEdts[size_t(R)]->Value());
            if (Equal)
                Work.ColumnSpacing = S;
            else
                Work.Columns[Col].SpacingAfter = S;
        }
    }
}

void TColumnEditForm::DlgFormManagerSetDataToControls() {
    TBusyScope Writing(FWriting);
    for (TListBox* B : PresetBoxes)
        B->Invalidate();
    const bool Mixed = Work.ColumnCount == NotSet;
    // A mixed count is treated as 0, which hides the three rows but, not being 1, leaves the two
    // check boxes visible.
    const int32_t Count = Mixed ? 0 : Work.ColumnCount;
    if (Manager->IsIncluded(ColCountUpDnEdt)) {
        if (Mixed)
            ColCountUpDnEdt->SetEmpty(true);
        else
            ColCountUpDnEdt->SetValue(Count);
    }
    LineBetweenChkBx->SetVisible(Count != 1);
    LineBetweenChkBx->SetState(Work.LineBetween == NotSet ? cbGrayed
                               : Work.LineBetween != 0    ? cbChecked
                                                          : cbUnchecked);
    const bool Equal = Work.EqualColumns == 1;
    // The last three columns are the furthest the rows can go: with 5 columns a FirstShown of 4
    // becomes 2, and with fewer than three it becomes 0. Equal columns stay at the first, since
    // only the first row can be edited then.
    FirstShown = Equal ? 0 : std::min(FirstShown, std::max(0, Count - 3));
    FColNoLbl->SetVisible(!Mixed);
    FWidthLbl->SetVisible(!Mixed);
    FSpacingLbl->SetVisible(!Mixed && Count > 1);
    ScrlBar->SetVisible(!Mixed && Count > 3);
    ScrlBar->SetEnabled(!Equal);
    ScrlBar->SetParams(FirstShown, 0, std::max(0, Count - 3), false);
    for (int R = 0; R < 3; ++R) {
        const int32_t Col = FirstShown + R;
        const bool Shown = !Mixed && Col < Count;
        ColLbls[size_t(R)]->SetVisible(Shown);
        WidthEdts[size_t(R)]->SetVisible(Shown);
        // The spacing lies after a column, so the last column shows none.
        SpacingEdts[size_t(R)]->SetVisible(Shown && Col < Count - 1);
        if (!Shown) continue;
        ColLbls[size_t(R)]->SetCaption(std::to_string(Col + 1) + ":");
        const bool Single = Count == 1;
        // A single column always fills the text width, and equal columns take their width from the
        // first row, so the other widths are shown but locked.
        WidthEdts[size_t(R)]->SetEnabled(!Single && !(Equal && Col > 0));
        SpacingEdts[size_t(R)]->SetEnabled(!(Equal && Col > 0));
        TColumnEntry Placement{};
        if (Single)
            Placement.Width = Page.TextWidth;
        else
            CalcColumnPlacement(Work, Page, Col, Placement);
        // Excluded edits keep their text, so that a value is not overwritten while the manager
        // holds its control back.
        if (Manager->IsIncluded(WidthEdts[size_t(R)]))
            WidthEdts[size_t(R)]->SetValue(TwipsToUnits(Placement.Width));
        if (Manager->IsIncluded(SpacingEdts[size_t(R)]))
            SpacingEdts[size_t(R)]->SetValue(TwipsToUnits(Placement.SpacingAfter));
    }
    EqualWidthChkBx->SetVisible(Count != 1);
    EqualWidthChkBx->SetState(Work.EqualColumns == NotSet ? cbGrayed
                              : Equal                     ? cbChecked
                                                          : cbUnchecked);
    PreviewImg->Invalidate();
}

void TColumnEditForm::PaintPreset(int Index, const TRect& Item) {
    TListBox* Box = PresetBoxes[size_t(Index)];
    platform::TDeviceContext* DC = Box->Canvas().Handle();
    if (!DC) return;
    const TRect& R = Item;
    Box->Canvas().Brush().Style = platform::bsSolid;
    Box->Canvas().Brush().Color = clWindow;
    Box->Canvas().FillRect(R);
    // Every preset is drawn on the same small default page, so that the five compare.
    TPageSetup Mini;
    TColumnPresets MiniPresets;
    // The presets drawn are those of the small page; the ones in Presets, made for the real text
    // width, serve for the comparison with Work below.
    PresetMiniature(Mini, MiniPresets);
    DrawPagePreview(*DC, TRect{R.Left - 9, R.Top - 9, R.Right + 9, R.Bottom + 9}, clWindow, Mini,
                    &MiniPresets[size_t(Index)], nullptr, 0, ppfFrame);
    // The frame follows the layout and not the last click: it also appears when typed values
    // happen to equal a preset, and goes when they no longer do.
    if (!SameColumnLayout(Presets[size_t(Index)], Work)) return;
    Box->Canvas().Brush().Color = clHighlight;
    // Two one-pixel frames, one inside the other, make a highlight two pixels thick.
    Box->Canvas().FrameRect(TRect{R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1});
    Box->Canvas().FrameRect(TRect{R.Left + 2, R.Top + 2, R.Right - 2, R.Bottom - 2});
}

void TColumnEditForm::PaintPreview() {
    platform::TDeviceContext* DC = PreviewImg->Canvas().Handle();
    if (!DC) return;
    // With a mixed count there is no one layout to show, so the page is drawn without a column
    // format.
    const TSectionFormat* Columns = Work.ColumnCount == NotSet ? nullptr : &Work;
    // The page is drawn a little larger than the image (more at the top), so that the
    // page's border room outside the image is cut off and the columns show large.
    const TRect R = PreviewImg->ClientRect();
    DrawPagePreview(*DC, TRect{R.Left - 3, R.Top - 7, R.Right + 3, R.Bottom + 3}, clBtnFace, Page,
                    Columns, nullptr, 0, ppfFrame);
}

void TColumnEditForm::ButtonsClick(TObject* Sender) {
    TStdDlgForm::ButtonsClick(Sender);
    if (!IsOkButton(Sender)) return;
    if (!Manager->ValidateEdits()) {
        // The inherited handler has already run for the OK button; clearing the result afterwards
        // keeps the dialog open while an edit is invalid.
        SetModalResult(platform::mrNone);
        return;
    }
    ApplyTo = ApplyToCode(ApplyToCmbBx, atThisSection);
}

bool ShowColumnsDialog(TDoc& Doc, bool OneSection) {
    auto* Form = TForm::Create<TColumnEditForm>(nullptr, Doc, OneSection);
    const bool Ok = Form->ShowModal() == platform::mrOk;
    if (Ok) {
        DocLayout(Doc).SetViewMode(vmPrintLayout);
        // A call for one section only does not replace the choice remembered for later dialogs.
        if (!OneSection) LastColumnsApplyTo = Form->ApplyTo;
        TSectionSettingsRequest Request;
        Request.Format = Form->Work;
        Request.Format.BreakKind = 255; // each section keeps its break
        // The widths are fitted in the request's copy, after the last edit, because typed widths
        // are stored as they are and need not add up to the text width.
        FitColumnsToTextWidth(Request.Format, Form->Page);
        ApplySectionSettings(Doc, Form->ApplyTo, nullptr, Request, ssSectionFormat);
    }
    // The form goes last, as its ApplyTo is still read by the call above.
    delete Form;
    return Ok;
}

void AddColumnsCommands(TPanelCommandWindows& Windows) {
    Windows.Add(cmColumns, {&DocNotEditingHeaderFooter, [](TCommandManager& Manager, const void*) {
                                TDoc* Doc = Manager.GetCommandDoc();
                                if (Doc) ShowColumnsDialog(*Doc);
                                // The result tells whether there was a document to work on; a
                                // cancelled dialog also returns true.
                                return Doc != nullptr;
                            }});
}

} // namespace mv
