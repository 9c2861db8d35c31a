/*
 * Lets the user pick a language for selected text, for a search format, or as a document's default
 * for new text. Both dialogs build one table of entries, FEntries, from the recently used and the
 * known languages; rows, drawing and result are all looked up in it by row number. The chooser
 * hands its choice back through a reference, while the default-language dialog writes to the
 * document itself after OK. A chosen language joins the shared history, which shapes the entries
 * of the next dialog. The command table at the end connects the dialogs to the selection and the
 * Find / Replace formats.
 */
#include "panels/LanguageForms.h"

#include <memory>

#include "document/Doc.h"
#include "document/PerformOp.h"
#include "document/SmallCommands.h"
#include "docwindow/SearchEngine.h"
#include "foundation/CommandIds.h"
#include "foundation/Formats.h"
#include "foundation/Languages.h"
#include "foundation/ui/DlgButtons.h"
#include "panels/DialogParts.h"
#include "panels/PanelCommands.h"
#include "panels/UiNames.h"
#include "platform/base/Encoding.h"
#include "shell/DocDispatcher.h"
#include "shell/commands/CommandManager.h"

namespace mv {

namespace {

constexpr int32_t LanguageHelpTopic = 16000;
constexpr const char* DefaultLanguageQuestion =
    "Do you want the current default language to become that of your default document "
    "template?";

std::vector<uint32_t> KnownLanguageIds() {
    std::vector<uint32_t> out;
    for (const auto& [name, lcid] : GetLangManager().Names)
        out.push_back(lcid);
    return out;
}

// The id is carried in the pointer value itself. Nothing is allocated, so the result must not be
// dereferenced or freed.
void* LanguageObject(uint32_t Lang) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(Lang));
}

// Paints an entry of a language box through the language manager, in the colours the box
// chose for the entry's state.
void DrawLanguageEntry(TCanvas& Canvas, uint32_t Lang, bool Separator, const TRect& Rect) {
    platform::TDeviceContext* dc = Canvas.Handle();
    if (!dc) return;
    dc->SetBrush(Canvas.Brush().Color);
    dc->SetTextColor(Canvas.Font().Color());
    GetLangManager().DrawItem(int32_t(Lang), *dc, Separator, Rect);
}

} // namespace

// ---- Language chooser ---------------------------------------------------------------------

TChooseLangForm::TChooseLangForm(TComponent* AOwner, uint32_t LangId, int Options)
    : TStdDlgForm(AOwner) {
    SetCaption("Language");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientSize(300, 320);
    // Filled before the list box, because items, painting and ChosenLanguage all use a row number
    // as an index into FEntries.Langs. Adding, sorting or removing rows in the box alone would
    // break that match.
    FEntries = LanguageEntries(GetLangManager().History, KnownLanguageIds(), LangId,
                               (Options & clOfferNone) != 0);
    LangLstBx = new TListBox(this);
    LangLstBx->SetParent(this);
    LangLstBx->SetBounds(8, 8, 284, 268);
    LangLstBx->SetStyle(lbOwnerDrawFixed);
    LangLstBx->Items().BeginUpdate();
    for (uint32_t lang : FEntries.Langs)
        LangLstBx->Items().AddObject(GetLangManager().GetLanguageName(int32_t(lang)),
                                     LanguageObject(lang));
    LangLstBx->Items().EndUpdate();
    LangLstBx->OnDrawItem = [this](TWinControl*, int Index, TRect Rect, TOwnerDrawState) {
        // A row outside the table is left unpainted instead of reading past the end of Langs.
        if (Index < 0 || size_t(Index) >= FEntries.Langs.size()) return;
        DrawLanguageEntry(LangLstBx->Canvas(), FEntries.Langs[size_t(Index)],
                          Index == FEntries.SeparatorAt, Rect);
    };
    // A double click confirms.
    LangLstBx->OnDblClick = [this](TObject* Sender) { ButtonsClick(Sender); };
    LangLstBx->SetItemIndex(LanguageEntryIndex(FEntries, LangId));
    SetActiveControl(LangLstBx);
}

uint32_t TChooseLangForm::ChosenLanguage() const {
    const int i = LangLstBx->ItemIndex();
    return i < 0 || size_t(i) >= FEntries.Langs.size() ? NoLanguageChosen
                                                       : FEntries.Langs[size_t(i)];
}

bool ChooseLanguage(uint32_t& LangId, int Options, const std::string& Caption, int32_t HelpTopic) {
    std::unique_ptr<TChooseLangForm> form(new TChooseLangForm(nullptr, LangId, Options));
    form->SetCaption(Caption);
    form->SetHelpTopic(HelpTopic);
    if (form->ShowModal() != platform::mrOk) return false;
    const uint32_t chosen = form->ChosenLanguage();
    // A confirmation without a selected row yields NoLanguageChosen, which must stay out of the
    // history but is still passed back in LangId.
    if (chosen != NoLanguageChosen) GetLangManager().AddToHistory(chosen);
    // Has to run before the assignment below: it is given the old LangId next to the choice, and
    // afterwards both would be the same.
    const bool reported = LanguageChoiceReported(true, LangId, chosen, Options);
    LangId = chosen;
    return reported;
}

// ---- Default Language ---------------------------------------------------------------------

