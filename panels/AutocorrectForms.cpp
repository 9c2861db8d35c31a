/*
 * Holds the windows of autocorrection and the commands that open them. The options dialog edits
 * the live settings, both the global ones and those of one language, and puts back copies taken at
 * its start unless it closes with OK. There CheckClick writes a control's state into the settings
 * and UpdateControls sets the controls from them, with FUpdating keeping the two from calling each
 * other in a circle. The rules and flags dialogs instead keep changes in their controls until
 * Apply. The notice is a single shared window that asks about one correction at a time and runs
 * its own message loop until it has an answer.
 */
#include "panels/AutocorrectForms.h"
#include "foundation/ui/Hooks.h"

#include <algorithm>
#include <memory>
#include <string>

#include "document/Doc.h"
#include "document/Selection.h"
#include "foundation/CommandIds.h"
#include "foundation/ConstTables.h"
#include "foundation/Fonts.h"
#include "foundation/Languages.h"
#include "foundation/MsgBox.h"
#include "foundation/ui/DlgButtons.h"
#include "foundation/ui/StrEditFrm.h"
#include "panels/InsertSymbolFrm.h"
#include "panels/PanelCommands.h"
#include "panels/UiNames.h"
#include "platform/base/Encoding.h"
#include "platform/ui/Forms.h"
#include "proofing/Autocorrect.h"
#include "proofing/AutocorrectEngine.h"
#include "proofing/SpellcheckManager.h"
#include "shell/commands/CommandManager.h"

