/*
 * Looks up a word of the document in the thesaurus and types the chosen term in its place. The
 * command calls RunThesaurusCommand, which finds the word, has it shown through the Window
 * callback, and fits the answer to the word's case and apostrophes before typing it. In the dialog
 * each step feeds the next: LookUp fills the meanings, MeaningClick the terms, and TermClick the
 * replacement box. Rows of the meanings list are matched to FMeanings by index, so the two must be
 * filled and cleared together.
 */
#include "panels/ThesaurusForm.h"
#include "panels/UiNames.h"

#include <algorithm>

#include "document/Doc.h"
#include "document/PerformOp.h"
#include "document/ReplaceText.h"
#include "foundation/CommandIds.h"
#include "foundation/TextUtils.h"
#include "foundation/ui/DlgButtons.h"
#include "panels/PanelCommands.h"
#include "platform/base/Encoding.h"
#include "platform/base/Locale.h"
#include "shell/commands/CommandManager.h"

namespace mv {

namespace {

// Words longer than this are not looked up.
constexpr int32_t MaxThesaurusWord = 64;
constexpr int32_t LangEnglish = 9;

// The straight apostrophe is left out because it is the form words are looked up with.
bool IsApostropheLike(char16_t C) {
    return C == u'\u2019' || C == u'\u2018' || C == u'\u02BC';
}

bool IsSpace(char16_t C) {
    return C == u' ' || C == u'\t' || C == u'\r' || C == u'\n' || C == u'\u00A0';
}

} // namespace

TThesaurusForm::TThesaurusForm(TComponent* AOwner, TThesaurus& Data, bool AllowReplace)
    : TStdDlgForm(AOwner), FData(Data) {
    SetCaption("Thesaurus");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientSize(480, 330);
    auto* WordLbl = new TLabel(this);
    WordLbl->SetParent(this);
    WordLbl->SetCaption("&Word:");
    WordLbl->SetBounds(8, 12, 90, 16);
    WordEdt = new TEdit(this);
    WordEdt->SetParent(this);
    WordEdt->SetBounds(100, 8, 276, 21);
    LookUpBtn = new TButton(this);
    LookUpBtn->SetParent(this);
    LookUpBtn->SetCaption("&Look Up");
    LookUpBtn->SetBounds(384, 7, 88, 23);
    LookUpBtn->OnClick = [this](TObject*) { LookUp(); };
    StatusLbl = new TLabel(this);
    StatusLbl->SetParent(this);
    StatusLbl->SetBounds(8, 36, 464, 16);
    auto* MeaningsLbl = new TLabel(this);
    MeaningsLbl->SetParent(this);
    MeaningsLbl->SetCaption("&Meanings:");
    MeaningsLbl->SetBounds(8, 56, 228, 16);
    MeaningsLst = new TListBox(this);
    MeaningsLst->SetParent(this);
    MeaningsLst->SetBounds(8, 74, 228, 180);
    MeaningsLst->OnClick = [this](TObject*) { MeaningClick(); };
    auto* TermsLbl = new TLabel(this);
    TermsLbl->SetParent(this);
    TermsLbl->SetCaption("Related &terms:");
    TermsLbl->SetBounds(244, 56, 228, 16);
    TermsLst = new TListBox(this);
    TermsLst->SetParent(this);
    TermsLst->SetBounds(244, 74, 228, 180);
    TermsLst->OnClick = [this](TObject*) { TermClick(); };
    TermsLst->OnDblClick = [this](TObject*) { TermDblClick(); };
    auto* ReplaceLbl = new TLabel(this);
    ReplaceLbl->SetParent(this);
    ReplaceLbl->SetCaption("Replace wit&h:");
    ReplaceLbl->SetBounds(8, 266, 90, 16);
    ReplaceEdt = new TEdit(this);
    ReplaceEdt->SetParent(this);
    ReplaceEdt->SetBounds(100, 262, 372, 21);
    // Also the switch that TermClick tests before it writes a term into the box.
    ReplaceEdt->SetEnabled(AllowReplace);
    WordLbl->SetFocusControl(WordEdt);
    MeaningsLbl->SetFocusControl(MeaningsLst);
    TermsLbl->SetFocusControl(TermsLst);
    ReplaceLbl->SetFocusControl(ReplaceEdt);
    // OK replaces; without a word to replace only Close remains.
    if (FDlgButtons) {
        if (TDlgButton* Ok = FDlgButtons->ButtonsByKind(dbkOK)) {
            Ok->SetCaption("&Replace");
            Ok->SetDefault(false);
            Ok->SetVisible(AllowReplace);
        }
        if (TDlgButton* Cancel = FDlgButtons->ButtonsByKind(dbkCancel))
            Cancel->SetCaption(AllowReplace ? "Cancel" : "Close");
    }
    // Enter looks up the word typed; Replace is a click or Alt+R.
    LookUpBtn->SetDefault(true);
    SetActiveControl(WordEdt);
}

// Everything is cleared first, so a blank or unknown word leaves no rows of the previous one
// behind.
void TThesaurusForm::LookUp() {
    MeaningsLst->Clear();
    TermsLst->Clear();
    FMeanings.clear();
    const std::string Word = WordEdt->Text();
    if (Word.empty()) {
        StatusLbl->SetCaption("");
        return;
    }
    FMeanings = FData.LookUp(Word);
    if (FMeanings.empty()) {
        // An empty Error() means the look-up itself worked and the word is just missing; otherwise
        // the error text is shown.
        StatusLbl->SetCaption(FData.Error().empty() ? "\"" + Word + "\" is not in the thesaurus."
                                                    : FData.Error());
        return;
    }
    StatusLbl->SetCaption("");
    // One row per meaning, in order. A part of speech "noun" whose first term is "house" shows as
    // "noun house".
    for (const TThesaurusMeaning& M : FMeanings)
        MeaningsLst->Items().Add(M.PartOfSpeech + " " +
                                 (M.Terms.empty() ? std::string() : M.Terms.front()));
    MeaningsLst->SetItemIndex(0);
    MeaningClick();
}

void TThesaurusForm::MeaningClick() {
    TermsLst->Clear();
    const int I = MeaningsLst->ItemIndex();
    if (I < 0 || size_t(I) >= FMeanings.size()) return;
    for (const std::string& T : FMeanings[size_t(I)].Terms)
        TermsLst->Items().Add(T);
    if (TermsLst->Count() > 0) {
        TermsLst->SetItemIndex(0);
        TermClick();
    }
}

std::string TThesaurusForm::ChosenTerm() const {
    const int I = TermsLst->ItemIndex();
    if (I < 0) return {};
    // A term's note in brackets ("(generic term)") is not part of it.
    std::string Term = TermsLst->Items().Strings(I);
    // "animal (generic term)" becomes "animal"; a term without a note is returned whole.
    if (const size_t Note = Term.find(" ("); Note != std::string::npos) Term.resize(Note);
    return Term;
}

void TThesaurusForm::TermClick() {
    if (ReplaceEdt->Enabled() && TermsLst->ItemIndex() >= 0) ReplaceEdt->SetText(ChosenTerm());
}

// Follows a term to its own entry. When it is found, LookUp selects its first meaning and term,
// which also replaces the text in the replacement box if that is enabled.
void TThesaurusForm::TermDblClick() {
    if (TermsLst->ItemIndex() < 0) return;
    WordEdt->SetText(ChosenTerm());
    LookUp();
}

// The look-up runs before the dialog opens, so it appears already filled. Result is written only
// when a replacement was allowed and confirmed; otherwise the caller's string keeps its value.
bool ShowModalThesaurus(TThesaurus& Data, const std::string& Word, std::string& Result,
                        bool AllowReplace) {
    std::unique_ptr<TThesaurusForm> Form(new TThesaurusForm(nullptr, Data, AllowReplace));
    Form->WordEdt->SetText(Word);
    Form->LookUp();
    const bool Ok = Form->ShowModal() == platform::mrOk && AllowReplace;
    if (Ok) Result = Form->ReplaceEdt->Text();
    return Ok;
}

// Carries the look of Word over to the trimmed Result: for "building", "House" gives "Building"
// and "HOUSE" gives "BUILDING".
WideString AdaptThesaurusResult(const WideString& Word, const WideString& Result,
                                char16_t Apostrophe) {
    size_t From = 0, To = Result.size();
    while (From < To && IsSpace(Result[From]))
        ++From;
    while (To > From && IsSpace(Result[To - 1]))
        --To;
    WideString R = Result.substr(From, To - From);
    if (R.empty() || Word.empty()) return R;
    const WideString Upper = UpperCaseForLocaleW(Word, 0);
    // False for text without letter case, such as digits, which would otherwise equal its own
    // upper-case form and pass for capitals.
    const bool HasCase = Upper != platform::LowerCaseLocale(Word, 0);
    // A single capital such as "I" does not count as all capitals; it falls to the next branch,
    // which raises only the first letter.
    if (HasCase && Word == Upper && Word.size() > 1) {
        R = UpperCaseForLocaleW(R, 0);
    } else if (Word.substr(0, 1) == UpperCaseForLocaleW(Word.substr(0, 1), 0) &&
               Word.substr(0, 1) != platform::LowerCaseLocale(Word.substr(0, 1), 0)) {
        R = UpperCaseForLocaleW(R.substr(0, 1), 0) + R.substr(1);
    }
    // Puts back the document's own apostrophe: with a curly one in Word, each straight one in the
    // result becomes curly.
    if (Apostrophe) std::replace(R.begin(), R.end(), u'\'', Apostrophe);
    return R;
}

bool RunThesaurusCommand(TDoc& Doc, const TThesaurusWindow& Window) {
    // The word: the selection when it is one word within a paragraph, else the word at the
    // caret.
    TDocRange Range{};
    bool Found = false;
    // A selection that is not one short word does not fall back to the word at the caret; Found
    // stays false and the dialog opens empty.
    if (Doc.HasSelection()) {
        const TDocRange& S = *Doc.Selection->First();
        if (Doc.HasSingleSelection() && S.From.Par == S.To.Par &&
            S.To.Char - S.From.Char < MaxThesaurusWord && Doc.IsRangeAtWordBounds(S)) {
            Range = S;
            Found = !IsRangeEmpty(S);
        }
    } else {
        TDocSpan Span;
        Doc.GetWordAt(Doc.Caret, Span);
        if (Span.Count > 0 && Span.Count < MaxThesaurusWord) {
            PosLenToRange(Span, Range);
            Found = true;
        }
    }
    WideString Word;
    char16_t Apostrophe = 0;
    if (Found) {
        Doc.GetRangeTextW(Range, false, Word);
        // The word is changed in place to its look-up form, and the last typographic apostrophe
        // seen is remembered for the replacement.
        for (char16_t& C : Word) {
            if (C == u'\r') C = u'-';
            if (IsApostropheLike(C)) {
                Apostrophe = C;
                C = u'\'';
            }
        }
    }
    std::string Result;
    // The window opens even without a word, so that one can be typed in, but then its answer is
    // not used.
    if (!Window(Found ? platform::WideToUtf8(Word) : std::string(), Result, Found) || !Found) return false;
    const WideString Replacement = AdaptThesaurusResult(Word, platform::Utf8ToWide(Result), Apostrophe);
    // A blank replacement ends here, so confirming an empty box does not delete the word.
    if (Replacement.empty()) return false;
    TMemory Text;
    for (const char16_t C : Replacement)
        Text.AppendWord(uint16_t(C));
    // A word found at the caret is not selected yet, so the range is selected before the text is
    // typed.
    Doc.SetSelection(Range.From.Par, Range.From.Char, Range.To.Par, Range.To.Char, 0);
    uint16_t Flags = efUnicodeText;
    return Doc.PerformOperation(opTypeFormattedText, {&Text, Flags}).Changed();
}

void AddThesaurusCommands(TPanelCommandWindows& Table) {
    // The data is found once, when the program starts; it is read on the first look-up.
    auto Data = std::make_shared<TThesaurus>();
    const bool Present = Data->Present();
    Table.Add(cmThesaurus,
              {[Present](TCommandManager& M) {
                   TDoc* Doc = M.GetCommandDoc();
                   // The low ten bits of a language identifier are the primary language, so US
                   // English 0x409 and British English 0x809 both give 9.
                   return Present && Doc && (Doc->GetCurrentLanguage() & 0x3FF) == LangEnglish;
               },
               [Data](TCommandManager& M, const void*) {
                   TDoc* Doc = M.GetCommandDoc();
                   if (!Doc) return false;
                   // The result is dropped on purpose of the return below: the command counts as
                   // handled once there is a document, even when the user cancels.
                   RunThesaurusCommand(
                       *Doc, [&](const std::string& Word, std::string& Result, bool AllowReplace) {
                           return ShowModalThesaurus(*Data, Word, Result, AllowReplace);
                       });
                   return true;
               }});
}

} // namespace mv