TDefLangForm::TDefLangForm(TComponent* AOwner, TDoc& Doc) : TStdDlgForm(AOwner), FDoc(Doc) {
    SetCaption("Default Language");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientSize(340, 120);
    // Zero and negative values both count as "no default language", which leaves the box unticked
    // and the combo disabled.
    const uint32_t docLang = Doc.DefaultLanguage > 0 ? uint32_t(Doc.DefaultLanguage) : 0;
    DefLangChkBx = new TCheckBox(this);
    DefLangChkBx->SetParent(this);
    DefLangChkBx->SetCaption("Associate all new text with the following &language:");
    DefLangChkBx->SetBounds(8, 8, 324, 17);
    DefLangChkBx->SetChecked(docLang != 0);
    DefLangChkBx->OnClick = [this](TObject*) { DefLangChkBxClick(); };
    LangCmbBx = new TComboBox(this);
    LangCmbBx->SetParent(this);
    LangCmbBx->SetStyle(platform::csOwnerDrawFixed);
    LangCmbBx->SetBounds(24, 30, 220, 22);
    FEntries = LanguageEntries(GetLangManager().History, KnownLanguageIds(), docLang, true);
    for (uint32_t lang : FEntries.Langs)
        LangCmbBx->Items().AddObject(GetLangManager().GetLanguageName(int32_t(lang)),
                                     LanguageObject(lang));
    // The separator after the recently used languages shows only in the open list.
    LangCmbBx->OnDrawItem = [this](TWinControl*, int Index, TRect Rect, TOwnerDrawState) {
        if (Index < 0 || size_t(Index) >= FEntries.Langs.size()) return;
        DrawLanguageEntry(LangCmbBx->Canvas(), FEntries.Langs[size_t(Index)],
                          Index == FEntries.SeparatorAt && LangCmbBx->DroppedDown(), Rect);
    };
    // Without a document language the combo starts on the user's own. The mask keeps the language
    // part of the locale id and drops the sort order above it: 0x00010407 becomes 0x0407.
    const uint32_t shown = docLang != 0 ? docLang : (platform::UserDefaultLcid() & 0xFFFF);
    LangCmbBx->SetItemIndex(LanguageEntryIndex(FEntries, shown));
    LangCmbBx->SetEnabled(docLang != 0);
    DefaultBtn = new TButton(this);
    DefaultBtn->SetParent(this);
    DefaultBtn->SetCaption("&Default...");
    DefaultBtn->SetBounds(252, 30, 80, 23);
    DefaultBtn->OnClick = [this](TObject*) { DefaultBtnClick(); };
}

int32_t TDefLangForm::ChosenLanguage() const {
    const int i = LangCmbBx->ItemIndex();
    // The combo keeps its row while disabled, so the check box has to be tested too; an unticked
    // box gives 0 whatever language is shown.
    if (!DefLangChkBx->Checked() || i < 0 || size_t(i) >= FEntries.Langs.size()) return 0;
    return int32_t(FEntries.Langs[size_t(i)]);
}

void TDefLangForm::DefLangChkBxClick() {
    LangCmbBx->SetEnabled(DefLangChkBx->Checked());
}

void TDefLangForm::DefaultBtnClick() {
    const int32_t lang = ChosenLanguage();
    // The choice is captured by value, so the callback needs nothing from the form's controls.
    GetDocDispatcher().ChangeDefaultTemplate(DefaultLanguageQuestion, [lang](TDoc& Template) {
        Template.PerformOperation(opChangeDefaultLanguage, TOpArgs{lang});
    });
}

void TDefLangForm::Apply() {
    const int32_t lang = ChosenLanguage();
    // A 0 is passed on as well, which is how unticking the box reaches the document. Only the
    // history leaves it out.
    FDoc.PerformOperation(opChangeDefaultLanguage, TOpArgs{lang});
    if (lang != 0) GetLangManager().AddToHistory(uint32_t(lang));
}

bool ShowDefaultLanguageDialog(TDoc& Doc) {
    std::unique_ptr<TDefLangForm> form(new TDefLangForm(nullptr, Doc));
    if (form->ShowModal() != platform::mrOk) return false;
    // The form is hidden but still alive here, so its controls can still be read for the choice.
    form->Apply();
    return true;
}

// ---- Commands -----------------------------------------------------------------------------

namespace {

// Language: the selection's language through the chooser, one undoable step.
bool RunLanguageCommand(TCommandManager& M) {
    TDoc* Doc = M.GetCommandDoc();
    if (!Doc) return false;
    Doc->AddEditingTime();
    uint32_t lang = uint32_t(Doc->CurCharFormat.Language);
    // False covers Cancel as well as a confirmed choice that is not a change. The command counts
    // as handled in both cases, and the selection is left alone.
    if (!ChooseLanguage(lang, 0, "Language", LanguageHelpTopic)) return true;
    SetSelectionLanguage(*Doc, int32_t(lang));
    return true;
}

} // namespace

void AddLanguageCommands(TPanelCommandWindows& Table) {
    // The Find / Replace window's languages: none chosen searches any language.
    AddFormatDialogCommands(Table, cmLanguage, RunLanguageCommand, cmFindLanguage,
                            cmReplaceLanguage, [](TDoc&, TSearchFormat& Format) {
                                // The chooser works on a local copy, so the search format stays as
                                // it was unless a changed language is reported.
                                uint32_t lang = uint32_t(Format.Char.Language);
                                if (ChooseLanguage(lang, 0, "Language", LanguageHelpTopic))
                                    Format.Char.Language = int32_t(lang);
                            });
    Table.Add(cmDefaultLanguage, {nullptr, [](TCommandManager& M, const void*) {
                                      TDoc* Doc = M.GetCommandDoc();
                                      if (!Doc) return false;
                                      // Cancel is not passed on: the command was carried out once
                                      // the dialog has been shown.
                                      ShowDefaultLanguageDialog(*Doc);
                                      return true;
                                  }});
}

} // namespace mv