namespace mv {

namespace {

constexpr int32_t OptionsHelpTopic = 20150, RulesHelpTopic = 20175, OrdinalsHelpTopic = 20200,
                  NoticeHelpTopic = 20100;
constexpr uint8_t CloseWithoutAddingQuestion = 42;
constexpr const char* CloseWithoutAddingText =
    "Are you sure that you want close this dialog without adding \"%s\" to the list?";
constexpr const char* RestoreDefaultText =
    "Do you want to restore the default \"Replace With\" pairs?";
// Limits both what can be typed into the Replace box and the word the spelling menu's command puts
// there.
constexpr int MaxKeyLength = 32;

// Setting bit 0x400 turns a primary language into a full Windows language identifier: 0x07,
// German, becomes 0x407.
std::string LanguageNameOf(uint32_t Lang) {
    return GetLangManager().GetLanguageName(int32_t(Lang | 0x400));
}

// The parent is also passed as the owner of the new control, so callers keep plain pointers and
// delete nothing.
TCheckBox* MakeCheck(platform::TWinControl* Parent, const char* Caption, int X, int Y, int W) {
    auto* C = new TCheckBox(Parent);
    C->SetParent(Parent);
    C->SetCaption(Caption);
    C->SetBounds(X, Y, W, 17);
    return C;
}

TButton* MakeButton(platform::TWinControl* Parent, const char* Caption, int X, int Y, int W) {
    auto* B = new TButton(Parent);
    B->SetParent(Parent);
    B->SetCaption(Caption);
    B->SetBounds(X, Y, W, 23);
    return B;
}

platform::TLabel* MakeLabel(platform::TWinControl* Parent, const char* Caption, int X, int Y,
                            int W) {
    auto* L = new platform::TLabel(Parent);
    L->SetParent(Parent);
    L->SetCaption(Caption);
    L->SetBounds(X, Y, W, 16);
    return L;
}

// Stored pairs are the key, a tab and the replacement. Without a tab find gives npos and the whole
// line counts as the key.
std::string KeyOfLine(const std::string& Line) {
    return Line.substr(0, Line.find('\t'));
}

// The separators whose table entry is 0 (they take a space), as the rules dialog lists them.
std::u16string SeparatorText(const std::array<uint8_t, 256>& Table) {
    // The tables are indexed by Windows-1252 code, except that entries 14 and 15 stand for the em
    // dash and the en dash. The signs are joined with single spaces, which TableFromText ignores
    // when it reads the text back.
    std::u16string Out;
    const auto& Seps = AutocorrectSeparators();
    for (int Code = 14; Code < 256; ++Code) {
        // Codes 16 to 32 are left out: control codes and the space have no sign to show in the
        // list.
        if (Code > 15 && Code <= 32) continue;
        if (!Seps[size_t(Code)] || Table[size_t(Code)] != 0) continue;
        char16_t Ch = Code == 14 ? char16_t(0x2014) : Code == 15 ? char16_t(0x2013) : 0;
        if (!Ch) Ch = platform::MultiByteToWide(1252, std::string(1, char(Code))).front();
        if (!Out.empty()) Out += u' ';
        Out += Ch;
    }
    return Out;
}

// Table entry 1 for every separator from "!" on whose character the text lacks.
void TableFromText(std::array<uint8_t, 256>& Table, const std::u16string& Text) {
    const auto& Seps = AutocorrectSeparators();
    for (int Code = 33; Code < 256; ++Code) {
        // In Windows-1252 the em dash is 151 and the en dash 150; their state belongs in entries
        // 14 and 15, where SeparatorText looks for it. Entries 150 and 151 themselves are not
        // written.
        const int Entry = Code == 151 ? 14 : Code == 150 ? 15 : Code;
        const char16_t Ch = platform::MultiByteToWide(1252, std::string(1, char(Code))).front();
        // With the text "! ?" the entries of these two signs become 0, while a separator missing
        // from it gets 1. A character that is no separator gets 0 whether typed or not, so stray
        // letters in the text have no effect.
        Table[size_t(Entry)] = Seps[size_t(Entry)] && Text.find(Ch) == std::u16string::npos;
    }
}

bool EditList(std::vector<std::string>& List, const std::string& Caption, const std::string& Label,
              uint32_t Lang, int32_t Help, const TStringValidator& Validator = {}) {
    // The dialog edits a copy, so List stays as it was unless the user confirms.
    platform::TStringList Items;
    for (const std::string& S : List)
        Items.Add(S);
    if (!EditStringListDialog(Items, nullptr, Caption, Label, Lang | 0x400, Help, false, Validator))
        return false;
    List.clear();
    for (int i = 0; i < Items.Count(); ++i)
        List.push_back(Items.Strings(i));
    return true;
}

} // namespace

// ---- TAutocorrectOptionsForm -------------------------------------------------------------

TAutocorrectOptionsForm::TAutocorrectOptionsForm(TComponent* AOwner, uint32_t Lang)
    : TStdDlgForm(AOwner), FLang(Lang & 0x3FF),
      FOptions(&GetAutocorrectManager().GetLangOptions(Lang)),
      FCopy(std::make_unique<TAutocorrectLangOptions>(*FOptions)),
      FSavedGlobal(Options.Autocorrect) {
    // FOptions points at the manager's own options, not at a copy, so the handlers below take
    // effect at once. FCopy and FSavedGlobal hold the state to go back to. FCopy is built from
    // *FOptions, so FOptions must be declared before it in the class.
    SetCaption("AutoCorrect Options: " + LanguageNameOf(FLang));
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetHelpTopic(OptionsHelpTopic);
    SetClientSize(658, 431);

    // The left column holds the options; the buttons of a row sit at its right.
    const int L = 8, W = 340, BtnL = 262, BtnW = 90;
    AsYouTypeChkBx = MakeCheck(this, "Autocorrect as you &type", L, 8, W);
    InitCapsChkBx = MakeCheck(this, "Correct TWo INitial CApita&ls", L, 32, W);
    CapSentChkBx = MakeCheck(this, "Capitalize first letter of &sentences", L, 56, 250);
    CapSentExceptBtn = MakeButton(this, "Except&ions...", BtnL, 52, BtnW);
    CapsLockChkBx = MakeCheck(this, "Correct accidental use of &cAPS LOCK key", L, 80, W);
    RmvSpacesChkBx = MakeCheck(this, "Smart space &management", L, 104, 250);
    RulesBtn = MakeButton(this, "Rules...", BtnL, 100, BtnW);
    RplcQuotesChkBx = MakeCheck(this, "Replace \"quotes\" with", L, 128, W);
    // The position in this array is the value kept in the Quotes option. The arrays of radio
    // buttons here, in UpdateControls and in CheckClick must keep the same order.
    const char16_t* QuoteCaptions[4] = {u"\u201C \u201D", u"\u00AB \u00BB", u"\u201E \u201C",
                                        u"\u00BB \u00AB"};
    // Pointers to the members, so that the loop can store each new button in its own field.
    platform::TRadioButton** Radios[4] = {&SmartQuotesRadBtn, &FrQuotesRadBtn, &GerQuotesRadBtn,
                                          &GerGuillQuotesRadBtn};
    for (int i = 0; i < 4; ++i) {
        auto* R = new platform::TRadioButton(this);
        R->SetParent(this);
        R->SetCaptionW(QuoteCaptions[i]);
        R->Font().SetName("Times New Roman");
        R->SetBounds(L + 16 + i * 66, 150, 60, 17);
        *Radios[i] = R;
    }
    FmtUrlChkBx = MakeCheck(this, "Format Internet addresses with &hyperlinks", L, 176, W);
    OrdinalChkBx =
        MakeCheck(this, "Format ordinals (&1st, 2nd, etc) with superscript", L, 200, W);
    OrdinalBtn = MakeButton(this, "Ordi&nals...", L + 16, 224, BtnW);
    FileExtsBtn = MakeButton(this, "Supp&orted File Extensions...", L + 112, 224, 190);
    FractChkBx =
        MakeCheck(this, "Format fractions (1/2) with s&uperscript and subscript", L, 252, W);
    OtherExceptBtn = MakeButton(this, "Other E&xceptions...", L + 16, 276, 140);
    NumberingChkBx =
        MakeCheck(this, "Replace manual &bulleting or numbering with automatic", L, 304, W);
    MoreOptBtn = MakeButton(this, "More Options...", L + 16, 328, 140);

    RplcGrpBx = new platform::TGroupBox(this);
    RplcGrpBx->SetParent(this);
    RplcGrpBx->SetBounds(356, 4, 296, 386);
    RplcChkBx = MakeCheck(RplcGrpBx, "R&eplace text", 8, 16, 250);
    auto* RplcLbl = MakeLabel(RplcGrpBx, "&Replace:", 8, 40, 90);
    auto* WithLbl = MakeLabel(RplcGrpBx, "&With:", 104, 40, 90);
    RplcEdt = new TEdit(RplcGrpBx);
    RplcEdt->SetParent(RplcGrpBx);
    RplcEdt->SetBounds(8, 58, 90, 21);
    RplcEdt->SetMaxLength(MaxKeyLength);
    WithEdt = new TEdit(RplcGrpBx);
    WithEdt->SetParent(RplcGrpBx);
    WithEdt->SetBounds(104, 58, 158, 21);
    CharMapSpdBtn = MakeButton(RplcGrpBx, "", 266, 57, 22);
    CharMapSpdBtn->SetCaptionW(WideString(1, char16_t(0x03A9))); // a sign for the symbols
    CharMapSpdBtn->SetHint("Character map");
    CharMapSpdBtn->SetShowHint(true);
    // The access key of a label, such as Alt+R, moves the focus to the control named here.
    RplcLbl->SetFocusControl(RplcEdt);
    WithLbl->SetFocusControl(WithEdt);
    RplcLstBx = new platform::TListBox(RplcGrpBx);
    RplcLstBx->SetParent(RplcGrpBx);
    RplcLstBx->SetBounds(8, 86, 170, 260);
    // A long pair scrolls the list sideways rather than being cut.
    RplcLstBx->SetHorizontalScrollBar(true);
    AddBtn = MakeButton(RplcGrpBx, "&Add", 186, 86, 102);
    RplcBtn = MakeButton(RplcGrpBx, "Re&place", 186, 114, 102);
    DelBtn = MakeButton(RplcGrpBx, "&Delete", 186, 142, 102);
    RestoreBtn = MakeButton(RplcGrpBx, "Restore De&fault...", 186, 323, 102);
    SplchkChkBx = MakeCheck(
        this, "Spellchec&ker's \"Change All\" automatically adds associated words to this list",
        L, 396, 450);

    // One handler serves all these boxes and tells them apart by Sender. A new box needs a place
    // in this list, a line in CheckClick that stores it and one in UpdateControls that shows it.
    for (TCheckBox* C : {AsYouTypeChkBx, InitCapsChkBx, CapSentChkBx, CapsLockChkBx, RmvSpacesChkBx,
                         RplcQuotesChkBx, FmtUrlChkBx, OrdinalChkBx, FractChkBx, NumberingChkBx,
                         RplcChkBx, SplchkChkBx})
        C->OnClick = [this](platform::TObject* S) { CheckClick(S); };
    for (platform::TRadioButton* R :
         {SmartQuotesRadBtn, FrQuotesRadBtn, GerQuotesRadBtn, GerGuillQuotesRadBtn})
        R->OnClick = [this](platform::TObject* S) { CheckClick(S); };
    RplcEdt->OnChange = [this](platform::TObject*) { UpdateControls(false); };
    // True tells UpdateControls that the typing was in the With box, so that with an empty Replace
    // box the list can follow the replacement instead.
    WithEdt->OnChange = [this](platform::TObject*) { UpdateControls(true); };
    CharMapSpdBtn->OnClick = [this](platform::TObject*) { CharMapClick(); };
    RplcLstBx->OnClick = [this](platform::TObject*) { ListClick(); };
    AddBtn->OnClick = [this](platform::TObject*) { AddClick(); };
    RplcBtn->OnClick = [this](platform::TObject*) { ReplaceClick(); };
    DelBtn->OnClick = [this](platform::TObject*) { DeleteClick(); };
    RestoreBtn->OnClick = [this](platform::TObject*) { RestoreClick(); };
    CapSentExceptBtn->OnClick = [this](platform::TObject*) {
        EditList(FOptions->CapSentEx, "AutoCorrect Exceptions", "Do&n't capitalize after:", FLang,
                 OptionsHelpTopic, [](const std::string& S) {
                     // An exception is at least one character followed by a sentence end. "etc."
                     // passes, and so does "e.g.", since inner periods and hyphens are allowed;
                     // "etc" lacks the end and is refused.
                     if (S.size() < 2) return false;
                     const char Last = S.back();
                     if (Last != '!' && Last != '.' && Last != '?') return false;
                     const auto& Seps = AutocorrectSeparators();
                     // The last character was tested above and is left out here. The cast keeps
                     // characters from 0x80 up from giving a negative index where char is signed.
                     for (size_t i = 0; i + 1 < S.size(); ++i)
                         if (Seps[uint8_t(S[i])] && S[i] != '-' && S[i] != '.') return false;
                     return true;
                 });
    };
    OtherExceptBtn->OnClick = [this](platform::TObject*) {
        EditList(FOptions->OtherEx, "AutoCorrect Exceptions", "Do&n't correct:", FLang,
                 OptionsHelpTopic);
    };
    OrdinalBtn->OnClick = [this](platform::TObject*) {
        EditList(FOptions->Ordinals, "AutoCorrect Ordinals",
                 "&Superscript ordinals terminated with:", FLang, OrdinalsHelpTopic);
    };
    FileExtsBtn->OnClick = [](platform::TObject*) {
        // The extensions belong to the global options and to no language, hence the language 0 and
        // a handler without a capture. They are entered without the dot: "txt" is accepted, ".txt"
        // is not.
        EditList(Options.Autocorrect.FileExts, "Supported File Extensions", "File e&xtensions:", 0,
                 OptionsHelpTopic,
                 [](const std::string& S) { return !S.empty() && S.front() != '.'; });
    };
    // What this dialog writes on its own OK goes into the live options and is still taken back
    // when the outer dialog is cancelled.
    RulesBtn->OnClick = [this](platform::TObject*) { ShowAutocorrectRulesDialog(*FOptions); };
    MoreOptBtn->OnClick = [this](platform::TObject*) {
        ShowLangSpecificFlagsDialog(*FOptions, "AutoCorrect - Additional Options");
    };
    // The list is filled first because UpdateControls reads its selection and may scroll it.
    FillList(-1);
    UpdateControls();
}

TAutocorrectOptionsForm::~TAutocorrectOptionsForm() = default;

// Rebuilds the list so that row i shows pair i of RplcTxt. ListClick and DeleteClick use the row
// number as the pair's index, so the rows must not be sorted or filtered on their own. Select is
// the row to highlight, -1 for none.
void TAutocorrectOptionsForm::FillList(int Select) {
    RplcLstBx->Items().BeginUpdate();
    RplcLstBx->Clear();
    TReplaceText_Pair Pair;
    for (size_t i = 0; i < FOptions->RplcTxt.size(); ++i) {
        FOptions->GetPair(i, Pair);
        std::u16string Shown = Pair.Replacement;
        // Each "^s^" in a replacement is shown as a degree sign: "a^s^b" appears as "a°b". Only
        // the shown text changes. The search goes on from the place just replaced, which no longer
        // holds the marker, so the loop ends.
        for (size_t k = 0; (k = Shown.find(u"^s^", k)) != std::u16string::npos;)
            Shown.replace(k, 3, u"\u00B0");
        RplcLstBx->Items().AddW(platform::MultiByteToWide(FOptions->CodePage(), Pair.Key) + u"\t" +
                                Shown);
    }
    RplcLstBx->Items().EndUpdate();
    RplcLstBx->SetItemIndex(Select);
}

// Converts the typed text to the code page of the language, the form in which the keys are stored
// and looked up.
std::string TAutocorrectOptionsForm::ReplaceKey() const {
    return platform::WideToMultiByte(FOptions->CodePage(), RplcEdt->TextW());
}

// Builds the line as RplcTxt stores it, so that UpdateControls can tell by a plain comparison
// whether the boxes differ from the stored pair.
std::string TAutocorrectOptionsForm::PairLine() const {
    return ReplaceKey() + '\t' + EncodeStoredValue(WithEdt->TextW());
}

void TAutocorrectOptionsForm::UpdateControls(bool FromWith) {
    // Setting a control can fire its click or change handler, which leads back here. The flag
    // stops that, and it makes CheckClick ignore half-updated controls.
    if (FUpdating) return;
    FUpdating = true;
    const TAutocorrectOptions& A = Options.Autocorrect;
    AsYouTypeChkBx->SetChecked(A.AsYouType);
    InitCapsChkBx->SetChecked(A.IniCaps);
    CapSentChkBx->SetChecked(A.CapSent);
    CapSentExceptBtn->SetEnabled(A.CapSent);
    CapsLockChkBx->SetChecked(A.CapsLock);
    RmvSpacesChkBx->SetChecked(A.RmvSpcs);
    RulesBtn->SetEnabled(A.RmvSpcs);
    RplcQuotesChkBx->SetChecked(FOptions->AllowQuotes);
    platform::TRadioButton* Radios[4] = {SmartQuotesRadBtn, FrQuotesRadBtn, GerQuotesRadBtn,
                                         GerGuillQuotesRadBtn};
    for (int i = 0; i < 4; ++i) {
        Radios[i]->SetChecked(FOptions->Quotes == i);
        Radios[i]->SetEnabled(FOptions->AllowQuotes);
    }
    FmtUrlChkBx->SetChecked(A.FmtURL);
    OrdinalChkBx->SetChecked(A.SuperscriptOrdinals);
    // The box stays usable with an empty list of ordinals if the user can fill that list through
    // the Ordinals button.
    OrdinalChkBx->SetEnabled(!FOptions->Ordinals.empty() || FOptions->OrdinalsEditable);
    OrdinalBtn->SetVisible(FOptions->OrdinalsEditable);
    FractChkBx->SetChecked(A.ScriptFract);
    NumberingChkBx->SetChecked(A.AutoLists);
    RplcChkBx->SetChecked(A.ReplTxt);
    SplchkChkBx->SetChecked(A.SplChkrAdds);
    MoreOptBtn->SetVisible(FOptions->FlagsIndex >= 0);

    const std::string Key = ReplaceKey();
    // At is the index of the pair with this key, negative when there is none. An empty key is not
    // looked up.
    const int32_t At = Key.empty() ? -1 : FOptions->FindReplacement(Key);
    // Add and Replace are never enabled together: Add needs a key without a pair, Replace a key
    // whose stored line differs from the boxes. For an unchanged pair both are off. ButtonsClick
    // also reads Add's state as the sign of a pair not yet added.
    AddBtn->SetEnabled(!Key.empty() && At < 0);
    RplcBtn->SetEnabled(At >= 0 && FOptions->RplcTxt[size_t(At)] != PairLine());
    DelBtn->SetEnabled(RplcLstBx->ItemIndex() >= 0);
    // The list follows the typing without selecting.
    int Top = -1;
    // With "te" typed, the first pair whose key starts with "te" is scrolled to the top. Without
    // such a pair the list stays where it is.
    if (!Key.empty()) {
        for (size_t i = 0; i < FOptions->RplcTxt.size() && Top < 0; ++i)
            if (KeyOfLine(FOptions->RplcTxt[i]).rfind(Key, 0) == 0) Top = int(i);
    } else if (FromWith && !WithEdt->TextW().empty()) {
        const std::u16string With = WithEdt->TextW();
        // Looks for the replacement that shares the longest beginning with the typed text. For
        // "their" both "the" and "there" share three characters, and the strict comparison keeps
        // the one listed first. If not even the first character matches anywhere, Top stays -1.
        size_t Best = 0;
        TReplaceText_Pair Pair;
        for (size_t i = 0; i < FOptions->RplcTxt.size(); ++i) {
            FOptions->GetPair(i, Pair);
            size_t n = 0;
            while (n < With.size() && n < Pair.Replacement.size() && With[n] == Pair.Replacement[n])
                ++n;
            if (n > Best) {
                Best = n;
                Top = int(i);
            }
        }
    }
    if (Top >= 0) RplcLstBx->SetTopIndex(Top);
    FUpdating = false;
}

void TAutocorrectOptionsForm::CheckClick(platform::TObject* Sender) {
    if (FUpdating) return;
    TAutocorrectOptions& A = Options.Autocorrect;
    if (Sender == AsYouTypeChkBx) A.AsYouType = AsYouTypeChkBx->Checked();
    if (Sender == InitCapsChkBx) A.IniCaps = InitCapsChkBx->Checked();
    if (Sender == CapSentChkBx) A.CapSent = CapSentChkBx->Checked();
    if (Sender == CapsLockChkBx) A.CapsLock = CapsLockChkBx->Checked();
    if (Sender == RmvSpacesChkBx) A.RmvSpcs = RmvSpacesChkBx->Checked();
    if (Sender == RplcQuotesChkBx) FOptions->AllowQuotes = RplcQuotesChkBx->Checked();
    if (Sender == FmtUrlChkBx) A.FmtURL = FmtUrlChkBx->Checked();
    if (Sender == OrdinalChkBx) A.SuperscriptOrdinals = OrdinalChkBx->Checked();
    if (Sender == FractChkBx) A.ScriptFract = FractChkBx->Checked();
    if (Sender == NumberingChkBx) A.AutoLists = NumberingChkBx->Checked();
    if (Sender == RplcChkBx) A.ReplTxt = RplcChkBx->Checked();
    if (Sender == SplchkChkBx) A.SplChkrAdds = SplchkChkBx->Checked();
    platform::TRadioButton* Radios[4] = {SmartQuotesRadBtn, FrQuotesRadBtn, GerQuotesRadBtn,
                                         GerGuillQuotesRadBtn};
    // Only a button that is now checked sets the style, so one that reports being switched off
    // does not overwrite the new choice.
    for (uint8_t i = 0; i < 4; ++i)
        if (Sender == Radios[i] && Radios[i]->Checked()) FOptions->Quotes = i;
    // A click can change what else is usable: the Exceptions button follows sentence capitals,
    // Rules follows space management and the four quote styles follow quote replacement.
    UpdateControls();
}

void TAutocorrectOptionsForm::SetReplaceText(const std::string& Text) {
    RplcEdt->SetTextW(platform::AnsiToWideAcp(Text));
    // ShowAutocorrectOptionsDialog calls this before the window is shown, when the box may not be
    // able to take the focus yet.
    if (WithEdt->CanFocus()) WithEdt->SetFocus();
    UpdateControls();
}

void TAutocorrectOptionsForm::ListClick() {
    const int i = RplcLstBx->ItemIndex();
    // Filling the two boxes fires their change handlers. The flag holds these off, so that the
    // buttons are not judged with the new key beside the old replacement; the one call at the end
    // sees both.
    FUpdating = true;
    if (i < 0 || size_t(i) >= FOptions->RplcTxt.size()) {
        RplcEdt->Clear();
        WithEdt->Clear();
    } else {
        TReplaceText_Pair Pair;
        FOptions->GetPair(size_t(i), Pair);
        RplcEdt->SetTextW(platform::MultiByteToWide(FOptions->CodePage(), Pair.Key));
        WithEdt->SetTextW(Pair.Replacement);
        // With the whole key selected, the next typed character starts a new one.
        RplcEdt->SelectAll();
    }
    FUpdating = false;
    UpdateControls();
}

void TAutocorrectOptionsForm::CharMapClick() {
    // The symbols of a font that has most of them, else of Arial.
    std::string Face =
        FontManager && FontManager->IndexOfFamily("Arial Unicode MS") >= 0 ? "Arial Unicode MS"
                                                                            : "Arial";
    const int32_t Code = PickSymbol(Face, 0, nullptr, 1);
    // Zero or less means no symbol was picked. A code above 0xFFFF would need two UTF-16 units,
    // while the line below writes a single one.
    if (Code <= 0 || Code > 0xFFFF) return;
    // The symbol replaces the selected text, or goes in at the caret when nothing is selected.
    WithEdt->SetSelTextW(WideString(1, char16_t(Code)));
    WithEdt->SetFocus();
    UpdateControls(true);
}

void TAutocorrectOptionsForm::AddClick() {
    const std::string Key = ReplaceKey();
    // The same condition that enables the Add button; here it keeps an existing pair from being
    // overwritten under the name of adding.
    if (Key.empty() || FOptions->FindReplacement(Key) >= 0) return;
    FOptions->SetReplacementW(Key, WithEdt->TextW());
    // The row is found by looking the key up again, since the pair's place in the list is known
    // only after it has been stored.
    FillList(FOptions->FindReplacement(Key));
    UpdateControls();
}

void TAutocorrectOptionsForm::ReplaceClick() {
    const std::string Key = ReplaceKey();
    // Only an existing pair is replaced; a new key has to go through AddClick.
    if (FOptions->FindReplacement(Key) < 0) return;
    FOptions->SetReplacementW(Key, WithEdt->TextW());
    FillList(FOptions->FindReplacement(Key));
    UpdateControls();
}

void TAutocorrectOptionsForm::DeleteClick() {
    const int i = RplcLstBx->ItemIndex();
    if (i < 0 || size_t(i) >= FOptions->RplcTxt.size()) return;
    FOptions->DeletePair(size_t(i));
    const int Count = int(FOptions->RplcTxt.size());
    // The row that moves up into the gap is selected, or the last one if the end was deleted.
    // Deleting row 4 of five leaves four pairs and selects row 3.
    FillList(Count == 0 ? -1 : std::min(i, Count - 1));
    // Puts the newly selected pair into the boxes, or empties them when no pair is left, and
    // refreshes the buttons.
    ListClick();
}

void TAutocorrectOptionsForm::RestoreClick() {
    if (ShowMsgDlg(RestoreDefaultText, mtConfirmation, mbYesNo) != platform::mrYes) return;
    // This acts on the live options right away, but cancelling the dialog still brings the former
    // pairs back from FCopy.
    FOptions->RestoreDefaultPairs();
    FillList(-1);
    UpdateControls();
}

void TAutocorrectOptionsForm::ButtonsClick(platform::TObject* Sender) {
    // The base class sets the modal result first; the answer below can then withdraw it.
    TStdDlgForm::ButtonsClick(Sender);
    auto* B = dynamic_cast<TDlgButton*>(Sender);
    // An enabled Add button means that the Replace box holds a key that is not in the list. Only
    // OK asks about it, since the other ways out discard the changes anyway.
    if (!B || B->Kind() != dbkOK || !AddBtn->Enabled()) return;
    std::string Text = CloseWithoutAddingText;
    Text.replace(Text.find("%s"), 2, platform::WideToUtf8(RplcEdt->TextW()));
    // The result mrNone keeps the dialog open, so that the user can still add the pair. Any other
    // answer lets it close.
    if (ShowOptionalMsgDlg(Text, mtConfirmation, CloseWithoutAddingQuestion) == platform::mrNo)
        SetModalResult(platform::mrNone);
}

void TAutocorrectOptionsForm::Restore() {
    // The copy is assigned into the manager's object rather than put in its place, so pointers and
    // references to these options stay valid.
    FOptions->Assign(*FCopy);
    Options.Autocorrect = FSavedGlobal;
}

bool ShowAutocorrectOptionsDialog(uint32_t Lang, const std::string& ReplaceText) {
    std::unique_ptr<TAutocorrectOptionsForm> Form(new TAutocorrectOptionsForm(nullptr, Lang));
    if (!ReplaceText.empty()) Form->SetReplaceText(ReplaceText);
    // This covers the window's close box as well as Cancel: whatever is not OK takes all changes
    // back.
    if (Form->ShowModal() != platform::mrOk) {
        Form->Restore();
        return false;
    }
    // The lexicons are reloaded only after OK and only if a spellcheck manager exists.
    if (SpellcheckManagerExists()) GetSpellcheckManager().ReloadLexicons();
    return true;
}

// ---- TAutocorrectRulesForm ----------------------------------------------------------------

TAutocorrectRulesForm::TAutocorrectRulesForm(TComponent* AOwner, TAutocorrectLangOptions& O)
    : TStdDlgForm(AOwner), FOptions(O) {
    SetCaption("Smart Space Management");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetHelpTopic(RulesHelpTopic);
    SetClientSize(420, 180);
    MakeLabel(this, "Space &BEFORE the following punctuation signs:", 8, 8, 400);
    RightAdjEdt = new TEdit(this);
    RightAdjEdt->SetParent(this);
    RightAdjEdt->SetBounds(8, 26, 404, 21);
    RightAdjEdt->Font().SetName("Times New Roman");
    // SepR belongs to the BEFORE box and SepL to the AFTER box; Apply writes them back in the same
    // pairing.
    RightAdjEdt->SetTextW(SeparatorText(O.SepR));
    MakeLabel(this, "Space &AFTER the following punctuation signs:", 8, 56, 400);
    LeftAdjEdt = new TEdit(this);
    LeftAdjEdt->SetParent(this);
    LeftAdjEdt->SetBounds(8, 74, 404, 21);
    LeftAdjEdt->Font().SetName("Times New Roman");
    LeftAdjEdt->SetTextW(SeparatorText(O.SepL));
    TwoSpacesChkBx = MakeCheck(this, "Allow double &space between sentences", 8, 104, 400);
    TwoSpacesChkBx->SetChecked(O.TwoSentSpcs);
    NonbrSpcsChkBx = MakeCheck(this, "Use &nonbreaking spaces when required", 8, 126, 400);
    NonbrSpcsChkBx->SetChecked(O.NonbrSpcs);
}

void TAutocorrectRulesForm::Apply() {
    // Both tables are rebuilt from the text alone, so deleting a sign from a box sets its entry to
    // 1. This runs only after OK; until then the options are untouched.
    TableFromText(FOptions.SepR, RightAdjEdt->TextW());
    TableFromText(FOptions.SepL, LeftAdjEdt->TextW());
    FOptions.TwoSentSpcs = TwoSpacesChkBx->Checked();
    FOptions.NonbrSpcs = NonbrSpcsChkBx->Checked();
}

// The parameter hides the global Options inside this function; here the name means the options of
// one language.
bool ShowAutocorrectRulesDialog(TAutocorrectLangOptions& Options) {
    std::unique_ptr<TAutocorrectRulesForm> Form(new TAutocorrectRulesForm(nullptr, Options));
    if (Form->ShowModal() != platform::mrOk) return false;
    Form->Apply();
    return true;
}

// ---- TLangSpecificFlagsForm ---------------------------------------------------------------

TLangSpecificFlagsForm::TLangSpecificFlagsForm(TComponent* AOwner, TAutocorrectLangOptions& O,
                                               const std::string& Caption)
    : TStdDlgForm(AOwner), FOptions(O) {
    SetCaption(Caption);
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientSize(416, 112);
    ChkLstBx = new platform::TCheckListBox(this);
    ChkLstBx->SetParent(this);
    ChkLstBx->SetBounds(8, 8, 400, 64);
    ChkLstBx->Font().SetName("Arial");
    // An index outside the table, such as -1 for a language without flags of its own, leaves the
    // list empty.
    if (O.FlagsIndex >= 0 && size_t(O.FlagsIndex) < AutocorrectLangFlags.size()) {
        const TLangSpecificFlags& Entry = AutocorrectLangFlags[size_t(O.FlagsIndex)];
        FCount = Entry.Count;
        for (int i = 0; i < FCount; ++i) {
            ChkLstBx->Items().Add(std::string(Entry.Captions[size_t(i)]));
            // Row i stands for bit i of Flags: the value 5 checks rows 0 and 2.
            ChkLstBx->SetChecked(i, (O.Flags & (1u << i)) != 0);
        }
    }
}

void TLangSpecificFlagsForm::Apply() {
    // Only the bits that have a row are written; those from FCount up keep their value.
    for (int i = 0; i < FCount; ++i) {
        if (ChkLstBx->Checked(i))
            FOptions.Flags |= 1u << i;
        else
            FOptions.Flags &= ~(1u << i);
    }
}

bool ShowLangSpecificFlagsDialog(TAutocorrectLangOptions& Options, const std::string& Caption) {
    std::unique_ptr<TLangSpecificFlagsForm> Form(
        new TLangSpecificFlagsForm(nullptr, Options, Caption));
    if (Form->ShowModal() != platform::mrOk) return false;
    Form->Apply();
    return true;
}

// ---- TAutocorrectForm (the notice) --------------------------------------------------------

TAutocorrectForm::TAutocorrectForm(TComponent* AOwner) : TFormEx(AOwner) {
    SetBorderStyle(bsDialog);
    SetHelpTopic(NoticeHelpTopic);
    SetClientSize(474, 87);
    // At the bottom of the main window, above the status bar: the corrections it asks about
    // stay in view above it.
    if (const auto& Place = FoundationUiHooks().PlaceFormAtBottom)
        Place(this, true);
    else
        SetPosition(poScreenCenter);
    MakeLabel(this, "Suggested correction:", 8, 6, 200);
    Correct2Lbl = MakeLabel(this, "", 8, 22, 360);
    // MakeLabel gives a height of 16; the text of a correction may have line breaks and gets more
    // room.
    Correct2Lbl->SetBounds(8, 22, 360, 30);
    Correct2Lbl->Font().SetName("Arial");
    Correct2Lbl->Font().SetStyle({platform::fsBold});
    AddExceptSpdBtn = MakeButton(this, "+", 400, 22, 30);
    OptSpdBtn = MakeButton(this, "...", 436, 22, 30);
    OptSpdBtn->SetHint("Options");
    // Button i answers i + 1, from 1 for Accept to 6 for Cancel, and 0 means that no answer has
    // come yet. The captions, the buttons and the answer codes that callers compare must therefore
    // stay in one order.
    const char* Captions[6] = {"&Accept", "Accept A&ll", "A&utoCorrect All",
                               "&Reject", "R&eject All", "Cancel"};
    TButton** Buttons[6] = {&AcceptBtn, &AcceptAllBtn, &AutoCorrAllBtn,
                            &RejectBtn, &RejectAllBtn, &CancelBtn};
    for (int i = 0; i < 6; ++i) {
        *Buttons[i] = MakeButton(this, Captions[i], 4 + i * 78, 58, 74);
        (*Buttons[i])->OnClick = [this, i](platform::TObject*) { Result = i + 1; };
    }
    AcceptBtn->SetDefault(true);
    CancelBtn->SetCancel(true); // Escape cancels the run
    AddExceptSpdBtn->OnClick = [this](platform::TObject*) {
        TAutocorrectLangOptions& O = GetAutocorrectManager().GetLangOptions(Lang);
        // A word already among the exceptions is not added twice. The current correction is then
        // rejected, as the user has just declared the word correct.
        if (!Word.empty() && std::find(O.OtherEx.begin(), O.OtherEx.end(), Word) == O.OtherEx.end())
            O.OtherEx.push_back(Word);
        Result = anrReject;
    };
    // Opening the options gives no answer: Result stays 0 and the notice goes on waiting.
    OptSpdBtn->OnClick = [this](platform::TObject*) { ShowAutocorrectOptionsDialog(Lang); };
}

int TAutocorrectForm::Ask(TDoc& Doc, const std::string& RuleText, const std::string& AWord,
                          uint32_t ALang, bool PollOnly) {
    // While the run only polls there is no correction to decide on, so Cancel is the one answer
    // left.
    for (TButton* B : {AcceptBtn, AcceptAllBtn, AutoCorrAllBtn, RejectBtn, RejectAllBtn})
        B->SetEnabled(!PollOnly);
    OptSpdBtn->SetVisible(!PollOnly);
    if (PollOnly) {
        // A notice that is not on screen cannot be cancelled, so no messages are handled for it.
        if (!Visible()) return anrNone;
        Result = 0;
        // Handles the messages already waiting and returns without blocking, so a long run can be
        // cancelled between its steps. Any answer other than Cancel is ignored.
        platform::Application->ProcessMessages();
        return Result == anrCancel ? anrCancel : anrNone;
    }
    Lang = ALang;
    Word = AWord;
    SetCaption("AutoCorrect: " + LanguageNameOf(Lang));
    std::string Shown = RuleText;
    // Paragraph ends in the rule's text become line feeds, which the label shows as line breaks.
    std::replace(Shown.begin(), Shown.end(), '\r', '\n');
    Correct2Lbl->SetCaptionW(platform::Utf8ToWide(Shown));
    AddExceptSpdBtn->SetVisible(!Word.empty());
    AddExceptSpdBtn->SetHint("Add \"" + Word + "\" to the exceptions");
    // The correction shows selected in the document (never by undoing it there).
    const TDocRange& R = AutocorrectReport().Changed;
    // A reported range whose first paragraph is not in this document is not selected; the question
    // is still asked.
    if (R.From.Par >= 0 && R.From.Par < Doc.ParCount())
        Doc.SetSelection(R.From.Par, R.From.Char, R.To.Par, R.To.Char, 0);
    // Clears the answer to the question before, which would otherwise end the loop below at once.
    Result = 0;
    Show();
    // The notice has the keys, with Accept highlighted: Enter or Space accepts, Escape ends
    // the run.
    SetActiveControl(AcceptBtn);
    SetFocus();
    // The notice waits for its answer like a modal window does: those who answer modal
    // windows (the application's observers) hear of it once it shows.
    PostCall([this] {
        // The call runs later from the message loop. By then the notice may have been answered or
        // hidden, and nobody is to be told of a question that is over.
        if (Result == 0 && Visible()) platform::Application->NotifyModalBegin(this);
    });
    // The button handlers set Result while HandleMessage runs, and that ends the loop. A notice
    // hidden without an answer, as by its close box, counts as Cancel; without this test the loop
    // would wait for a click that cannot come.
    while (Result == 0) {
        if (!Visible()) {
            Result = anrCancel;
            break;
        }
        platform::Application->HandleMessage();
    }
    // The selection only served to show the correction and is removed whatever the answer was.
    Doc.ClearSelection(0);
    return Result;
}

void TAutocorrectForm::DocumentRunning(bool Running) {
    using platform::Screen;
    // While a document is being corrected the other windows are disabled, so that the user cannot
    // change the text under the running correction. A call with true must be followed by one with
    // false, or they stay disabled.
    if (Running) {
        FDisabled.clear();
        for (int i = 0; i < Screen->FormCount(); ++i) {
            platform::TForm* F = Screen->Forms(i);
            // Forms inside another form go with their parent. A window that is already disabled is
            // not noted down, so the end of the run does not enable what someone else had switched
            // off.
            if (F == this || F->Parent() || !F->Visible() || !F->Enabled()) continue;
            F->SetEnabled(false);
            FDisabled.push_back(F);
        }
        return;
    }
    // Only forms that still exist are enabled again (a window may have gone meanwhile).
    for (int i = 0; i < Screen->FormCount(); ++i) {
        platform::TForm* F = Screen->Forms(i);
        // The remembered pointers are only compared, not followed, so one whose form is gone does
        // no harm.
        if (std::find(FDisabled.begin(), FDisabled.end(), F) != FDisabled.end())
            F->SetEnabled(true);
    }
    FDisabled.clear();
    // The notice hides only after the other windows are enabled again, so that one of them can
    // become active.
    if (Visible()) Hide();
    if (platform::TForm* Main = platform::Application->MainForm(); Main && Main->Visible())
        Main->SetFocus();
}

namespace {
std::unique_ptr<TAutocorrectForm> NoticeForm;
}

TAutocorrectForm& AutocorrectNotice() {
    // The window is made on first use and kept between questions. The reference is valid until
    // FreeAutocorrectNotice; a later call makes a new window.
    if (!NoticeForm) NoticeForm.reset(new TAutocorrectForm(nullptr));
    return *NoticeForm;
}

void FreeAutocorrectNotice() {
    NoticeForm.reset();
}

// ---- Commands -----------------------------------------------------------------------------

void AddAutocorrectCommands(TPanelCommandWindows& Table) {
    // The language of the text about to be typed; if the format has none, the language of the
    // user's locale is taken.
    auto TypingLanguage = [](TDoc& Doc) {
        const int32_t L = Doc.TypingFormat.Language;
        return uint32_t(L == NotSet || L <= 0 ? int32_t(platform::UserDefaultLcid()) : L);
    };
    Table.Add(cmAutocorrectOptions, {nullptr, [TypingLanguage](TCommandManager& M, const void*) {
                                         TDoc* Doc = M.GetCommandDoc();
                                         if (!Doc) return false;
                                         ShowAutocorrectOptionsDialog(TypingLanguage(*Doc));
                                         return true;
                                     }});
    // "More..." of the spelling menu's AutoCorrect entries: the word at the caret (or the
    // selected text) goes into the Replace box.
    Table.Add(cmSpellMoreAutocorrect, {nullptr, [TypingLanguage](TCommandManager& M, const void*) {
                                           TDoc* Doc = M.GetCommandDoc();
                                           if (!Doc) return false;
                                           std::string Word;
                                           // A selection has priority over the word at the caret.
                                           // If the caret is at no word, Word stays empty and the
                                           // dialog opens with an empty Replace box.
                                           if (Doc->HasSingleSelection()) {
                                               Doc->GetRangeText(*Doc->Selection->First(), Word);
                                           } else {
                                               TDocSpan Span;
                                               Doc->GetWordAt(Doc->Caret, Span);
                                               if (Span.Count > 0) Doc->GetSpanText(Span, Word);
                                           }
                                           if (Word.size() > size_t(MaxKeyLength))
                                               Word.resize(size_t(MaxKeyLength));
                                           // The language of the text at the caret decides whose
                                           // pairs are shown, as the word comes from there; the
                                           // typing language is only the fallback.
                                           TCharFormat F;
                                           Doc->GetCharFormatAt(Doc->Caret, F);
                                           const uint32_t Lang =
                                               F.Language == NotSet || F.Language <= 0
                                                   ? TypingLanguage(*Doc)
                                                   : uint32_t(F.Language);
                                           ShowAutocorrectOptionsDialog(Lang, Word);
                                           return true;
                                       }});
    Table.Add(cmAutoCorrect, {nullptr, [](TCommandManager& M, const void*) {
                                  TDoc* Doc = M.GetCommandDoc();
                                  if (!Doc) return false;
                                  AutocorrectDocument(*Doc);
                                  return true;
                              }});
}

} // namespace mv
