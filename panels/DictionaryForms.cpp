/*
 * Lets the user register spellcheckers, choose their main and user dictionaries, and pick the
 * capitalization of a word being added. The dictionary dialog keeps no copy of the data: it
 * changes the global spellcheck manager, refills its list boxes from it, and remembers just the
 * selected rows. The selected spellchecker decides what the two dictionary lists show, so it is
 * settled first in a refresh. An edit session around the dialog lets Cancel restore the earlier
 * state. TSpellcheckDialogForms offers these dialogs, the word list editor and the language choice
 * to callers as one object.
 */
#include "panels/DictionaryForms.h"

#include <memory>

#include "foundation/CodePages.h"
#include "foundation/Languages.h"
#include "foundation/MsgBox.h"
#include "foundation/ui/StrEditFrm.h"
#include "panels/DictionaryRules.h"
#include "panels/LanguageForms.h"
#include "panels/SpellcheckForm.h"
#include "panels/UiNames.h"
#include "platform/base/Encoding.h"
#include "proofing/SpellcheckEditSession.h"
#include "proofing/SpellcheckLexicon.h"

namespace mv {

namespace {

constexpr int32_t SpellcheckersHelpTopic = 30000;
constexpr const char* SpellcheckersFilter = "Spellcheckers (*.kvq)|*.kvq|All Files (*.*)|*.*";
constexpr const char* DictionariesFilterFmt = "Dictionaries (%s)|%s|All Files (*.*)|*.*";
constexpr const char* MainDictionaryPatterns = "*.zlx";
constexpr const char* UserDictionaryPatterns = "*.tlx;*.dic;*.txt";

// The patterns go in twice, as shown text and as the filter itself: "*.zlx" gives "Dictionaries
// (*.zlx)|*.zlx|All Files (*.*)|*.*".
std::string DictionariesFilterOf(const char* Patterns) {
    return FillPattern(DictionariesFilterFmt, {Patterns, Patterns});
}

TLabel* MakeDictLabel(TWinControl* Parent, const char* Caption, int X, int Y, int W) {
    auto* L = new TLabel(Parent);
    L->SetParent(Parent);
    L->SetCaption(Caption);
    L->SetBounds(X, Y, W, 16);
    return L;
}

TButton* MakeDictButton(TWinControl* Parent, const char* Caption, int X, int Y,
                        std::function<void()> Click) {
    auto* B = new TButton(Parent);
    B->SetParent(Parent);
    B->SetCaption(Caption);
    B->SetBounds(X, Y, 80, 23);
    B->OnClick = [Click = std::move(Click)](TObject*) { Click(); };
    return B;
}

TListBox* MakeDictList(TWinControl* Parent, int X, int Y, int W, int H) {
    auto* L = new TListBox(Parent);
    L->SetParent(Parent);
    L->SetBounds(X, Y, W, H);
    return L;
}

std::vector<std::string> ListEntries(TListBox* List) {
    std::vector<std::string> out;
    for (int i = 0; i < List->Count(); ++i)
        out.push_back(List->Items().Strings(i));
    return out;
}

// Refills a list only when its entries change, so that it does not flicker.
void FillDictList(TListBox* List, const std::vector<std::string>& Items) {
    // Clear drops the selected row, so the callers set the item index after this call.
    if (SameFileNames(ListEntries(List), Items)) return;
    List->Items().BeginUpdate();
    List->Clear();
    for (const std::string& s : Items)
        List->Items().Add(s);
    List->Items().EndUpdate();
}

} // namespace

// ---- Spellcheckers & Dictionaries ---------------------------------------------------------

TSpellcheckEditForm::TSpellcheckEditForm(TComponent* AOwner) : TStdDlgForm(AOwner) {
    SetCaption("Spellcheckers & Dictionaries");
    SetHelpTopic(SpellcheckersHelpTopic);
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientSize(472, 330);
    MakeDictLabel(this, "&Spellcheckers:", 8, 8, 180)
        ->SetFocusControl(SystemLstBx = MakeDictList(this, 8, 26, 180, 228));
    AddSysBtn = MakeDictButton(this, "Add...", 8, 262, [this] { AddSysBtnClick(); });
    RmvSysBtn = MakeDictButton(this, "Remove", 96, 262, [this] { RmvSysBtnClick(); });
    MakeDictLabel(this, "&User dictionaries:", 200, 8, 170)
        ->SetFocusControl(UsrLexLstBx = MakeDictList(this, 200, 26, 176, 110));
    AddUsrLexBtn = MakeDictButton(this, "Add...", 384, 26, [this] { AddUsrLexBtnClick(); });
    RmvUsrLexBtn = MakeDictButton(this, "Remove", 384, 54, [this] { RmvUsrLexBtnClick(); });
    NewUsrLexBtn = MakeDictButton(this, "New...", 384, 82, [this] { NewUsrLexBtnClick(); });
    EdtLexBtn = MakeDictButton(this, "Edit...", 384, 110, [this] { EdtLexBtnClick(); });
    MakeDictLabel(this, "&Main dictionaries:", 200, 144, 170)
        ->SetFocusControl(MainLexLstBx = MakeDictList(this, 200, 162, 176, 92));
    AddMainLexBtn = MakeDictButton(this, "Add...", 384, 162, [this] { AddMainLexBtnClick(); });
    RmvMainLexBtn = MakeDictButton(this, "Remove", 384, 190, [this] { RmvMainLexBtnClick(); });
    SystemLstBx->OnClick = [this](TObject*) { SystemLstBxClick(); };
    UsrLexLstBx->OnClick = [this](TObject*) { UsrLexLstBxClick(); };
    MainLexLstBx->OnClick = [this](TObject*) { MainLexLstBxClick(); };

    const std::string folder = GetSpellcheckManager().SpellcheckFolder();
    OpenSystemDlg = new platform::TOpenDialog(this);
    OpenSystemDlg->Title = "Add Spellchecker";
    OpenSystemDlg->Filter = SpellcheckersFilter;
    OpenSystemDlg->DefaultExt = "kvq";
    OpenSystemDlg->Options = platform::ofPathMustExist | platform::ofFileMustExist |
                             platform::ofHideReadOnly | platform::ofEnableSizing;
    OpenLexDlg = new platform::TOpenDialog(this);
    OpenLexDlg->Title = "Add Dictionary";
    OpenLexDlg->Options =
        platform::ofPathMustExist | platform::ofFileMustExist | platform::ofEnableSizing;
    SaveLexDlg = new platform::TSaveDialog(this);
    SaveLexDlg->Title = "Create New User Dictionary";
    SaveLexDlg->Options = platform::ofOverwritePrompt | platform::ofHideReadOnly |
                          platform::ofPathMustExist | platform::ofNoReadOnlyReturn |
                          platform::ofEnableSizing;
    // Must come last: the refresh reads and enables the lists and buttons made above.
    RefreshAll();
}

TSpellchecker* TSpellcheckEditForm::Selected() const {
    TSpellcheckManager& m = GetSpellcheckManager();
    // With nothing registered the index is 0 and so is the count, which gives null; the dictionary
    // handlers test for it.
    if (FSelSystem < 0 || size_t(FSelSystem) >= m.Count()) return nullptr;
    return &m.Spellchecker(size_t(FSelSystem));
}

void TSpellcheckEditForm::RefreshAll() {
    // The order matters: the first call corrects FSelSystem and loads the selected spellchecker's
    // dictionaries, which the next two list. It also resets both dictionary rows to the first.
    RefreshSpellcheckerList();
    RefreshMainLexicons();
    RefreshUserLexicons();
}

void TSpellcheckEditForm::RefreshSpellcheckerList() {
    // If setting a row from code calls the list's click handler, FUpdating makes the handler
    // ignore it, so a refresh does not start another one.
    FUpdating = true;
    TSpellcheckManager& m = GetSpellcheckManager();
    std::vector<std::string> items;
    for (size_t i = 0; i < m.Count(); ++i) {
        TSpellchecker& c = m.Spellchecker(i);
        // A description that failed to load is tried again on each refresh; if it still fails, the
        // row is made without a language name.
        if (!c.DescriptionLoaded()) c.LoadDescription(false);
        const bool loaded = c.DescriptionLoaded();
        items.push_back(SpellcheckerEntry(m.RegisteredNames()[i], loaded,
                                          loaded ? KnownLocaleName(c.Language()) : ""));
    }
    FillDictList(SystemLstBx, items);
    if (m.Count() > 0) {
        // An index left over from a longer list falls back to the first row: with 2 spellcheckers
        // registered, an index of 2 becomes 0. Selected therefore cannot give null below.
        if (FSelSystem < 0 || size_t(FSelSystem) >= m.Count()) FSelSystem = 0;
        TSpellchecker* c = Selected();
        // Dictionaries are loaded here for the selected spellchecker alone, and only once its
        // description is there.
        if (c->DescriptionLoaded() && !c->LexiconsLoaded()) c->LoadLexicons(false);
        SystemLstBx->SetItemIndex(FSelSystem);
    } else {
        FSelSystem = 0;
    }
    RmvSysBtn->SetEnabled(m.Count() > 0);
    FSelMain = FSelUser = 0;
    FUpdating = false;
}

void TSpellcheckEditForm::RefreshLexicons(bool User) {
    FUpdating = true;
    TSpellchecker* c = Selected();
    TListBox* list = User ? UsrLexLstBx : MainLexLstBx;
    std::vector<std::string> items;
    // Rows show bare file names in the order of the spellchecker's own list, so a row number is
    // also an index into that list. Without a spellchecker the list box is emptied.
    if (c)
        for (const auto& e : User ? c->EditableLexicons() : c->FixedLexicons())
            items.push_back(FileNameOnly(e.Name));
    FillDictList(list, items);
    int& sel = User ? FSelUser : FSelMain;
    // Removing the last of 3 rows leaves index 2, which becomes 1. An empty list leaves -1, so the
    // index may be used only after checking that there are entries.
    if (sel >= int(items.size())) sel = int(items.size()) - 1;
    list->SetItemIndex(items.empty() ? -1 : std::max(sel, 0));
    // The counts are read from the list boxes, so the list must be refilled before this.
    const TDictionaryButtons b =
        DictionaryButtons(GetSpellcheckManager().Count() > 0, c && c->LexiconsLoaded(),
                          MainLexLstBx->Count(), UsrLexLstBx->Count());
    list->SetEnabled(b.Lists);
    if (User) {
        AddUsrLexBtn->SetEnabled(b.AddMain);
        // New follows the same rule as Add, and Edit below the same rule as Remove.
        NewUsrLexBtn->SetEnabled(b.AddMain);
        RmvUsrLexBtn->SetEnabled(b.RemoveUser);
        EdtLexBtn->SetEnabled(b.RemoveUser);
    } else {
        AddMainLexBtn->SetEnabled(b.AddMain);
        RmvMainLexBtn->SetEnabled(b.RemoveMain);
    }
    FUpdating = false;
}

void TSpellcheckEditForm::RefreshMainLexicons() {
    RefreshLexicons(false);
}

void TSpellcheckEditForm::RefreshUserLexicons() {
    RefreshLexicons(true);
}

void TSpellcheckEditForm::SystemLstBxClick() {
    if (FUpdating || SystemLstBx->ItemIndex() < 0) return;
    FSelSystem = SystemLstBx->ItemIndex();
    // The whole refresh is needed, since the newly chosen spellchecker may still have to load its
    // dictionaries.
    RefreshAll();
}

void TSpellcheckEditForm::UsrLexLstBxClick() {
    // No selected row (-1) counts as the first.
    if (!FUpdating) FSelUser = std::max(UsrLexLstBx->ItemIndex(), 0);
}

void TSpellcheckEditForm::MainLexLstBxClick() {
    if (!FUpdating) FSelMain = std::max(MainLexLstBx->ItemIndex(), 0);
}

void TSpellcheckEditForm::AddSysBtnClick() {
    OpenSystemDlg->InitialDir = GetSpellcheckManager().SpellcheckFolder();
    OpenSystemDlg->FileName.clear();
    if (!OpenSystemDlg->Execute()) return;
    TSpellcheckManager& m = GetSpellcheckManager();
    const std::string file = OpenSystemDlg->FileName;
    // A description registered already is selected rather than registered twice.
    int at = IndexOfFileName(m.RegisteredNames(), file);
    if (at < 0) {
        m.AddSpellchecker(file);
        // The new entry is taken to be the last: with 2 registered before, its index is 2.
        at = int(m.Count()) - 1;
    }
    FSelSystem = at;
    RefreshAll();
}

void TSpellcheckEditForm::RmvSysBtnClick() {
    TSpellcheckManager& m = GetSpellcheckManager();
    if (m.Count() == 0) return;
    m.RemoveSpellchecker(size_t(FSelSystem));
    FSelSystem = 0;
    RefreshAll();
}

// Adds File to the selected spellchecker and selects it in its list. Kind 0 is a main dictionary,
// 1 a user dictionary picked from disk and 2 one named through New; both nonzero kinds are looked
// up in the editable list.
void TSpellcheckEditForm::AddChosenLexicon(const std::string& File, int Kind) {
    TSpellchecker* c = Selected();
    if (!c) return;
    c->AddLexicon(File, Kind);
    const auto& list = Kind == 0 ? c->FixedLexicons() : c->EditableLexicons();
    std::vector<std::string> names;
    for (const auto& e : list)
        names.push_back(e.Name);
    // The position is looked up, not assumed, and by the unshortened name, because two folders may
    // hold the same file name. If File is not found, the first row is selected.
    const int at = IndexOfFileName(names, File);
    if (Kind == 0) {
        FSelMain = std::max(at, 0);
        RefreshMainLexicons();
    } else {
        FSelUser = std::max(at, 0);
        RefreshUserLexicons();
    }
}

void TSpellcheckEditForm::AddLexiconFromFile(bool User) {
    // The folder is joined with no separator, so it has to end in a slash.
    OpenLexDlg->InitialDir = GetSpellcheckManager().SpellcheckFolder() + "Lex/";
    OpenLexDlg->FileName.clear();
    OpenLexDlg->Filter =
        DictionariesFilterOf(User ? UserDictionaryPatterns : MainDictionaryPatterns);
    // User dictionaries are written: a read-only file is refused.
    if (User)
        OpenLexDlg->Options |= platform::ofNoReadOnlyReturn;
    else
        OpenLexDlg->Options &= ~platform::ofNoReadOnlyReturn;
    if (OpenLexDlg->Execute()) AddChosenLexicon(OpenLexDlg->FileName, User ? 1 : 0);
}

void TSpellcheckEditForm::RemoveSelectedLexicon(bool User) {
    TSpellchecker* c = Selected();
    // This check comes before the cast below: the index of an empty list can be -1, which size_t
    // would turn into a huge number.
    if (!c || (User ? c->EditableLexicons() : c->FixedLexicons()).empty()) return;
    c->RemoveLexicon(size_t(User ? FSelUser : FSelMain), User);
    RefreshLexicons(User);
}

void TSpellcheckEditForm::AddMainLexBtnClick() {
    AddLexiconFromFile(false);
}

void TSpellcheckEditForm::RmvMainLexBtnClick() {
    RemoveSelectedLexicon(false);
}

void TSpellcheckEditForm::AddUsrLexBtnClick() {
    AddLexiconFromFile(true);
}

void TSpellcheckEditForm::RmvUsrLexBtnClick() {
    RemoveSelectedLexicon(true);
}

void TSpellcheckEditForm::NewUsrLexBtnClick() {
    TSpellchecker* c = Selected();
    if (!c) return;
    const std::string proposed = c->GetNewUserDictionaryName();
    const size_t slash = proposed.find_last_of('/');
    // A proposal "a/b/my.tlx" starts the dialog in "a/b" with "my.tlx" as the name; without a
    // slash the start folder is empty.
    SaveLexDlg->InitialDir = slash == std::string::npos ? "" : proposed.substr(0, slash);
    SaveLexDlg->FileName = FileNameOnly(proposed);
    SaveLexDlg->Filter = DictionariesFilterOf(UserDictionaryPatterns);
    if (SaveLexDlg->Execute()) AddChosenLexicon(SaveLexDlg->FileName, 2);
}

void TSpellcheckEditForm::EdtLexBtnClick() {
    TSpellchecker* c = Selected();
    if (!c || c->EditableLexicons().empty()) return;
    c->EditDictionary(FSelUser);
    RefreshUserLexicons();
}

bool ShowSpellcheckersDialog() {
    // A session already running is set aside, so that Cancel here undoes this dialog's changes and
    // not those made before it opened. The session begun here must be ended before the outer one
    // is resumed; with no outer one, this function does not end it.
    std::unique_ptr<TSpellcheckerEditSession> aside = SetAsideSpellcheckerEditSession();
    BeginSpellcheckerEditSession();
    const bool ok = ShowModalDialog<TSpellcheckEditForm>();
    if (!ok) RestoreSpellcheckers();
    if (aside) {
        EndSpellcheckerEditSession();
        ResumeSpellcheckerEditSession(std::move(aside));
    }
    return ok;
}

// ---- Add Word To Dictionary ---------------------------------------------------------------

TAdjustWordCaseFrm::TAdjustWordCaseFrm(TComponent* AOwner, const std::string& Word, uint32_t Lang)
    : TStdDlgForm(AOwner) {
    // The three spellings are kept in the language's code page; ChosenWord returns one of these
    // and not the text of a label.
    const TWordCaseChoice choice = WordCaseChoice(Word, Lang);
    FLower = choice.Lower;
    FCapitalized = choice.Capitalized;
    FUpper = choice.Upper;
    SetCaption("Add Word To Dictionary");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientSize(420, 330);
    ExplanationLbl = MakeDictLabel(
        this,
        "You are about to add a word containing capital letters to the current user "
        "dictionary. It is important to add this word with proper capitalization. Otherwise, "
        "Mervolin might not be able to detect wrongly capitalized forms of this word nor "
        "suggest proper replacements in the future. Please select one of the following "
        "options, then click OK:",
        8, 8, 404);
    ExplanationLbl->SetWordWrap(true);
    ExplanationLbl->SetHeight(72);
    // The patterns in the language's code page, shown as text of the program's.
    const TLexiconCodePage cp(Lang);
    auto Shown = [&](const std::string& S) { return cp.Widen(S); };
    const char* captions[3] = {
        "This word can be written entirely in &lower case, and three capitalization patterns "
        "are possible for this word:",
        "The &first letter of this word is always in upper case, and only two capitalization "
        "patterns are possible for this word:",
        "This word is always written entirely in &upper case:"};
    const WideString patterns[3] = {Shown(FLower) + u"\n" + Shown(FCapitalized) + u"\n" +
                                        Shown(FUpper),
                                    Shown(FCapitalized) + u"\n" + Shown(FUpper), Shown(FUpper)};
    TRadioButton** buttons[3] = {&RadBtn1, &RadBtn2, &RadBtn3};
    TLabel** labels[3] = {&L1, &L2, &L3};
    // Each row is a 30-pixel button with its patterns below at 16 pixels a line, for 3, 2 and 1
    // lines: the first row ends at 84 + 30 + 48 = 162, just above the second at 164.
    const int tops[3] = {84, 164, 232};
    const int heights[3] = {48, 32, 16};
    for (int i = 0; i < 3; ++i) {
        auto* b = new TRadioButton(this);
        b->SetParent(this);
        b->SetCaption(captions[i]);
        b->SetBounds(8, tops[i], 404, 30);
        b->OnDblClick = [this](TObject* Sender) { ButtonsClick(Sender); };
        *buttons[i] = b;
        auto* l = MakeDictLabel(this, "", 8, tops[i] + 30, 404);
        // An ampersand in the word must show as itself and not underline the next letter.
        l->SetShowAccelChar(false);
        l->SetCaptionW(patterns[i]);
        l->SetHeight(heights[i]);
        l->SetAlignment(platform::taCenter);
        l->Font().SetStyle(l->Font().Style() << platform::fsBold);
        SetFontCharsetForLang(l->Font(), Lang);
        // A click on the patterns chooses their option; a double click also confirms.
        l->OnClick = [b](TObject*) {
            b->SetChecked(true);
            b->SetFocus();
        };
        l->OnDblClick = [this, b](TObject* Sender) {
            b->SetChecked(true);
            ButtonsClick(Sender);
        };
        *labels[i] = l;
    }
    (choice.Preselected == 3 ? RadBtn3 : RadBtn2)->SetChecked(true);
}

// The second button is the fallback, so a spelling comes back even when no button is checked.
std::string TAdjustWordCaseFrm::ChosenWord() const {
    if (RadBtn1->Checked()) return FLower;
    if (RadBtn3->Checked()) return FUpper;
    return FCapitalized;
}

// A word that needs no question gives true and stays as it is, without a dialog. Cancel gives
// false and also leaves Word alone.
bool AdjustWordCase(std::string& Word, uint32_t Lang) {
    if (!WordCaseChoice(Word, Lang).Ask) return true;
    std::unique_ptr<TAdjustWordCaseFrm> form(new TAdjustWordCaseFrm(nullptr, Word, Lang));
    if (form->ShowModal() != platform::mrOk) return false;
    Word = form->ChosenWord();
    return true;
}

// ---- The dialogs' role --------------------------------------------------------------------

int TSpellcheckDialogForms::SpellcheckDialog(TDoc& Doc, TSpellcheckQuery& Query) {
    return ShowSpellcheckDialog(Doc, Query);
}

bool TSpellcheckDialogForms::AdjustWordCase(std::string& Word, uint32_t Lang) {
    // The qualifier is needed: the bare name would find this method and call it without end.
    return mv::AdjustWordCase(Word, Lang);
}

bool TSpellcheckDialogForms::EditWordList(std::vector<std::string>& Words,
                                          const std::string& Caption, uint32_t Lang,
                                          const std::string& Select) {
    // The words are in the language's code page; the editor shows and returns Unicode text.
    const TLexiconCodePage cp(Lang);
    platform::TStringList list;
    for (const std::string& w : Words)
        list.AddW(cp.Widen(w));
    // The word to select is typed into the edit box, which selects the nearest entry.
    const WideString Typed = cp.Widen(Select);
    // Typed is captured by reference, so the lambda must not outlive this call. An empty Select
    // leaves the edit box as it is.
    const auto SelectTyped = [&Typed](TStrLstEditForm& F) {
        if (!Typed.empty()) F.StrEdt->SetTextW(Typed);
    };
    // On Cancel Words stays untouched, as it is cleared only after this test.
    if (!EditStringListDialog(list, nullptr, Caption, "&Words:", Lang, 0, false, {}, {},
                              SelectTyped))
        return false;
    Words.clear();
    for (int i = 0; i < list.Count(); ++i) {
        bool lossy = false;
        // A character the language's code page lacks is stored as '?'.
        Words.push_back(platform::WideToMultiByte(cp.CodePage(), list.GetW(i), '?', &lossy));
    }
    return true;
}

bool TSpellcheckDialogForms::ChooseTextLanguage(uint32_t& Lang) {
    constexpr int32_t LanguageHelpTopic = 16000;
    // The dialog works on a copy, so Lang changes only when a language was really chosen;
    // NoLanguageChosen is treated like Cancel.
    uint32_t Chosen = Lang;
    if (!ChooseLanguage(Chosen, clAlwaysReport, "Language", LanguageHelpTopic) ||
        Chosen == NoLanguageChosen)
        return false;
    Lang = Chosen;
    return true;
}

TSpellcheckDialogForms& SpellcheckDialogs() {
    // Made at the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static TSpellcheckDialogForms dialogs;
    return dialogs;
}

} // namespace mv
