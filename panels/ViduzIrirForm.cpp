/*
 * Opens the word-list editor with a block of completion options on top, and adds selected text to
 * the same list without a dialog. Both paths first work out a language from the document and stop
 * if no spellchecker comes back for it. The four option controls store their values at once, in
 * the global Options and in the spellchecker, so EditViduzIrirList copies these four beforehand
 * and puts them back on cancel. The words are edited in a separate list instead and reach the
 * spellchecker only after OK.
 */
#include "panels/ViduzIrirForm.h"

#include <cstdio>
#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/Selection.h"
#include "foundation/CommandIds.h"
#include "foundation/Languages.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/ui/StrEditFrm.h"
#include "foundation/ui/ValidCmp.h"
#include "panels/DialogParts.h"
#include "panels/PanelCommands.h"
#include "panels/UiNames.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "proofing/SpellcheckManager.h"
#include "shell/DocDispatcher.h"
#include "shell/MainServices.h"
#include "shell/commands/CommandManager.h"

namespace mv {

namespace {

constexpr uint32_t NoProofingLanguage = 1024;
constexpr int32_t ViduzIrirHelpTopic = 20010;
constexpr uint8_t NeedsSpellAsYouTypeQuestion = 39;
constexpr const char* NoneLanguageText =
    "Viduz Irir is not available for text fragments marked with the \"<none>\" language.";
constexpr const char* NeedsSpellcheckerFmt =
    "Viduz Irir is not available for the \"%s\" language because you do not have a "
    "spellchecker for this language. Please install a spellchecker for \"%s\" first.";
constexpr const char* OverlongFmt = "The string that you want to add to Viduz Irir is overlong. "
                                    "The maximum allowed is %d characters.";
constexpr const char* NeedsSpellAsYouTypeText =
    "The Mervolin Viduz Irir feature needs Spellcheck-As-You-Type (Tools | Options > "
    "Spellcheck) to be active.\r\rDo you want to enable Spellcheck-As-You-Type?";

std::string LanguageName(uint32_t Lang) {
    return GetLangManager().GetLanguageName(int32_t(Lang));
}

// The page's controls, found again by the validator through the form's components.
struct TViduzIrirPage {
    TCheckBox* EnableChk = nullptr;
    TCheckBox* CollectChk = nullptr;
    TCheckBox* ExcludeChk = nullptr;
    TUpDownEdit* LengthEdt = nullptr;
};

// The form owns the controls BuildViduzIrirPage creates, so the first TUpDownEdit among its
// components is taken as the length field.
TUpDownEdit* LengthEditOf(TStrLstEditForm& Form) {
    for (int i = 0; i < Form.ComponentCount(); ++i)
        if (auto* E = dynamic_cast<TUpDownEdit*>(Form.Components(i))) return E;
    return nullptr;
}

// Only the enabled state changes here. The ticks stay, so switching the feature off and on again
// brings back the earlier choices.
void UpdatePageStates(const TViduzIrirPage& P) {
    const bool On = P.EnableChk->Checked();
    P.CollectChk->SetEnabled(On);
    P.LengthEdt->SetEnabled(On);
    P.ExcludeChk->SetEnabled(On && P.CollectChk->Checked());
}

} // namespace

// A typing language that is NotSet, zero or negative is passed over. The look-up then asks one
// character further on than the position found: for Char 4 it asks for 5.
uint32_t ViduzIrirLanguage(TDoc& Doc) {
    const int32_t Typing = Doc.TypingFormat.Language;
    if (Typing != NotSet && Typing > 0) return uint32_t(Typing);
    TDocPos At = Doc.Caret;
    if (Doc.HasSelection()) At = Doc.Selection->First()->From;
    // The format at a position is that of the character before it.
    return uint32_t(Doc.GetLanguageAt(At.Par, At.Char + 1));
}

// Only the low 16 bits are compared, so 1024 and 66560 (0x10400) both count as no language. That
// test comes before the look-up, so such text gets its own message rather than advice to install a
// spellchecker.
TSpellchecker* ViduzIrirSpellchecker(uint32_t Lang) {
    if ((Lang & 0xFFFF) == NoProofingLanguage) {
        ShowInfoMsg(NoneLanguageText);
        return nullptr;
    }
    if (TSpellchecker* SC = GetSpellcheckManager().GetSpellchecker(Lang, true)) return SC;
    const std::string Name = LanguageName(Lang);
    char Text[512];
    std::snprintf(Text, sizeof Text, NeedsSpellcheckerFmt, Name.c_str(), Name.c_str());
    ShowInfoMsg(Text);
    return nullptr;
}

void BuildViduzIrirPage(TStrLstEditForm& Form, TSpellchecker& Spellchecker) {
    if (Form.StrEdt) Form.StrEdt->SetMaxLength(int(TSpellchecker::MaxUserCompletionText));
    constexpr int Room = 126; // the height the options take above the editor's own controls
    // Runs before any option control exists, so only the editor's own controls move: one at 8 goes
    // to 134. The length field ends at 94 + 21 = 115, inside the 126 freed; another row would need
    // a larger Room.
    for (int i = 0; i < Form.ControlCount(); ++i) {
        platform::TControl* C = Form.Controls(i);
        C->SetTop(C->Top() + Room);
    }
    Form.SetClientHeight(Form.ClientHeight() + Room);

    auto MakeCheck = [&](const char* Caption, int Left, int Top, bool Bold) {
        auto* C = new TCheckBox(&Form);
        C->SetParent(&Form);
        C->SetCaption(Caption);
        C->SetBounds(Left, Top, Form.ClientWidth() - Left - 8, 17);
        if (Bold) C->Font().SetStyle({platform::fsBold});
        return C;
    };
    TViduzIrirPage P;
    P.EnableChk = MakeCheck("E&nable Viduz Irir", 8, 8, true);
    P.CollectChk = MakeCheck("&Collect words for Viduz Irir", 8, 30, true);
    P.ExcludeChk = MakeCheck("Exclude &password-protected documents", 26, 50, false);
    P.LengthEdt = new TUpDownEdit(&Form);
    AddDialogLabel(&Form, "Suggestions must be &longer than the typed word by at least", 8, 76,
                   P.LengthEdt);
    P.LengthEdt->SetParent(&Form);
    // The length and its unit on a row of their own below the sentence that asks for them.
    P.LengthEdt->SetBounds(26, 94, 40, 21);
    P.LengthEdt->SetNrOfDigitsAfterSeparator(0);
    P.LengthEdt->SetMin(1);
    P.LengthEdt->SetMax(20);
    P.LengthEdt->SetIncrement(1);
    P.LengthEdt->AttachUpDown();
    AddDialogLabel(&Form, "character(s)", 90, 98);
    // The options stand above the list's own controls and come before them in the tab order
    // (the round of Tab goes on to the OK and Cancel buttons after the list's controls).
    const int First = Form.StrEdt ? Form.StrEdt->TabOrder() : 0;
    // If the editor's text field has tab order 2, the options take 2 to 5 and the field moves
    // behind them. Setting them in rising order keeps them in screen order.
    P.EnableChk->SetTabOrder(First);
    P.CollectChk->SetTabOrder(First + 1);
    P.ExcludeChk->SetTabOrder(First + 2);
    P.LengthEdt->SetTabOrder(First + 3);

    // The values go in before the handlers below are attached, so filling the page neither writes
    // options nor asks the question about Spellcheck-As-You-Type.
    P.EnableChk->SetChecked(Options.Edit.ViduzIrir);
    P.CollectChk->SetChecked(Spellchecker.CollectsWords);
    P.ExcludeChk->SetChecked(Options.Edit.ViduzIrir_DontCollectEncDoc);
    P.LengthEdt->SetValue(Options.Edit.ViduzIrir_SuggAddedLength);
    UpdatePageStates(P);

    // The handlers run after this function has returned, so they hold copies of P and of the
    // spellchecker's address. The spellchecker must outlive the form.
    TSpellchecker* SC = &Spellchecker;
    P.EnableChk->OnClick = [P](platform::TObject*) {
        if (P.EnableChk->Checked() && !(Options.Spellcheck.Flags2 & spAsYouType)) {
            if (ShowOptionalMsgDlg(NeedsSpellAsYouTypeText, mtConfirmation,
                                   NeedsSpellAsYouTypeQuestion) == mrYes) {
                Options.Spellcheck.Flags2 |= spAsYouType;
                GetSpellcheckManager().InvalidateResults();
                GetDocDispatcher().RefreshAllDocWindows();
                MainServices().Refresh->RequestUpdateUI();
            } else {
                // The nested call skips the question because the box is now off, stores false and
                // greys the rest, so the outer call has nothing left to do.
                P.EnableChk->SetChecked(false); // comes back here, unchecked
                return;
            }
        }
        Options.Edit.ViduzIrir = P.EnableChk->Checked();
        UpdatePageStates(P);
    };
    P.CollectChk->OnClick = [P, SC](platform::TObject*) {
        SC->CollectsWords = P.CollectChk->Checked();
        UpdatePageStates(P);
    };
    P.ExcludeChk->OnClick = [P](platform::TObject*) {
        Options.Edit.ViduzIrir_DontCollectEncDoc = P.ExcludeChk->Checked();
    };
    // A number that is not valid is not stored: the option keeps the last valid one until the
    // field is corrected.
    P.LengthEdt->OnValueChanged = [P](platform::TObject*) {
        if (P.LengthEdt->IsValid())
            Options.Edit.ViduzIrir_SuggAddedLength = P.LengthEdt->Value();
    };
}

// A form without a length field counts as valid, so it can still close.
bool ValidateViduzIrirPage(TStrLstEditForm& Form) {
    TUpDownEdit* E = LengthEditOf(Form);
    if (!E || E->IsValid()) return true;
    E->ReportInvalid();
    return false;
}

bool EditViduzIrirList(TDoc& Doc) {
    const uint32_t Lang = ViduzIrirLanguage(Doc);
    TSpellchecker* SC = ViduzIrirSpellchecker(Lang);
    if (!SC) return false;
    SC->WaitForLoaderThread();
    // The whole struct is copied, but only the three fields the page edits are put back, so a
    // cancel leaves the other edit options alone.
    const TEditOptions Saved = Options.Edit;
    const bool SavedCollects = SC->CollectsWords;
    platform::TStringList Items;
    for (const std::string& W : SC->CompletionWords.Items)
        Items.Add(W);
    std::string Caption = "Viduz Irir - " + LanguageName(Lang);
    // Shown stays null until the last callback has built the page, and until then the validator
    // raises no objection. Both callbacks refer to this local, so they must not be kept after the
    // dialog call.
    TStrLstEditForm* Shown = nullptr;
    const bool Ok = EditStringListDialog(
        Items, nullptr, Caption, "Typed &words and phrases:", Lang, ViduzIrirHelpTopic, true, {},
        [&Shown] { return !Shown || ValidateViduzIrirPage(*Shown); },
        [&Shown, SC](TStrLstEditForm& Form) {
            Shown = &Form;
            BuildViduzIrirPage(Form, *SC);
        });
    if (!Ok) {
        Options.Edit.ViduzIrir = Saved.ViduzIrir;
        Options.Edit.ViduzIrir_SuggAddedLength = Saved.ViduzIrir_SuggAddedLength;
        Options.Edit.ViduzIrir_DontCollectEncDoc = Saved.ViduzIrir_DontCollectEncDoc;
        SC->CollectsWords = SavedCollects;
        return false;
    }
    Options.Edit.ViduzIrir_AutoDisabled = false;
    std::vector<std::string> Texts;
    for (int i = 0; i < Items.Count(); ++i)
        Texts.push_back(Items.Strings(i));
    // The whole list is replaced, so words deleted in the editor go too. The change notice comes
    // last, when the new list is in place.
    SC->SetCompletionWordTexts(Texts);
    SC->CompletionListsChanged();
    return true;
}

bool AddSelectionToViduzIrir(TDoc& Doc) {
    TSpellchecker* SC = ViduzIrirSpellchecker(ViduzIrirLanguage(Doc));
    if (!SC) return false;
    if (!Doc.HasSelection()) return true;
    for (int32_t i = Doc.Selection->Count() - 1; i >= 0; --i) {
        std::string Text;
        Doc.GetRangeText(*Doc.Selection->Ranges(i), Text);
        // Leading spaces do not count towards the limit, but the text is passed on with them. A
        // fragment of spaces alone gives npos and skips the length check.
        const size_t Lead = Text.find_first_not_of(' ');
        if (Lead != std::string::npos && Text.size() - Lead > TSpellchecker::MaxUserCompletionText) {
            char Message[160];
            std::snprintf(Message, sizeof Message, OverlongFmt,
                          int(TSpellchecker::MaxUserCompletionText));
            ShowInfoMsg(Message);
            continue;
        }
        SC->AddUserCompletionText(Text);
    }
    return true;
}

// Both handlers return true once there is a document, even if the dialog was cancelled or nothing
// was added. Adding is offered only with a selection and a typing language other than NotSet.
void AddViduzIrirCommands(TPanelCommandWindows& Table) {
    Table.Add(cmViduzIrir, {nullptr, [](TCommandManager& M, const void*) {
                                TDoc* Doc = M.GetCommandDoc();
                                if (!Doc) return false;
                                EditViduzIrirList(*Doc);
                                return true;
                            }});
    Table.Add(cmAddToViduzIrir,
              {[](TCommandManager& M) {
                   TDoc* Doc = M.GetCommandDoc();
                   return Doc && Doc->HasSelection() && Doc->TypingFormat.Language != NotSet;
               },
               [](TCommandManager& M, const void*) {
                   TDoc* Doc = M.GetCommandDoc();
                   if (!Doc) return false;
                   AddSelectionToViduzIrir(*Doc);
                   return true;
               }});
}

} // namespace mv
