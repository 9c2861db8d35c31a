/*
 * Lets the user edit the page numbering of one section and applies the result as a document
 * operation. The command finds the section, passes its setting to the dialog and performs the
 * operation only when format or start differ. In the dialog, Start holds the choice: negative
 * means continuing from the previous section, zero or more is the first number. Display copies
 * Start to the controls, and FDisplaying stops their handlers from answering that copying.
 */
#include "panels/PgnFmtFrm.h"

#include <algorithm>
#include <any>

#include "document/Doc.h"
#include "document/FieldResults.h"
#include "document/PerformOp.h"
#include "document/Sections.h"
#include "document/Selection.h"
#include "foundation/CommandIds.h"
#include "foundation/ui/ValidCmp.h"
#include "layout/DocLayout.h"
#include "panels/DialogBuilders.h"
#include "panels/PanelCommands.h"
#include "panels/UiNames.h"
#include "shell/commands/CommandManager.h"

namespace mv {

namespace {
constexpr int32_t PageNumberFormatHelpTopic = 21100;
} // namespace

std::string PageNumberFormatSample(int32_t Format) {
    std::string S;
    for (int32_t N = 1; N <= 7; ++N)
        S += FormatNumberStyled(N, Format) + ", ";
    return S + "...";
}

TPageNumberSettings PageNumberFormatResult(const TPageNumberSettings& In, int32_t Format,
                                           int32_t Start, bool& Changed) {
    // Only the low byte is the list format. With In.Format 0x0102 and Format 3 the result is
    // 0x0103; with Format 2 and the same start nothing has changed and In goes back as it is.
    Changed = (In.Format & 0xFF) != Format || In.Start != Start;
    if (!Changed) return In;
    TPageNumberSettings Out;
    Out.Format = int32_t((uint32_t(In.Format) & ~0xFFu) | uint32_t(Format & 0xFF));
    Out.Start = Start;
    return Out;
}

TSection* PageNumberingSection(TDoc& Doc) {
    // The bounds are brought up to date first, as the lookups by paragraph below depend on them.
    Doc.UpdateSectionBounds();
    if (Doc.EditedHeaderFooter) return DocLayout(Doc).SectionOfPage(Doc.EditedHeaderFooterPage);
    if (Doc.HasSelection()) return Doc.SectionOfPar(Doc.Selection->First()->From.Par);
    return Doc.SectionOfPar(Doc.Caret.Par);
}

TPgnFmtForm::TPgnFmtForm(TComponent* AOwner, const TPageNumberSettings& Setting)
    : TStdDlgForm(AOwner), Start(Setting.Start) {
    namespace dp = dlgparts;
    SetCaption("Page Numbering Format");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientSize(300, 128);
    SetHelpTopic(PageNumberFormatHelpTopic);
    NumFmtCmbBx = dp::List(this, this, 120, 10, 170);
    dp::Label(this, this, 10, 13, "Default &format:", NumFmtCmbBx);
    for (int32_t F = 0; F < PageNumberFormatCount; ++F)
        NumFmtCmbBx->Items().Add(PageNumberFormatSample(F));
    // A format beyond the list selects the last item: a low byte of 9 gives index 4.
    NumFmtCmbBx->SetItemIndex(std::clamp(Setting.Format & 0xFF, 0, PageNumberFormatCount - 1));
    ContRadBtn =
        dp::Make<TRadioButton>(this, this, 10, 44, 280, 17, "&Continue from previous section");
    RestartRadBtn = dp::Make<TRadioButton>(this, this, 10, 72, 100, 17, "Start &at:");
    InitNumUpDnEdt = dp::NumEdit(this, this, 120, 70, 80, 0, MaxPageNumberStart, 0, "");
    InitNumUpDnEdt->NotifyChanges = true;

    ContRadBtn->OnClick = [this](TObject*) {
        if (FDisplaying || !ContRadBtn->Checked()) return;
        Start = -1;
        Display();
    };
    RestartRadBtn->OnClick = [this](TObject*) {
        if (FDisplaying || !RestartRadBtn->Checked()) return;
        // A start already chosen is kept; only "continue" (-1) turns into 1.
        if (Start < 0) Start = 1;
        Display();
        SetActiveControl(InitNumUpDnEdt);
    };
    // Start must leave -1 here even when the text is invalid, because ButtonsClick checks the
    // number only when Start is zero or more.
    InitNumUpDnEdt->OnValueChanged = [this](TObject*) {
        if (FDisplaying) return;
        // Typing a number chooses "Start at:".
        if (InitNumUpDnEdt->IsValid())
            Start = InitNumUpDnEdt->Value();
        else if (Start < 0)
            Start = 1;
        // The edit keeps what is typed, valid or not; only the radio buttons follow.
        dlgparts::TBusyScope Writing(FDisplaying);
        ContRadBtn->SetChecked(false);
        RestartRadBtn->SetChecked(true);
    };
    Display();
    SetActiveControl(NumFmtCmbBx);
}

// Rewrites the number only when it is invalid or differs from Start, so that matching text is left
// alone. Continuing empties the field.
void TPgnFmtForm::Display() {
    dlgparts::TBusyScope Writing(FDisplaying);
    ContRadBtn->SetChecked(Start < 0);
    RestartRadBtn->SetChecked(Start >= 0);
    if (Start < 0) {
        InitNumUpDnEdt->SetText("");
    } else if (!InitNumUpDnEdt->IsValid() || InitNumUpDnEdt->Value() != Start) {
        InitNumUpDnEdt->SetValue(Start);
    }
}

void TPgnFmtForm::ButtonsClick(TObject* Sender) {
    TStdDlgForm::ButtonsClick(Sender);
    // When numbering continues, the empty number field is not checked.
    if (!dlgparts::IsOkButton(Sender) || Start < 0) return;
    if (!InitNumUpDnEdt->IsValid()) {
        InitNumUpDnEdt->ReportInvalid();
        SetModalResult(platform::mrNone);
        return;
    }
    Start = InitNumUpDnEdt->Value();
}

bool ShowPageNumberFormatDialog(TPageNumberSettings& Setting) {
    // The form has no owner, so it is deleted here, after its controls have been read.
    auto* Form = TForm::Create<TPgnFmtForm>(nullptr, Setting);
    const bool Ok = Form->ShowModal() == platform::mrOk;
    if (Ok) {
        bool Changed = false;
        Setting = PageNumberFormatResult(Setting, std::max(0, Form->NumFmtCmbBx->ItemIndex()),
                                         Form->Start, Changed);
    }
    delete Form;
    return Ok;
}

void AddPgnFmtCommands(TPanelCommandWindows& Windows) {
    Windows.Add(
        cmPageNumberingFormat,
        {nullptr, [](TCommandManager& Manager, const void*) {
             TDoc* Doc = Manager.GetCommandDoc();
             TSection* Section = Doc ? PageNumberingSection(*Doc) : nullptr;
             if (!Section) return false;
             const TPageNumberSettings In{Section->PageNumberFormat, Section->PageNumberStart};
             TPageNumberSettings Setting = In;
             if (!ShowPageNumberFormatDialog(Setting)) return true;
             // OK without a change performs no operation, so no undo step appears.
             if (Setting.Format == In.Format && Setting.Start == In.Start) return true;
             Doc->PerformOperation(opPageNumbers, TOpArgs{std::any(Setting)});
             return true;
         }});
}

} // namespace mv
