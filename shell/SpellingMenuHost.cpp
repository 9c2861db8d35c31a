/*
 * Finds and checks the word at the caret for the spelling menu and carries out what is then
 * chosen. CheckWordAtCaret fills a TWordCheck with the verdict, suggestions and dictionaries, and
 * keeps a copy in one static record. The free functions act on that record, so they need a check
 * to have run before them, while SpellingMenuChoice works on the check it is handed. Since the
 * document may change between check and command, SpellcheckFromWord and SelectDoubledWord test the
 * recorded range against it before selecting.
 */
#include "shell/SpellingMenuHost.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "document/Doc.h"
#include "document/Par.h"
#include "document/Selection.h"
#include "document/SmallCommands.h"
#include "docwindow/DocForm.h"
#include "foundation/CodePages.h"
#include "foundation/CommandIds.h"
#include "foundation/Languages.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/SysFuncs.h"
#include "proofing/Autocorrect.h"
#include "proofing/DocProofing.h"
#include "proofing/DocumentSpellcheck.h"
#include "proofing/SpellcheckManager.h"
#include "shell/MainServices.h"
#include "shell/commands/CommandManager.h"

namespace mv {

namespace {

TSpellchecker* CheckerOf(const TWordCheck& W) {
    return W.Misspelt.empty() ? nullptr
                              : GetSpellcheckManager().GetSpellchecker(uint32_t(W.Language), true);
}

// Blanks and the ASCII punctuation that ends a word; letters of the code page's upper half
// and the marks inside words (apostrophe, hyphen) do not separate.
bool IsWordSeparatorByte(uint8_t C) {
    // The tab is tested first because the next line rejects the other control characters. So '.'
    // and ' ' separate, while 'a', '7' and '-' do not.
    if (C == '\t') return true;
    if (C < ' ' || C >= 0x80 || C == '\'' || C == '-') return false;
    return !std::isalnum(C);
}

// The one record shared by the functions here. Callers hold references to it, so a new check, or
// the reset in SelectDoubledWord, changes what they see.
TWordCheck& LastChecked() {
    static TWordCheck W;
    return W;
}

// Without any user dictionary the user is asked whether to make one; true when the
// spellchecker has one afterwards.
bool EnsureUserDictionary(TSpellchecker& SC, int32_t Language) {
    if (!SC.EditableLexicons().empty()) return true;
    const std::string Question =
        FillPattern("No custom dictionary is currently available for this language (%s). "
                    "Would you like to create one?",
                    {GetLanguageName(uint32_t(Language))});
    if (ShowMsgDlg(Question, mtConfirmation, mbYesNo) != mrYes) return false;
    SC.AddLexicon(SC.GetNewUserDictionaryName(), 2);
    // The list is asked again rather than assuming that the dictionary was made; if it is still
    // empty, UserDictionaryIndex gives -1 and the command does nothing.
    return !SC.EditableLexicons().empty();
}

// The user dictionary the commands add to or edit: Chosen when it names one, else the
// current one; -1 when there is none (the user declined to make one).
int UserDictionaryIndex(TSpellchecker& SC, int32_t Language, int32_t Chosen) {
    if (!EnsureUserDictionary(SC, Language)) return -1;
    const int Count = int(SC.EditableLexicons().size());
    if (Chosen >= 0 && Chosen < Count) return Chosen;
    // EnsureUserDictionary has left at least one dictionary, so the clamp's bounds are in order.
    // With two dictionaries, a current index of 5 becomes 1.
    return std::clamp(SC.CurrentUserDictionary, 0, Count - 1);
}

} // namespace

const TWordCheck& WordUnderCheck() {
    return LastChecked();
}

bool RunSpellingCommand(int32_t Command, TDoc* Doc) {
    const TWordCheck& W = LastChecked();
    TSpellchecker* SC = CheckerOf(W);
    // For a doubled word, Ignore All and Add to Dictionary take the whole pair, such as "the the",
    // since the single word is already correct.
    const std::string Word = W.Doubled ? W.DoubledText : W.Misspelt;
    switch (Command) {
    case cmSpellIgnoreAll:
        if (SC) SC->IgnoreWord(Word);
        return true;
    case cmSpellClearIgnored: {
        const int32_t Lang = !W.Misspelt.empty() ? W.Language : Doc ? Doc->GetCurrentLanguage() : 0;
        if (TSpellchecker* Current = GetSpellcheckManager().GetSpellchecker(uint32_t(Lang), true))
            Current->ClearIgnoredWords();
        return true;
    }
    case cmSpellAddToDictionary:
        if (!SC) return true;
        if (const int Index = UserDictionaryIndex(*SC, W.Language, -1); Index >= 0)
            SC->AddToDictionary(Word, Index);
        return true;
    case cmSpellEditDictionary:
        // The editor opens with the word under check in its input field.
        if (!SC) return true;
        if (const int Index = UserDictionaryIndex(*SC, W.Language, -1); Index >= 0)
            SC->EditDictionary(Index, W.Misspelt);
        return true;
    default:
        return false;
    }
}

bool HasIgnoredWords(TDoc* Doc) {
    // Tested before GetSpellcheckManager is called, and the spellchecker is requested with false
    // below, unlike in the commands: showing the menu must not start spellchecking.
    if (!SpellcheckManagerExists()) return false;
    const TWordCheck& W = LastChecked();
    const int32_t Lang = !W.Misspelt.empty() ? W.Language : Doc ? Doc->GetCurrentLanguage() : 0;
    TSpellchecker* SC = GetSpellcheckManager().GetSpellchecker(uint32_t(Lang), false);
    return SC && SC->IgnoreList() && SC->IgnoreList()->Count() > 0;
}

bool SpellcheckFromWord(TCommandManager& Manager, TDoc& Doc) {
    const TWordCheck& W = LastChecked();
    // A copy, not a reference: the spellcheck command run below may lead to another check that
    // overwrites the shared record, and the range is still needed afterwards.
    const TDocRange R = W.Range;
    if (W.Misspelt.empty() || R.From.Par != R.To.Par || R.To.Par >= Doc.ParCount() ||
        R.From.Char < 0 || R.To.Char > Doc.Par(R.To.Par).CharCount() || R.To.Char <= R.From.Char)
        return false;
    // The chosen word is no longer the one being typed: every check now includes it.
    if (TDocForm* Form = DocFormOf(Doc)) Form->SetTypedCharIsWordChar(false);
    Doc.SetSelection(R.From.Par, R.From.Char, R.To.Par, R.To.Char, 0);
    TSpellcheckManager& Spell = GetSpellcheckManager();
    // Cleared before the run, so that finding it set afterwards means that it was requested during
    // this run and is not left over from an earlier one.
    Spell.Flags &= uint8_t(~TSpellcheckManager::WholeDocumentRequested);
    {
        // Both the state flag and SingleWordCheck last for this block alone. They must be gone
        // before the second Execute below, which would otherwise still be limited to the single
        // word.
        TStateFlagScope Scope(Manager, TCommandStateFlags::SpellMenuRun, true);
        struct TSingleWord {
            TSpellcheckManager& S;
            explicit TSingleWord(TSpellcheckManager& M) : S(M) { S.SingleWordCheck = true; }
            ~TSingleWord() { S.SingleWordCheck = false; }
        } Single(Spell);
        Manager.Execute(cmSpellcheck);
    }
    // The command may have changed the current document or removed paragraphs. The address is
    // compared first, so Doc is not used unless it is still the command's document.
    if (&Doc != Manager.GetCommandDoc() || R.From.Par >= Doc.ParCount()) return true;
    Doc.ClearSelection(0);
    // The text may have become shorter: a word that began at 12 in a paragraph that now has 10
    // characters puts the caret at 9. A whole-document check then goes on from there.
    Doc.SetCaretAt(R.From.Par, std::min(R.From.Char, Doc.Par(R.From.Par).CharCount() - 1), -1, 0);
    if (Spell.Flags & TSpellcheckManager::WholeDocumentRequested) {
        Spell.Flags &= uint8_t(~TSpellcheckManager::WholeDocumentRequested);
        Manager.Execute(cmSpellcheck);
    }
    return true;
}

bool SelectDoubledWord(TDoc& Doc) {
    const TWordCheck& W = LastChecked();
    if (!W.Doubled || W.Range.From.Par != W.Range.To.Par || W.Range.To.Par >= Doc.ParCount())
        return false;
    // The length of the second word with the blanks before it: "the the" has 7 characters and
    // "the" 3, which leaves 4. If the range ends at 20, the selection runs from 16 to 20, and
    // deleting it leaves the first word.
    const int32_t Second = int32_t(W.DoubledText.size() - W.Misspelt.size());
    const int32_t From = W.Range.To.Char - Second;
    if (From < 0 || W.Range.To.Char > Doc.Par(W.Range.To.Par).CharCount()) return false;
    Doc.SetSelection(W.Range.To.Par, From, W.Range.To.Par, W.Range.To.Char, 0);
    // The pair is used up, so a second call returns false. W refers to this same record and must
    // not be read for the old word after this.
    LastChecked() = TWordCheck{};
    return true;
}

bool TProgramSpelling::CheckWordAtCaret(TDoc& Doc, TWordCheck& Result) {
    // Both are emptied before anything can fail, so that after a false return the spelling
    // commands find no word instead of the previous one.
    Result = TWordCheck{};
    LastChecked() = TWordCheck{};
    if (Doc.ParCount() == 0) return false;
    TSpellcheckManager& M = GetSpellcheckManager();
    TCheckSpan Span;
    int32_t Lang = 0;
    M.FindWordAt(Doc, Doc.Caret, Span, Lang);
    if (Span.Count <= 0 && Doc.Caret.Char > 0) {
        // Just behind a word: the word before the separators (blanks, punctuation) the
        // caret follows.
        TDocPos Before = Doc.Caret;
        const TPar& P = Doc.Par(Before.Par);
        // Steps back over the separators: in "word. " with the caret at 6, the blank and the full
        // stop are passed and the search is repeated at 4. When nothing was passed, the position
        // is the same and is not asked again.
        while (Before.Char > 0 && Before.Char <= P.CharCount() &&
               IsWordSeparatorByte(P.Chars.Data[Before.Char - 1]))
            --Before.Char;
        if (Before.Char != Doc.Caret.Char) M.FindWordAt(Doc, Before, Span, Lang);
    }
    if (Span.Count <= 0 || Span.Skip) return false;
    // The end is exclusive: a word of 5 characters at 10 gives the range 10 to 15.
    MakeRange(Span.Pos.Par, Span.Pos.Char, Span.Pos.Par, Span.Pos.Char + Span.Count, Result.Range);
    Result.Language = Lang;
    Doc.GetSpanText(Span, Result.Misspelt);
    if (Result.Misspelt.empty()) return false;
    LastActivityTick();
    // A document whose background check waits starts it now, so that its marks agree with
    // what the menu is about to say.
    if (FindDocProofing(Doc) && DocProofing(Doc).SpellState == 1) {
        DocProofing(Doc).RestartBackgroundSpellcheck();
        DocProofing(Doc).RefreshSpellingMarks();
    }
    TSpellchecker* SC =
        M.HasSpellchecker(uint32_t(Lang)) ? M.GetSpellchecker(uint32_t(Lang), true) : nullptr;
    // Still a successful check: the caller gets true with NoSpellchecker set and no suggestions.
    if (!SC) {
        Result.NoSpellchecker = true;
    } else {
        TSuggestionList S;
        const TPar& Par = Doc.Par(Span.Pos.Par);
        const TWordPlace Place{std::string_view(reinterpret_cast<const char*>(Par.Chars.Data),
                                                size_t(Par.CharCount())),
                               size_t(Span.Pos.Char), size_t(Span.Count)};
        int R;
        {
            // The suggestions see the quotes around the word.
            TWordUnderCheck Published(M, Place);
            R = SC->CheckWord(Result.Misspelt, uint32_t(Lang), true, &S);
        }
        // A word that is wrong on its own gets a second verdict from the text around it, which
        // replaces the first. Any result but SpellCorrect then counts as wrong.
        if (R == SpellWrong) {
            const TPar& P = Doc.Par(Span.Pos.Par);
            const std::string_view Text(reinterpret_cast<const char*>(P.Chars.Data),
                                        size_t(P.CharCount()));
            R = SC->ContextCheck(Text, size_t(Span.Pos.Char), size_t(Span.Count), uint32_t(Lang),
                                 &S);
        }
        Result.Wrong = R != SpellCorrect;
        if (!Result.Wrong && (Options.Spellcheck.Flags2 & spReportDoubled)) {
            // The word and the same word before it, separated by blanks only.
            const TPar& P = Doc.Par(Span.Pos.Par);
            const std::string_view Text(reinterpret_cast<const char*>(P.Chars.Data),
                                        size_t(P.CharCount()));
            const std::string Pair =
                SC->DoubledWord(Text, size_t(Span.Pos.Char), size_t(Span.Count));
            if (!Pair.empty()) {
                // The pair is reported when both checks leave it wrong; one that is accepted as a
                // whole, by itself or in its context, is not. No suggestions are collected for it.
                int Q = SpellWrong;
                SC->CheckAndSuggest(Pair, uint32_t(Lang), Q, nullptr);
                // The pair ends where the word ends: a word of 3 characters at 14 and a pair of 7
                // give 17 - 7 = 10.
                const size_t PairStart = size_t(Span.Pos.Char + Span.Count) - Pair.size();
                if (Q == SpellWrong)
                    Q = SC->ContextCheck(Text, PairStart, Pair.size(), uint32_t(Lang), nullptr);
                if (Q == SpellWrong) {
                    Result.Wrong = Result.Doubled = true;
                    Result.DoubledText = Pair;
                }
            }
        }
        Result.Suggestions = S.Items;
        // Kept in the order of EditableLexicons, because SpellingMenuChoice passes the chosen
        // position on as an index into that list.
        for (const TSpellchecker::TLexiconEntry& E : SC->EditableLexicons())
            Result.Dictionaries.push_back(std::filesystem::path(E.Name).filename().string());
    }
    // Recorded for a correct word too, so the commands can act on it as well.
    LastChecked() = Result;
    return true;
}

std::vector<int32_t> TProgramSpelling::LanguageHistory() {
    const std::vector<uint32_t>& History = GetLangManager().History;
    return std::vector<int32_t>(History.begin(), History.end());
}

void TProgramSpelling::SpellingMenuChoice(TDoc& Doc, const TWordCheck& W, int Action,
                                          int32_t Value) {
    TSpellchecker* SC = CheckerOf(W);
    switch (Action) {
    case smReplace:
        if (Value < 0 || size_t(Value) >= W.Suggestions.size()) return;
        Doc.SetSelection(W.Range.From.Par, W.Range.From.Char, W.Range.To.Par, W.Range.To.Char, 0);
        RunDocumentSpellcheck(Doc, smReplaceWord, nullptr, &W.Suggestions[size_t(Value)]);
        break;
    case smAddToDictionary:
        if (!SC) break;
        // Value is the position of the chosen dictionary; one out of range, such as -1, means the
        // current dictionary.
        if (const int Index = UserDictionaryIndex(*SC, W.Language, Value); Index >= 0)
            SC->AddToDictionary(W.Doubled ? W.DoubledText : W.Misspelt, Index);
        break;
    case smEditDictionary:
        // The editor opens with the word under check in its input field.
        if (!SC) break;
        if (const int Index = UserDictionaryIndex(*SC, W.Language, Value); Index >= 0)
            SC->EditDictionary(Index, W.Misspelt);
        break;
    case smAutoCorrect:
        // The pair word -> suggestion joins the language's autocorrect replacements; then the
        // word is replaced as by the suggestion itself.
        if (Value < 0 || size_t(Value) >= W.Suggestions.size()) return;
        GetAutocorrectManager()
            .GetLangOptions(uint32_t(W.Language))
            .SetReplacement(W.Misspelt, W.Suggestions[size_t(Value)]);
        Doc.SetSelection(W.Range.From.Par, W.Range.From.Char, W.Range.To.Par, W.Range.To.Char, 0);
        RunDocumentSpellcheck(Doc, smReplaceWord, nullptr, &W.Suggestions[size_t(Value)]);
        break;
    case smLanguage: {
        // Without a selection the language goes to the word under check; the caret stays.
        const TDocPos Caret = Doc.Caret;
        // Taken before SetSelection below, after which the document would have a selection in
        // either case and the caret would not be put back.
        const bool Widen = !Doc.HasSelection();
        if (Widen)
            Doc.SetSelection(W.Range.From.Par, W.Range.From.Char, W.Range.To.Par, W.Range.To.Char,
                             0);
        SetSelectionLanguage(Doc, Value);
        if (Widen) Doc.SetCaretAt(Caret.Par, Caret.Char, LineHintLater, 4);
        GetLangManager().AddToHistory(uint32_t(Value));
        MainServices().Refresh->RequestUpdateUI();
        break;
    }
    default:
        break;
    }
}

} // namespace mv
