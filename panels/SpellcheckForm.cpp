/*
 * Shows a modal dialog for one misspelt word or doubled pair and turns the user's button into an
 * answer for the spellcheck run. The form fills its controls from the query, the buttons lead to
 * Act, and Act writes the replacement back into the same query, records the answer in Chosen and
 * ends the modal loop. Words in the query are in the checker's code page while the controls hold
 * UTF-8, so text crosses between them through ToText and FromText. The command at the end finishes
 * the word being typed and then starts the interactive run over the document.
 */
#include "panels/SpellcheckForm.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "document/Doc.h"
#include "document/Services.h"
#include "docwindow/DocForm.h"
#include "foundation/CodePages.h"
#include "foundation/CommandIds.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/ui/Hooks.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Keys.h"
#include "panels/PanelCommands.h"
#include "panels/UiNames.h"
#include "platform/base/Encoding.h"
#include "proofing/Autocorrect.h"
#include "proofing/SpellWords.h"
#include "shell/commands/CommandManager.h"

namespace mv {

const char* const SpellcheckCaptionFmt = "Spellcheck - %s";
const char* const NoSuggestionsText = "(no suggestions)";

namespace {

constexpr const char* WholeDocumentQuestion =
    "This function requires spellchecking of the entire document.\r\rDo you want Mervolin to "
    "start spellchecking the whole document?";

const char* const NoUserDictionaryFmt =
    "No custom dictionary is currently available for this language (%s). Would you like to "
    "create one?";
const char* const SpecifyWordText = "Please specify the word you want added to the dictionary.";
constexpr int32_t SpellcheckHelpTopic = 20000;
constexpr int SpellcheckHintPauseFactor = 3, SpellcheckHintShowFactor = 4;

// Fills one or two %s places. A format with a single %s ignores B, and a result over 511 bytes is
// cut to fit the buffer.
std::string Format(const char* Fmt, const std::string& A, const std::string& B = {}) {
    char Buf[512];
    std::snprintf(Buf, sizeof Buf, Fmt, A.c_str(), B.c_str());
    return Buf;
}

// Drops the directory and the last extension for display: "dicts/my.words.lex" becomes "my.words".
std::string StemOf(const std::string& Path) {
    return std::filesystem::path(Path).stem().string();
}

} // namespace

TSpellcheckForm::TSpellcheckForm(TComponent* AOwner, TSpellcheckQuery& Query)
    : TFormEx(AOwner), Q(Query) {
    SetCaption(Format(SpellcheckCaptionFmt, GetLanguageName(uint32_t(Q.Language))));
    SetHelpTopic(SpellcheckHelpTopic);
    SetBorderStyle(bsDialog);
    SetClientSize(520, 268);
    // Centred over the main window with its bottom just above the status bar, so that the
    // word it asks about stays in view above it.
    if (const auto& Place = FoundationUiHooks().PlaceFormAtBottom)
        Place(this, true);
    else
        SetPosition(poScreenCenter);
    MisspeltWordLbl = new TLabel(this);
    MisspeltWordLbl->SetParent(this);
    MisspeltWordLbl->SetCaption(Q.Doubled ? "&Doubled words:" : "&Missing from the dictionary:");
    MisspeltWordLbl->SetBounds(8, 8, 250, 16);
    MisspeltWordEdt = new TEdit(this);
    MisspeltWordEdt->SetParent(this);
    MisspeltWordEdt->SetBounds(8, 26, 250, 21);
    MisspeltWordEdt->SetReadOnly(true);
    MisspeltWordEdt->SetMaxLength(63);
    MisspeltWordEdt->SetText(ToText(Q.Word));
    auto* RplcLbl = new TLabel(this);
    RplcLbl->SetParent(this);
    RplcLbl->SetCaption("Suggested &replacement:");
    RplcLbl->SetBounds(8, 54, 250, 16);
    RplcWithEdt = new TEdit(this);
    RplcWithEdt->SetParent(this);
    RplcWithEdt->SetBounds(8, 72, 250, 21);
    RplcWithEdt->SetMaxLength(63);
    RplcWithEdt->SetText(ToText(Q.Replacement));
    // Attached only after the first SetText, because UpdateActionHints uses the buttons and the
    // dictionary list, which do not exist yet at this point.
    RplcWithEdt->OnChange = [this](TObject*) { UpdateActionHints(); };
    // The navigation keys in the replacement box move through the suggestions.
    RplcWithEdt->OnKeyDown = [this](TObject*, uint16_t& Key, TShiftState) {
        // A key that moved the selection is cleared so that the edit does not also act on it.
        if (MoveInSuggestions(Key)) Key = 0;
    };
    SuggestLstBx = new TListBox(this);
    SuggestLstBx->SetParent(this);
    SuggestLstBx->SetBounds(8, 98, 250, 130);
    // A doubled pair has a single remedy, so its replacement is the only line offered.
    if (Q.Doubled) {
        SuggestLstBx->Items().Add(ToText(Q.Replacement));
    } else {
        for (const std::string& S : Q.Suggestions.Items)
            SuggestLstBx->Items().Add(ToText(S));
    }
    // The placeholder goes into a disabled list. The click handlers and MoveInSuggestions test
    // Enabled first, so this text never reaches the replacement box.
    if (SuggestLstBx->Count() == 0) {
        SuggestLstBx->Items().Add(NoSuggestionsText);
        SuggestLstBx->SetEnabled(false);
    } else {
        // When the replacement is not among the suggestions, IndexOf yields -1 and no line is
        // selected.
        SuggestLstBx->SetItemIndex(SuggestLstBx->Items().IndexOf(ToText(Q.Replacement)));
    }
    // The word, its replacement and the suggestions show in the language's character set.
    for (TWinControl* C :
         std::initializer_list<TWinControl*>{MisspeltWordEdt, RplcWithEdt, SuggestLstBx})
        SetFontCharsetForLang(C->Font(), uint32_t(Q.Language));
    SuggestLstBx->OnClick = [this](TObject*) {
        if (SuggestLstBx->Enabled() && SuggestLstBx->ItemIndex() >= 0)
            RplcWithEdt->SetText(SuggestLstBx->Items().Strings(SuggestLstBx->ItemIndex()));
    };
    // Act takes the replacement from the edit, not from the list, so a double click does the same
    // as the Change button.
    SuggestLstBx->OnDblClick = [this](TObject*) {
        if (SuggestLstBx->Enabled() && SuggestLstBx->ItemIndex() >= 0) Act(aChange);
    };

    // One row for each button: the member to fill, the caption, the TAction value and the top
    // edge. The action goes into both the tag and the click handler.
    struct TButtonDef {
        TButton** Button;
        const char* Caption;
        int Action;
        int Top;
    };
    const TButtonDef Buttons[] = {
        {&ChangeBtn, "&Change", aChange, 8},
        {&ChangeAllBtn, "C&hange All", aChangeAll, 36},
        {&IgnoreBtn, "&Ignore", aIgnore, 64},
        {&IgnoreAllBtn, "Ignore A&ll", aIgnoreAll, 92},
        {&AddToLexBtn, "&Add Document Word to Dictionary", aAddWord, 126},
        {&AddReplacementToLexBtn, "Add Sugg. R&eplacement to Dictionary", aAddReplacement, 154},
        {&EditLexBtn, "E&dit...", aEdit, 184},
        {&CancelBtn, "Cancel", aCancel, 236},
    };
    // Each handler copies the action into A, since the table is gone once the constructor returns.
    // B must not be captured by reference.
    for (const TButtonDef& B : Buttons) {
        *B.Button = new TButton(this);
        (*B.Button)->SetParent(this);
        (*B.Button)->SetCaption(B.Caption);
        (*B.Button)->SetBounds(268, B.Top, 244, 24);
        (*B.Button)->SetTag(B.Action);
        (*B.Button)->OnClick = [this, A = B.Action](TObject*) { Act(A); };
    }
    // The loop made this button full width. Here it shrinks to share its row with the dictionary
    // list: the list ends at 268 + 158 = 426, the button starts at 432 and ends at 512, level with
    // the buttons above.
    EditLexBtn->SetBounds(432, 184, 80, 24);
    ChangeBtn->SetDefault(true);
    CancelBtn->SetCancel(true);
    LexCmbBx = new TComboBox(this);
    LexCmbBx->SetParent(this);
    LexCmbBx->SetBounds(268, 186, 158, 21);
    LexCmbBx->SetStyle(csDropDownList);
    TSpellchecker* SC = Q.Checker;
    const bool Editable = SC && !SC->EditableLexicons().empty();
    if (Editable) {
        // The rows keep the order of EditableLexicons, because the row number is later passed to
        // the checker as the dictionary index. Sorting this list would send words to the wrong
        // dictionary.
        for (const auto& E : SC->EditableLexicons())
            LexCmbBx->Items().Add(StemOf(E.Name));
        // The remembered index may no longer fit: with two dictionaries left, a stored 4 selects
        // row 1.
        LexCmbBx->SetItemIndex(
            std::clamp(SC->CurrentUserDictionary, 0, LexCmbBx->Items().Count() - 1));
    }
    LexCmbBx->SetEnabled(Editable);
    // A check of the one word from the spelling menu has no other occurrence to go on to.
    IgnoreBtn->SetEnabled(!GetSpellcheckManager().SingleWordCheck);
    EditLexBtn->SetEnabled(Editable);
    LexCmbBx->OnChange = [this](TObject*) { UpdateActionHints(); };
    SetActiveControl(RplcWithEdt);
    RplcWithEdt->SelectAll();
    // The first call, made now that every control it reads exists.
    UpdateActionHints();
}

// Without a checker there is no code page to convert from, so the word passes through unchanged.
// FromText does the same in the other direction.
std::string TSpellcheckForm::ToText(const std::string& Word) const {
    if (!Q.Checker) return Word;
    return platform::WideToUtf8(Q.Checker->CodePage().Widen(Word));
}

std::string TSpellcheckForm::FromText(const std::string& Text) const {
    if (!Q.Checker) return Text;
    return platform::WideToMultiByte(Q.Checker->CodePage().CodePage(), platform::Utf8ToWide(Text));
}

// Returns true for a handled key even when the selection is already at an end, so the caller still
// swallows it. The page size assumes rows 16 high: a list of height 130 gives 130 / 16 - 1 = 7.
bool TSpellcheckForm::MoveInSuggestions(uint16_t Key) {
    if (!SuggestLstBx->Enabled() || SuggestLstBx->Count() == 0) return false;
    const int Count = SuggestLstBx->Count(), Page = std::max(1, SuggestLstBx->Height() / 16 - 1);
    const int At = SuggestLstBx->ItemIndex();
    int To;
    switch (Key) {
    case platform::VK_UP:
        To = At < 0 ? 0 : At - 1;
        break;
    case platform::VK_DOWN:
        To = At + 1;
        break;
    case platform::VK_PRIOR:
        To = At - Page;
        break;
    case platform::VK_NEXT:
        To = At < 0 ? Page - 1 : At + Page;
        break;
    default:
        return false;
    }
    To = std::clamp(To, 0, Count - 1);
    SuggestLstBx->SetItemIndex(To);
    RplcWithEdt->SetText(SuggestLstBx->Items().Strings(To));
    RplcWithEdt->SelectAll();
    return true;
}

void TSpellcheckForm::UpdateActionHints() {
    const std::string W = MisspeltWordEdt->Text(), R = RplcWithEdt->Text();
    ChangeBtn->SetHint(Format("Replace current document occurence of \"%s\" with \"%s\"", W, R));
    ChangeAllBtn->SetHint(Format("Replace all document occurences of \"%s\" with \"%s\"", W, R));
    IgnoreBtn->SetHint(Format("Ignore current document occurence of \"%s\"", W));
    IgnoreAllBtn->SetHint(Format("Ignore all document occurences of \"%s\"", W));
    // This local Chosen means that a dictionary is selected, and hides the member of the same name
    // that holds the dialog's answer. Without a dictionary the two Add buttons lose their hints
    // but stay usable, since EnsureUserDictionary can create one.
    const bool Chosen = LexCmbBx->ItemIndex() >= 0;
    AddToLexBtn->SetHint(Chosen ? Format("Add document word \"%s\" to current user dictionary", W)
                                : "");
    AddReplacementToLexBtn->SetHint(
        Chosen && !R.empty()
            ? Format("Suggested replacement \"%s\"\ris added to the current user dictionary\r"
                     "and substitutes for the document word",
                     R)
            : "");
}

// True means that the checker exists and has at least one editable dictionary, so callers may use
// the checker without testing it again. If there is none, the user is asked whether to create one,
// and a refusal returns false.
bool TSpellcheckForm::EnsureUserDictionary() {
    TSpellchecker* SC = Q.Checker;
    if (!SC) return false;
    if (!SC->EditableLexicons().empty()) return true;
    if (ShowMsgDlg(Format(NoUserDictionaryFmt, GetLanguageName(uint32_t(Q.Language))),
                   mtConfirmation, mbYesNo) != mv::mrYes)
        return false;
    SC->AddLexicon(SC->GetNewUserDictionaryName(), 2);
    // Tested again because adding the lexicon may have left the list empty.
    if (SC->EditableLexicons().empty()) return false;
    // The combo box was empty until now, so the new row gets the index of the new dictionary, and
    // selecting it makes it the target of the pending Add.
    LexCmbBx->Items().Add(StemOf(SC->EditableLexicons().back().Name));
    LexCmbBx->SetItemIndex(LexCmbBx->Items().Count() - 1);
    LexCmbBx->SetEnabled(true);
    EditLexBtn->SetEnabled(true);
    return true;
}

// Actions that settle the word go through Close. The others leave the dialog open, except for
// Cancel and a confirmed request for the whole document, which end it as cancelled.
void TSpellcheckForm::Act(int Action) {
    TSpellchecker* SC = Q.Checker;
    // The modal result is OK for both leaving and changing the word. Which of the two was meant is
    // told by Chosen alone.
    auto Close = [this](int A) {
        Chosen = A;
        SetModalResult(platform::mrOk);
    };
    switch (Action) {
    case aChange:
        Q.Replacement = FromText(RplcWithEdt->Text());
        Close(SpellDialogChange);
        break;
    case aChangeAll: {
        if (GetSpellcheckManager().SingleWordCheck) {
            // The other occurrences are only found by checking the whole document.
            if (ShowMsgDlg(WholeDocumentQuestion, mtConfirmation, mbYesNo) == mv::mrYes) {
                // The request stays behind as a flag in the manager while this dialog ends as
                // cancelled, with the query's replacement untouched. On No the dialog simply stays
                // open.
                GetSpellcheckManager().Flags |= TSpellcheckManager::WholeDocumentRequested;
                SetModalResult(platform::mrCancel);
            }
            break;
        }
        Q.Replacement = FromText(RplcWithEdt->Text());
        if (SC) {
            // Ligatures are expanded in a copy, so the query keeps the word as the document has
            // it.
            std::string Word = Q.Word;
            SpellAutocorrect().ExpandLigatures(uint32_t(Q.Language), Word);
            SC->AddReplaceAll(Word, Q.Replacement);
            // With "SplChkrAdds" the pair also becomes an autocorrect replacement.
            if (Options.Autocorrect.SplChkrAdds)
                GetAutocorrectManager()
                    .GetLangOptions(uint32_t(Q.Language))
                    .SetReplacement(Word, Q.Replacement);
        }
        Close(SpellDialogChange);
        break;
    }
    case aIgnore:
        Close(SpellDialogLeave);
        break;
    case aIgnoreAll:
        if (SC) SC->IgnoreWord(Q.Word);
        Close(SpellDialogLeave);
        break;
    case aAddWord:
        // The row is read only after EnsureUserDictionary, which may just have created and
        // selected the dictionary. If it fails or the word is not added, the dialog stays open.
        if (EnsureUserDictionary() && SC->AddToDictionary(Q.Word, LexCmbBx->ItemIndex()))
            Close(SpellDialogLeave);
        break;
    case aAddReplacement:
        if (RplcWithEdt->Text().empty()) {
            SetActiveControl(RplcWithEdt);
            ShowInfoMsg(SpecifyWordText);
            break;
        }
        // Once the replacement is in the dictionary it is also put into the document, by the same
        // path as the Change button.
        if (EnsureUserDictionary() &&
            SC->AddToDictionary(FromText(RplcWithEdt->Text()), LexCmbBx->ItemIndex()))
            Act(aChange);
        break;
    case aEdit:
        if (SC && LexCmbBx->ItemIndex() >= 0) SC->EditDictionary(LexCmbBx->ItemIndex(), Q.Word);
        break;
    // Takes aCancel and any number without a case of its own.
    default:
        SetModalResult(platform::mrCancel);
        break;
    }
}

int ShowSpellcheckDialog(TDoc&, TSpellcheckQuery& Query) {
    std::unique_ptr<TSpellcheckForm> Form(new TSpellcheckForm(nullptr, Query));
    TModalResult R;
    {
        // The long hints of the buttons get time to be read.
        const int Pause = platform::Application->HintPause();
        const int HidePause = platform::Application->HintHidePause();
        // These are settings of the whole application, so they are changed only while the dialog
        // runs: a pause of 500 becomes 1500, a hide pause of 2500 becomes 10000.
        platform::Application->SetHintPause(Pause * SpellcheckHintPauseFactor);
        platform::Application->SetHintHidePause(HidePause * SpellcheckHintShowFactor);
        // Restores both values when the block is left, also when ShowModal throws.
        struct TRestore {
            int Pause, HidePause;
            ~TRestore() {
                platform::Application->SetHintPause(Pause);
                platform::Application->SetHintHidePause(HidePause);
            }
        } Restore{Pause, HidePause};
        R = Form->ShowModal();
    }
    // The selected dictionary is remembered whatever the answer, even Cancel, so that the next
    // dialog opens with it.
    if (Query.Checker && !Query.Checker->EditableLexicons().empty() &&
        Form->LexCmbBx->ItemIndex() >= 0)
        Query.Checker->CurrentUserDictionary = Form->LexCmbBx->ItemIndex();
    return R == platform::mrCancel || R == platform::mrNone ? SpellDialogCancel : Form->Chosen;
}

namespace {

// The Spellcheck command: the word being typed is finished first (checked, and underlined when
// misspelt), then the interactive run goes through the document. While the caret stays in
// the word just typed the run leaves that word alone, as it does during typing.
void RunSpellcheckCommand(TDoc& Doc) {
    TDocSpan Typed;
    // The caret counts as in the word at both ends: for a word at 10 with 4 characters, positions
    // 10 to 14 qualify. This is worked out before CheckTrackedWord finishes the word.
    const bool Typing = ProofingServices().TrackedWord(Doc, Typed) &&
                        Doc.Caret.Par == Typed.Pos.Par && Doc.Caret.Char >= Typed.Pos.Char &&
                        Doc.Caret.Char <= Typed.Pos.Char + Typed.Count;
    ProofingServices().CheckTrackedWord(Doc, true);
    TDocForm* Form = DocFormOf(Doc);
    // Clears the flag when the command ends, also by an exception. Form is null when no word was
    // being typed, and the flag is then left alone.
    struct TTypingWord {
        TDocForm* Form;
        ~TTypingWord() {
            if (Form) Form->SetTypedCharIsWordChar(false);
        }
    } Restore{Typing ? Form : nullptr};
    if (Restore.Form) Restore.Form->SetTypedCharIsWordChar(true);
    RunDocumentSpellcheck(Doc, smInteractive);
}

} // namespace

void AddSpellcheckCommands(TPanelCommandWindows& Table) {
    Table.Add(cmSpellcheck, {nullptr, [](TCommandManager& M, const void*) {
                                 TDoc* Doc = M.GetCommandDoc();
                                 if (!Doc) return false;
                                 RunSpellcheckCommand(*Doc);
                                 return true;
                             }});
}

} // namespace mv
