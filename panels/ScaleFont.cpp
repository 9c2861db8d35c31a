/*
 * Two modal dialogs and one command built on them. The command asks for a percentage and hands it
 * to the document as a character-size step; the last accepted percentage lives in the options and
 * seeds the next showing. The sizes dialog edits its own copy of the options' size list, redraws
 * its list box from that copy after each change, and writes the copy back only on OK.
 */
#include "panels/ScaleFont.h"
#include "panels/UiNames.h"

#include "document/Doc.h"
#include "document/PerformOp.h"
#include "foundation/CommandIds.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/ui/DlgButtons.h"
#include "panels/DialogBuilders.h"
#include "panels/FontSizesRules.h"
#include "panels/PanelCommands.h"
#include "shell/MainServices.h"
#include "shell/commands/CommandManager.h"

namespace mv {

using namespace mv::dlgparts;

namespace {

constexpr int32_t FontScalingHelpTopic = 17000;
constexpr int32_t FormatBrushTool = 2;
// A size step above this scales the sizes to (step - this) percent.
constexpr int32_t ScaleStepBase = 2000;
// The edit box counts tenths of a point: 20 is 2 pt, 20000 is 2000 pt, and the starting value 100
// is 10 pt. The list itself holds half-points.
constexpr int32_t MinSizeTenths = 20, MaxSizeTenths = 20000, StartSizeTenths = 100;
const char* const OneSizeAtLeast = "Font sizes must include at least one item.";

} // namespace

TScaleFontForm::TScaleFontForm(TComponent* AOwner) : TStdDlgForm(AOwner) {
    SetCaption("Proportional Font Scaling");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientSize(240, 80);
    SetHelpTopic(FontScalingHelpTopic);
    PercentageUpDnEdt = NumEdit(this, this, 100, 12, 70, MinScalePercent, MaxScalePercent, 0, "%");
    PercentageUpDnEdt->SetIncrement(1);
    Label(this, this, 10, 15, "&Scale by", PercentageUpDnEdt)->SetWidth(86);
    // The stored percentage is clamped because an option outside the box's range would otherwise
    // be its starting value.
    PercentageUpDnEdt->SetValue(
        std::clamp(Options.Internal.LastFntScaleFactor, MinScalePercent, MaxScalePercent));
    SetActiveControl(PercentageUpDnEdt);
}

void TScaleFontForm::ButtonsClick(TObject* Sender) {
    TStdDlgForm::ButtonsClick(Sender);
    if (!IsOkButton(Sender)) return;
    if (!PercentageUpDnEdt->IsValid()) {
        PercentageUpDnEdt->ReportInvalid();
        // The base class has already handled the button, so the modal result is taken back here to
        // keep the dialog open for a correction.
        SetModalResult(platform::mrNone);
        return;
    }
    Options.Internal.LastFntScaleFactor = PercentageUpDnEdt->Value();
}

bool ShowFontScalingDialog(int32_t& Percent) {
    auto* Form = TForm::Create<TScaleFontForm>(nullptr);
    const bool Ok = Form->ShowModal() == platform::mrOk;
    // Read before the form is deleted, since the edit box goes with it. Percent stays untouched
    // when the function returns false.
    const int32_t Value = Form->PercentageUpDnEdt->Value();
    delete Form;
    if (!Ok || !ScalesFonts(Value)) return false;
    Percent = Value;
    return true;
}

TFontSizesForm::TFontSizesForm(TComponent* AOwner)
    : TStdDlgForm(AOwner), Sizes(Options.General.FontSizes) {
    SetCaption("Font Sizes");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientSize(260, 230);
    // An empty option falls back to the defaults, so the list starts with something in it.
    if (Sizes.empty()) Sizes = DefaultFontSizes();
    UpDnEdt = NumEdit(this, this, 10, 10, 80, MinSizeTenths, MaxSizeTenths, 1, "");
    // Five tenths is half a point, which matches the half-point unit of the list.
    UpDnEdt->SetIncrement(5);
    UpDnEdt->SetValue(StartSizeTenths);
    LstBx = Make<TListBox>(this, this, 10, 38, 80, 150);
    AddBtn = Make<TButton>(this, this, 110, 10, 130, 23, "&Add");
    RemoveBtn = Make<TButton>(this, this, 110, 38, 130, 23, "&Remove");
    DefaultBtn = Make<TButton>(this, this, 110, 66, 130, 23, "Restore &Default");
    AddBtn->OnClick = [this](TObject*) {
        if (!UpDnEdt->IsValid()) {
            UpDnEdt->ReportInvalid();
            return;
        }
        // AddFontSize changes Sizes and returns the row to select after the redraw.
        ShowSizes(AddFontSize(Sizes, UpDnEdt->Value()));
    };
    RemoveBtn->OnClick = [this](TObject*) {
        int Selected = 0;
        // The last remaining size cannot be removed, so OK does not store an emptied list.
        if (Sizes.size() <= 1) {
            ShowInfoMsg(OneSizeAtLeast);
            return;
        }
        if (RemoveFontSize(Sizes, LstBx->ItemIndex(), Selected)) ShowSizes(Selected);
    };
    DefaultBtn->OnClick = [this](TObject*) {
        Sizes = DefaultFontSizes();
        ShowSizes(0);
    };
    ShowSizes(0);
}

// Rebuilds the list box from Sizes. Each row carries its half-point value as the item's object,
// and the default button is enabled only while the list differs from the defaults.
void TFontSizesForm::ShowSizes(int Selected) {
    LstBx->Items().Clear();
    for (int32_t Half : Sizes)
        LstBx->Items().AddObjectW(TStrings::ToWide(FontSizeText(Half)),
                                  reinterpret_cast<void*>(intptr_t(Half)));
    LstBx->SetItemIndex(Selected);
    DefaultBtn->SetEnabled(!IsDefaultFontSizeList(Sizes));
}

void TFontSizesForm::ButtonsClick(TObject* Sender) {
    TStdDlgForm::ButtonsClick(Sender);
    if (IsOkButton(Sender)) Options.General.FontSizes = Sizes;
}

bool ShowFontSizesDialog() {
    auto* Form = TForm::Create<TFontSizesForm>(nullptr);
    const bool Ok = Form->ShowModal() == platform::mrOk;
    delete Form;
    return Ok;
}

void AddScaleFontCommands(TPanelCommandWindows& Windows) {
    Windows.Add(cmProportionalFontScaling,
                {[](TCommandManager& Manager) {
                     return Manager.GetCommandDoc() &&
                            !(MainServices().Modes &&
                              MainServices().Modes->ToolMode() == FormatBrushTool);
                 },
                 [](TCommandManager& Manager, const void*) {
                     TDoc* Doc = Manager.GetCommandDoc();
                     if (!Doc) return false;
                     int32_t Percent = 100;
                     // The percentage travels in the size step itself: 150 percent is sent as 2000
                     // + 150 = 2150. The operation runs only when the dialog returned true, so
                     // cancelling or choosing 100 leaves the document alone.
                     if (ShowFontScalingDialog(Percent))
                         Doc->PerformOperation(opStepCharFormat,
                                               TOpArgs{int32_t(cfSize), ScaleStepBase + Percent});
                     return true;
                 }});
}

} // namespace mv
