/*
 * Edits a working copy of the colours through the controls of one page. The handlers that choose,
 * save or delete change Working or the scheme list and then call ShowScheme, which sets the
 * controls from them. FUpdating is held while controls are set, so that SchemeChosen and
 * ColorChosen return at once if that raises them. Apply and Cancel write the global options first
 * and then call ShowOnScreen, which displays what the options hold; TakeInto writes to the record
 * it is given.
 */
#include "panels/ColorSchemeEdit.h"

#include "foundation/Hooks.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/ui/StrEditFrm.h"
#include "panels/ColorPalForm.h"
#include "panels/DialogBuilders.h"
#include "panels/UiNames.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Graphics.h"
#include "shell/MainServices.h"

namespace mv {

using namespace mv::dlgparts;

namespace {

// "System Color" in the colour box stands for the slot's default.
constexpr TColor SchemeSlotDefault = -1;

} // namespace

TColorSchemePage::TColorSchemePage(platform::TTabSheet* Page, TOptions& Work)
    : List(Work.Colors.UsrSchemes) {
    Working.LoadFromText(Work.Colors.Colors);
    // The opening text is kept because ApplyClick overwrites the options' scheme and Cancel has to
    // put it back.
    FOpeningScheme = Work.Colors.Colors;
    // The call is qualified because plain List means the scheme list member inside this class.
    ColorSchemeCmbBx = dlgparts::List(Page, Page, 110, 12, 200);
    Label(Page, Page, 10, 15, "Color &Scheme:", ColorSchemeCmbBx);
    for (const TColorScheme& S : this->List.Schemes)
        ColorSchemeCmbBx->Items().Add(S.Name);
    ColorSchemeCmbBx->OnChange = [this](TObject*) { SchemeChosen(); };
    SaveColSchemeAsBtn = Make<TButton>(Page, Page, 320, 11, 80, 23, "Sa&ve As...");
    SaveColSchemeAsBtn->OnClick = [this](TObject*) { SaveAsClick(); };
    DelColSchemeAsBtn = Make<TButton>(Page, Page, 404, 11, 70, 23, "&Delete");
    DelColSchemeAsBtn->OnClick = [this](TObject*) { DeleteClick(); };

    ColorElementLstBx = Make<TListBox>(Page, Page, 10, 62, 250, 200);
    Label(Page, Page, 10, 44, "&Item:", ColorElementLstBx);
    ColorElementLstBx->SetStyle(lbOwnerDrawFixed);
    ColorElementLstBx->SetItemHeight(17);
    for (const char* Name : ColorSlotNames)
        ColorElementLstBx->Items().Add(Name);
    ColorElementLstBx->OnDrawItem = [this](TWinControl*, int Index, TRect R, TOwnerDrawState) {
        PaintElement(Index, R);
    };
    ColorElementLstBx->OnClick = [this](TObject*) { ElementChosen(); };
    ColorElementLstBx->OnDblClick = [this](TObject*) { ElementDoubleClicked(); };

    ColorCmbBx = Make<TColorPalComboBox>(Page, Page, 280, 62, 150, 22);
    Label(Page, Page, 280, 44, "&Color:", ColorCmbBx);
    // The special entry's value is stored in the slot like any colour, so picking it writes -1
    // into Working.
    ColorCmbBx->SpecialValue = SchemeSlotDefault;
    ColorCmbBx->SpecialCaption = "System Color";
    ColorCmbBx->OnChange = [this](TObject*) { ColorChosen(); };

    SmrtClrsChkBx =
        Make<TCheckBox>(Page, Page, 10, 272, 330, 17, "Opti&mize onscreen contrast of text colors");
    SmrtClrsChkBx->SetChecked(Work.Colors.SmrtClrs);
    // The page's last row, within its client area.
    ApplyBtn = Make<TButton>(Page, Page, 394, 268, 75, 23, "&Apply");
    ApplyBtn->OnClick = [this](TObject*) { ApplyClick(); };
    ColorDlg = new platform::TColorDialog(Page);

    // An item is selected before the first ShowScheme, which fills the colour box only when a slot
    // is selected.
    ColorElementLstBx->SetItemIndex(0);
    ShowScheme();
}

void TColorSchemePage::ShowScheme() {
    TBusyScope Busy(FUpdating);
    // The scheme shown follows from the colours alone. Once a slot is changed so that no scheme
    // matches, this is -1: the combo box shows no scheme, "Delete" is disabled, and ProposedName
    // keeps its last value, so an edited user scheme is offered its own name again by "Save As".
    const int32_t Shown = List.Find(Working);
    ColorSchemeCmbBx->SetItemIndex(Shown);
    if (Shown >= 0) {
        if (List.IsBuiltIn(Shown))
            ProposedName.clear();
        else
            ProposedName = List.Schemes[size_t(Shown)].Name;
    }
    DelColSchemeAsBtn->SetEnabled(Shown >= 0);
    const int Slot = ColorElementLstBx->ItemIndex();
    if (Slot >= 0) {
        const int32_t V = Working.Colors[size_t(Slot)];
        ColorCmbBx->SpecialSwatch = DefaultSlotColor(Slot);
        ColorCmbBx->SetSelectedColor(V);
        // SetSelectedColor repaints only when the value changes. Going from one slot at -1 to
        // another at -1 changes just the swatch, so the box is repainted here.
        ColorCmbBx->Invalidate();
    }
    ColorElementLstBx->Invalidate();
}

void TColorSchemePage::SchemeChosen() {
    if (FUpdating) return;
    const int I = ColorSchemeCmbBx->ItemIndex();
    if (I < 0 || I >= int(List.Schemes.size())) return;
    Working.Assign(List.Schemes[size_t(I)]);
    ShowScheme();
}

void TColorSchemePage::ElementChosen() {
    ShowScheme();
}

void TColorSchemePage::ColorChosen() {
    if (FUpdating) return;
    const int Slot = ColorElementLstBx->ItemIndex();
    if (Slot < 0) return;
    Working.Colors[size_t(Slot)] = ColorCmbBx->SelectedColor();
    ShowScheme();
}

void TColorSchemePage::ElementDoubleClicked() {
    const int Slot = ColorElementLstBx->ItemIndex();
    if (Slot < 0) return;
    // The slot may hold -1, so the dialog starts from the effective colour; on OK a fixed colour
    // replaces whatever the slot held.
    ColorDlg->Color = Working.GetColor(Slot);
    if (!ColorDlg->Execute()) return;
    Working.Colors[size_t(Slot)] = ColorDlg->Color;
    ShowScheme();
}

void TColorSchemePage::SaveAsClick() {
    std::string Name = List.ProposedName(ProposedName);
    const bool Ok = EditStringDialog(Name, "Save Color Scheme As", [this](const std::string& N) {
        const std::string Refusal = List.Refusal(N);
        if (!Refusal.empty()) ShowInfoMsg(Refusal);
        return Refusal.empty();
    });
    if (!Ok) return;
    const int32_t Index = List.SaveAs(Name, Working);
    if (Index < 0) return;
    // The combo box has one item per scheme in the same order. An index equal to the item count is
    // therefore a scheme just appended, while a smaller one is a user scheme that took the new
    // colours.
    if (Index >= ColorSchemeCmbBx->Items().Count()) ColorSchemeCmbBx->Items().Add(Name);
    ShowScheme();
    // ShowScheme selects the first scheme with these colours, which may be another one than the
    // scheme just saved. The saved one is selected afterwards, with FUpdating set so that
    // SchemeChosen does not answer.
    TBusyScope Busy(FUpdating);
    ColorSchemeCmbBx->SetItemIndex(Index);
}

void TColorSchemePage::DeleteClick() {
    const int I = ColorSchemeCmbBx->ItemIndex();
    if (I < 0) return;
    if (List.IsBuiltIn(I)) {
        ShowInfoMsg(ColorSchemeDeleteBuiltInMessage);
        return;
    }
    // The name is copied before Delete erases its entry, as it is still needed for the comparison
    // below.
    const std::string Name = List.Schemes[size_t(I)].Name;
    if (!List.Delete(I)) return;
    ColorSchemeCmbBx->Items().Delete(I);
    if (ProposedName == Name) ProposedName.clear();
    ShowScheme();
}

void TColorSchemePage::ShowOnScreen(bool Contrast) {
    if (ColorManager) ColorManager->LoadSchemePalette();
    // The contrast option is changed only while the windows refresh and then put back. Apply thus
    // shows the check box's state without storing it, and Cancel can refresh with the option as it
    // stands.
    const bool Kept = Options.Colors.SmrtClrs;
    Options.Colors.SmrtClrs = Contrast;
    if (const auto& Refresh = FoundationHooks().RefreshDocuments) Refresh();
    MainServices().Refresh->UpdateToolbars();
    MainServices().Refresh->UpdateControlBoard();
    Options.Colors.SmrtClrs = Kept;
}

void TColorSchemePage::ApplyClick() {
    Options.Colors.Colors = Working.SaveToText();
    ShowOnScreen(SmrtClrsChkBx->Checked());
    ColorsApplied = true;
}

void TColorSchemePage::TakeInto(TOptions& O) const {
    O.Colors.Colors = Working.SaveToText();
    O.Colors.UsrSchemes = List.UserSchemes();
    O.Colors.SmrtClrs = SmrtClrsChkBx->Checked();
}

void TColorSchemePage::Cancel() {
    if (!ColorsApplied) return;
    Options.Colors.Colors = FOpeningScheme;
    ShowOnScreen(Options.Colors.SmrtClrs);
    ColorsApplied = false;
}

void TColorSchemePage::PaintElement(int Index, TRect R) {
    if (Index < 0 || Index >= ColorSlotCount) return;
    TCanvas& C = ColorElementLstBx->Canvas();
    C.FillRect(R);
    // A row 17 pixels high gets a 15-pixel swatch, with one pixel free above and below.
    const int Side = R.Height() - 2;
    const TRect Swatch{R.Left + 1, R.Top + 1, R.Left + 1 + Side, R.Top + 1 + Side};
    C.Brush().Color = Working.GetColor(Index);
    C.FillRect(Swatch);
    C.Brush().Color = clBlack;
    C.FrameRect(Swatch);
    C.Brush().Style = bsClear;
    const WideString Name = TStrings::ToWide(ColorSlotNames[size_t(Index)]);
    // The gap of 7 pixels grows with the screen's resolution: at 144 pixels per inch it is 7 * 144
    // / 96 = 10, rounded down.
    const int X = R.Left + R.Height() + 7 * platform::Screen->PixelsPerInch() / 96;
    C.TextOut(X, R.Top + (R.Height() - C.TextHeight(Name)) / 2, Name);
    C.Brush().Style = bsSolid;
}

} // namespace mv
