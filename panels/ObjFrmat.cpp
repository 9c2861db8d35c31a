/*
 * Builds and runs the modal picture format dialog and registers the command that opens it. The
 * command turns the selected objects into size records, the form edits one TPictureScales made
 * from them, and on OK the scales go back into the records and on to the document as one
 * operation. Inside the form an edit passes through Changed into Scales and from there through
 * Display to the other controls, while FDisplaying keeps those writes from coming back as edits.
 */
#include "panels/ObjFrmat.h"
#include "panels/UiNames.h"

#include <algorithm>

#include "document/Doc.h"
#include "document/PerformOp.h"
#include "foundation/CommandIds.h"
#include "foundation/MsgBox.h"
#include "foundation/Units.h"
#include "foundation/ui/DlgButtons.h"
#include "panels/DialogBuilders.h"
#include "panels/PanelCommands.h"
#include "shell/commands/CommandManager.h"

namespace mv {

using namespace mv::dlgparts;

namespace {

constexpr int32_t PictureHelpTopic = 19000;
const char* const OnlyPicturesMessage =
    "The \"format picture\" operation can only be applied to pictures.\rMake a selection of one "
    "or several pictures and try again.";

} // namespace

TObjectFormatForm::TObjectFormatForm(TComponent* AOwner, const std::vector<TObjectFormat>& Records)
    : TStdDlgForm(AOwner), Scales(Records) {
    SetCaption("Picture");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientSize(320, 190);
    SetHelpTopic(PictureHelpTopic);
    const std::string Unit = GetUnitSuffix();
    // The limits are the scale limits applied to the original size: 1440 twips allow 72 to 14400
    // twips, shown in the user's unit. The product is taken in 64 bits because a size above about
    // 2.1 million twips times 1000 would overflow an int32_t.
    auto SizeEdit = [&](int Top, const char* Caption, int32_t Original) {
        auto* E = Make<TValidationEdit>(this, this, 80, Top, 90, 21);
        E->SetNrOfDigitsAfterSeparator(2);
        E->SetMin(TwipsToUnits(int32_t(int64_t(Original) * MinPictureScale / 100)));
        E->SetMax(TwipsToUnits(int32_t(int64_t(Original) * MaxPictureScale / 100)));
        E->SetTailString(Unit);
        Label(this, this, 10, Top + 3, Caption, E);
        return E;
    };
    WidthEdt = SizeEdit(12, "&Width:", Scales.OriginalWidth);
    HeightEdt = SizeEdit(40, "&Height:", Scales.OriginalHeight);
    Label(this, this, 190, 0, "Scale");
    ZoomWidthEdt = NumEdit(this, this, 240, 12, 60, MinPictureScale, MaxPictureScale, 0, "%");
    ZoomHeightEdt = NumEdit(this, this, 240, 40, 60, MinPictureScale, MaxPictureScale, 0, "%");
    Label(this, this, 190, 15, "W&idth:", ZoomWidthEdt)->SetWidth(48);
    Label(this, this, 190, 43, "H&eight:", ZoomHeightEdt)->SetWidth(48);
    LockAspectChkBx = Make<TCheckBox>(this, this, 10, 76, 200, 17, "&Lock aspect ratio");
    OrigSizeLbl = Make<TLabel>(this, this, 10, 104, 300, 15);

    // The edits get the unscaled size first only to lend their formatted text to the label;
    // Display then replaces it with the scaled size. Objects of different original sizes have no
    // common width or height, so the edits stay empty and disabled and only the percentages can be
    // typed.
    if (Scales.SameSize) {
        WidthEdt->SetValue(TwipsToUnits(Scales.OriginalWidth));
        HeightEdt->SetValue(TwipsToUnits(Scales.OriginalHeight));
        OrigSizeLbl->SetCaption("Original size: width = " + WidthEdt->Text() +
                                ", height = " + HeightEdt->Text());
    } else {
        WidthEdt->SetEnabled(false);
        HeightEdt->SetEnabled(false);
        WidthEdt->SetEmpty(true);
        HeightEdt->SetEmpty(true);
    }
    Display(nullptr);
    // The handlers are attached after the fill above: a SetValue of the original size reaching
    // Changed would set the scales to 100 percent.
    for (TValidationEdit* E : {WidthEdt, HeightEdt, static_cast<TValidationEdit*>(ZoomWidthEdt),
                               static_cast<TValidationEdit*>(ZoomHeightEdt)}) {
        E->NotifyChanges = true;
        E->OnValueChanged = [this](TObject* S) { Changed(S); };
    }
    LockAspectChkBx->OnClick = [this](TObject* S) { Changed(S); };
}

// Writes the scales to the controls except the one being edited, whose half-typed text must not be
// replaced by its rounded form.
void TObjectFormatForm::Display(TObject* Except) {
    TBusyScope Writing(FDisplaying);
    auto Show = [&](TValidationEdit* E, int32_t V) {
        if (E == Except) return;
        const bool Check = E->RangeCheck;
        E->RangeCheck = false; // a scale out of range shows as it is and reports on OK
        E->SetValue(V);
        E->RangeCheck = Check;
    };
    if (Scales.SameSize) {
        Show(WidthEdt, TwipsToUnits(Scales.Width()));
        Show(HeightEdt, TwipsToUnits(Scales.Height()));
    }
    // Only the shown percentage is rounded. For an original width of 3000 twips a typed width of
    // 1000 shows 33%, while Scales.X stays 33.33 and still gives 1000 twips back.
    Show(ZoomWidthEdt, RoundHalfEven(Scales.X));
    Show(ZoomHeightEdt, RoundHalfEven(Scales.Y));
    if (LockAspectChkBx != Except) LockAspectChkBx->SetChecked(Scales.Lock);
}

// Checking the lock changes neither scale by itself; the next typed scale or size carries the
// other one along.
void TObjectFormatForm::Changed(TObject* Sender) {
    if (FDisplaying) return;
    auto* E = dynamic_cast<TValidationEdit*>(Sender);
    if (E && !E->IsValid()) return; // an invalid text leaves the scales
    if (Sender == LockAspectChkBx) Scales.Lock = LockAspectChkBx->Checked();
    if (Sender == WidthEdt) Scales.SetWidth(UnitsToTwips(WidthEdt->Value()));
    if (Sender == HeightEdt) Scales.SetHeight(UnitsToTwips(HeightEdt->Value()));
    if (Sender == ZoomWidthEdt) Scales.SetScaleX(ZoomWidthEdt->Value());
    if (Sender == ZoomHeightEdt) Scales.SetScaleY(ZoomHeightEdt->Value());
    Display(Sender);
}

// The base handler runs first, so that mrNone set here for the first invalid edit is the final
// result and the dialog stays open. Disabled size edits are skipped, as they are empty on purpose.
void TObjectFormatForm::ButtonsClick(TObject* Sender) {
    TStdDlgForm::ButtonsClick(Sender);
    if (!IsOkButton(Sender)) return;
    for (TValidationEdit* E : {WidthEdt, HeightEdt, static_cast<TValidationEdit*>(ZoomWidthEdt),
                               static_cast<TValidationEdit*>(ZoomHeightEdt)})
        if (E->Enabled() && !E->IsValid()) {
            E->ReportInvalid();
            SetModalResult(platform::mrNone);
            return;
        }
}

// Store must run before the form is deleted, since the scales live in it. Any result but OK leaves
// Records untouched.
bool ShowPictureFormatDialog(std::vector<TObjectFormat>& Records) {
    auto* Form = TForm::Create<TObjectFormatForm>(nullptr, Records);
    const bool Ok = Form->ShowModal() == platform::mrOk;
    if (Ok) Form->Scales.Store(Records);
    delete Form;
    return Ok;
}

void AddObjFrmatCommands(TPanelCommandWindows& Windows) {
    Windows.Add(cmPictureFormat,
                {nullptr, [](TCommandManager& Manager, const void*) {
                     TDoc* Doc = Manager.GetCommandDoc();
                     if (!Doc) return false;
                     std::vector<TDocObject*> Objects;
                     Doc->GetSelectedObjects(&Objects);
                     if (Objects.empty()) {
                         ShowInfoMsg(OnlyPicturesMessage);
                         return true;
                     }
                     // The object at the caret comes first.
                     const auto At =
                         std::find(Objects.begin(), Objects.end(), Doc->GetObjectAt(Doc->Caret));
                     // TPictureScales takes its starting values from the first record, hence the
                     // move. The others keep their order: with the caret at C, A B C D becomes C A
                     // B D. Records is built afterwards, so both lists passed to the operation
                     // match index by index.
                     if (At != Objects.end()) std::rotate(Objects.begin(), At, At + 1);
                     std::vector<TObjectFormat> Records;
                     for (const TDocObject* O : Objects)
                         Records.push_back(ObjectFormatOf(*O));
                     if (!ShowPictureFormatDialog(Records)) return true;
                     Doc->PerformOperation(opFormatPictures,
                                           TOpArgs{std::any(TFormatObjectsRequest{Records}),
                                                   std::any(TFormatObjectsList{Objects})});
                     return true;
                 }});
}

} // namespace mv
