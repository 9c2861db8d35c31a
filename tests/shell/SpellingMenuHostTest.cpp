// The spelling menu's host over a small lexicon: the word at the caret checked with its
// suggestions, a suggestion chosen replaces it in one undoable step, and Add to Dictionary
// makes the word known.
#include <gtest/gtest.h>

#include "document/Doc.h"
#include "foundation/CommandIds.h"
#include "foundation/Formats.h"
#include "foundation/Hooks.h"
#include "foundation/Options.h"
#include "proofing/Autocorrect.h"
#include "proofing/SpellcheckManager.h"
#include "shell/SpellingMenuHost.h"
#include "shell/commands/CommandManager.h"
#include "tests/document/Fakes.h"
#include "tests/proofing/SpellFixtures.h"
#include "tests/support/Hooks.h"
#include "tests/support/Messages.h"
#include "tests/support/TestSupport.h"

namespace mv::spelling_menu_test {
namespace {

constexpr int32_t English = 1033;

class SpellingMenuHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        SavedOptions = Options.Spellcheck;
        SavedLang = DefaultCharFormat.Language;
        SavedHooks = SpellcheckHooks();
        DefaultCharFormat.Language = English;
        Options.Spellcheck = TSpellcheckOptions{};
        Options.Spellcheck.Flags2 = spCaseRule | spIgnoreAddresses;
        proofing_test::UseSpellchecker(Home.path(), English,
                                       {"a", "cat", "on", "sat", "the", "mat"});
        Doc = std::make_unique<TDoc>(false);
        test::SetPlainBody(*Doc, std::vector<std::string>{"the cat szat on teh mat"});
        // The question whether to make a user dictionary is answered Yes.
        Presenter.Answer = mbYes;
        test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, &Presenter);
    }
    void TearDown() override {
        test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, nullptr);
        Doc.reset();
        FreeSpellcheckGlobals();
        SetSpellcheckHooks(SavedHooks);
        Options.Spellcheck = SavedOptions;
        DefaultCharFormat.Language = SavedLang;
    }
    TWordCheck CheckAt(int32_t Char) {
        MakePos(0, Char, Doc->Caret);
        TWordCheck W;
        EXPECT_TRUE(Host.CheckWordAtCaret(*Doc, W)) << Char;
        return W;
    }

    test::TFakeServices Services;
    test::TMessageRecorder Presenter;
    test::TempDir Home;
    std::unique_ptr<TDoc> Doc;
    TProgramSpelling Host;
    TSpellcheckOptions SavedOptions;
    TSpellcheckHooks SavedHooks;
    int32_t SavedLang = 0;
};

TEST_F(SpellingMenuHostTest, TheWordAtTheCaretIsCheckedWithItsSuggestions) {
    struct TCase {
        int32_t Caret;
        const char* Word;
        bool Wrong;
    };
    // Inside a word, at its start, and just behind it.
    for (const TCase& C : {TCase{5, "cat", false}, TCase{9, "szat", true}, TCase{16, "teh", true},
                           TCase{19, "teh", true}}) {
        const TWordCheck W = CheckAt(C.Caret);
        EXPECT_EQ(W.Misspelt, C.Word) << C.Caret;
        EXPECT_EQ(W.Wrong, C.Wrong) << C.Caret;
        EXPECT_EQ(W.Language, English);
        EXPECT_FALSE(W.NoSpellchecker);
    }
    const TWordCheck W = CheckAt(17);
    EXPECT_EQ(W.Range.From.Char, 16);
    EXPECT_EQ(W.Range.To.Char, 19);
    EXPECT_NE(std::find(W.Suggestions.begin(), W.Suggestions.end(), "the"), W.Suggestions.end());
}

TEST_F(SpellingMenuHostTest, BehindPunctuationTheWordBeforeIsChecked) {
    // The caret behind the comma and blank that follow a word, or behind a closing quote and
    // period: the word before them is the one the menu takes.
    test::SetPlainBody(*Doc, std::vector<std::string>{"the cat szat, ", "on \"teh\"."});
    EXPECT_EQ(CheckAt(14).Misspelt, "szat");
    MakePos(1, 9, Doc->Caret);
    TWordCheck W;
    ASSERT_TRUE(Host.CheckWordAtCaret(*Doc, W));
    EXPECT_EQ(W.Misspelt, "teh");
    EXPECT_TRUE(W.Wrong);
}

TEST_F(SpellingMenuHostTest, ASuggestionReplacesTheWordInOneUndoableStep) {
    const TWordCheck W = CheckAt(17);
    const auto It = std::find(W.Suggestions.begin(), W.Suggestions.end(), "the");
    ASSERT_NE(It, W.Suggestions.end());
    Host.SpellingMenuChoice(*Doc, W, smReplace, int32_t(It - W.Suggestions.begin()));
    EXPECT_EQ(test::PlainText(*Doc, 0), "the cat szat on the mat");
    Doc->Undo();
    EXPECT_EQ(test::PlainText(*Doc, 0), "the cat szat on teh mat");
}

TEST_F(SpellingMenuHostTest, AddToDictionaryMakesTheWordKnown) {
    const TWordCheck W = CheckAt(9);
    ASSERT_TRUE(W.Wrong);
    EXPECT_TRUE(W.Dictionaries.empty());
    Host.SpellingMenuChoice(*Doc, W, smAddToDictionary, 0);
    const TWordCheck After = CheckAt(9);
    EXPECT_FALSE(After.Wrong);
    EXPECT_EQ(After.Dictionaries.size(), 1u);
}

// Edit Dictionary opens the dictionary's editor with the word under check in its input field,
// from the menu's item and from the command alike.
TEST_F(SpellingMenuHostTest, EditDictionaryStartsWithTheWordUnderCheck) {
    struct TDialogs : TSpellcheckDialogs {
        std::vector<std::string> Typed;
        bool EditWordList(std::vector<std::string>&, const std::string&, uint32_t,
                          const std::string& Select) override {
            Typed.push_back(Select);
            return false;
        }
    } Dialogs;
    TSpellcheckHooks Hooks = SpellcheckHooks();
    Hooks.Dialogs = &Dialogs;
    SetSpellcheckHooks(Hooks);
    const TWordCheck Added = CheckAt(9);
    Host.SpellingMenuChoice(*Doc, Added, smAddToDictionary, 0); // a dictionary to edit
    const TWordCheck W = CheckAt(16);
    ASSERT_TRUE(W.Wrong);
    Host.SpellingMenuChoice(*Doc, W, smEditDictionary, 0);
    EXPECT_TRUE(RunSpellingCommand(cmSpellEditDictionary));
    EXPECT_EQ(Dialogs.Typed, (std::vector<std::string>{"teh", "teh"}));
}

TEST_F(SpellingMenuHostTest, SpellingCommandsActOnTheWordUnderCheck) {
    // Ignore All: known for the session, in no dictionary.
    ASSERT_TRUE(CheckAt(16).Wrong);
    EXPECT_EQ(WordUnderCheck().Misspelt, "teh");
    EXPECT_FALSE(HasIgnoredWords(Doc.get())) << "Clear Ignored Words hides with nothing ignored";
    EXPECT_TRUE(RunSpellingCommand(cmSpellIgnoreAll));
    EXPECT_TRUE(HasIgnoredWords(Doc.get()));
    EXPECT_FALSE(CheckAt(16).Wrong);
    EXPECT_TRUE(CheckAt(16).Dictionaries.empty());
    // Clear Ignored Words: asked about again.
    EXPECT_TRUE(RunSpellingCommand(cmSpellClearIgnored, Doc.get()));
    EXPECT_FALSE(HasIgnoredWords(Doc.get()));
    EXPECT_TRUE(CheckAt(16).Wrong);
    EXPECT_TRUE(RunSpellingCommand(cmSpellIgnoreAll));
    // Add to Dictionary without a user dictionary asks first: No adds nothing, Yes makes a
    // new user dictionary that holds the word.
    ASSERT_TRUE(CheckAt(9).Wrong);
    const std::string NoDictionary =
        "No custom dictionary is currently available for this language (";
    Presenter.Answer = mbNo;
    EXPECT_TRUE(RunSpellingCommand(cmSpellAddToDictionary));
    ASSERT_EQ(Presenter.Questions.size(), 1u);
    EXPECT_EQ(Presenter.Questions[0].rfind(NoDictionary, 0), 0u) << Presenter.Questions[0];
    EXPECT_TRUE(CheckAt(9).Wrong);
    Presenter.Answer = mbYes;
    EXPECT_TRUE(RunSpellingCommand(cmSpellAddToDictionary));
    EXPECT_EQ(Presenter.Questions.size(), 2u);
    EXPECT_FALSE(CheckAt(9).Wrong);
    EXPECT_EQ(CheckAt(9).Dictionaries.size(), 1u);
    // With one, nothing is asked.
    EXPECT_TRUE(RunSpellingCommand(cmSpellClearIgnored, Doc.get()));
    ASSERT_TRUE(CheckAt(16).Wrong);
    EXPECT_TRUE(RunSpellingCommand(cmSpellAddToDictionary));
    EXPECT_EQ(Presenter.Questions.size(), 2u);
    EXPECT_FALSE(CheckAt(16).Wrong);
    EXPECT_FALSE(RunSpellingCommand(cmSpellcheck));
}

TEST_F(SpellingMenuHostTest, ADoubledWordIsFoundWithTheOptionAndSelectedForDeletion) {
    test::SetPlainBody(*Doc, std::vector<std::string>{"the cat cat sat"});
    EXPECT_FALSE(CheckAt(9).Wrong); // reported only with the option
    Options.Spellcheck.Flags2 |= spReportDoubled;
    const TWordCheck W = CheckAt(9);
    EXPECT_TRUE(W.Doubled);
    EXPECT_EQ(W.DoubledText, "cat cat");
    EXPECT_EQ(W.Range.From.Char, 8);
    // The blank and the second word are selected for Delete (3200): "the cat sat" remains.
    ASSERT_TRUE(SelectDoubledWord(*Doc));
    ASSERT_TRUE(Doc->HasSingleSelection());
    EXPECT_EQ(Doc->Selection->First()->From.Char, 7);
    EXPECT_EQ(Doc->Selection->First()->To.Char, 11);
    EXPECT_FALSE(SelectDoubledWord(*Doc)); // the word under check is used up
}

// Add to AutoCorrect from the menu: the pair word -> suggestion joins the language's list and
// the word is replaced, for the first suggestion as for any other; a choice beyond the list
// (a menu older than the check) changes nothing.
TEST_F(SpellingMenuHostTest, AutoCorrectKeepsThePairAndReplacesTheWord) {
    TAutocorrectLangOptions& Ac = GetAutocorrectManager().GetLangOptions(uint32_t(English));
    struct TPutBack {
        TAutocorrectLangOptions& Ac;
        std::vector<std::string> Pairs;
        ~TPutBack() {
            Ac.RplcTxt = Pairs;
            Ac.RebuildIndex();
        }
    } PutBack{Ac, Ac.RplcTxt};
    if (const int32_t I = Ac.FindReplacement("teh"); I >= 0) Ac.DeletePair(size_t(I));
    const TWordCheck W = CheckAt(17);
    ASSERT_FALSE(W.Suggestions.empty());
    Host.SpellingMenuChoice(*Doc, W, smAutoCorrect, int32_t(W.Suggestions.size()));
    EXPECT_EQ(test::PlainText(*Doc, 0), "the cat szat on teh mat");
    EXPECT_LT(Ac.FindReplacement("teh"), 0);
    const std::string First = W.Suggestions[0];
    Host.SpellingMenuChoice(*Doc, W, smAutoCorrect, 0);
    EXPECT_EQ(test::PlainText(*Doc, 0), "the cat szat on " + First + " mat");
    const int32_t I = Ac.FindReplacement("teh");
    ASSERT_GE(I, 0) << "the pair did not join the list";
    TReplaceText_Pair Pair;
    Ac.GetPair(size_t(I), Pair);
    EXPECT_EQ(Pair.Replacement, std::u16string(First.begin(), First.end()));
}

// The current user dictionary was removed from the list (the dictionaries dialog): Add to
// Dictionary takes the one that remains and makes no new one.
TEST_F(SpellingMenuHostTest, AddToDictionaryAfterTheCurrentDictionaryWasRemoved) {
    ASSERT_TRUE(CheckAt(9).Wrong);
    ASSERT_TRUE(RunSpellingCommand(cmSpellAddToDictionary)); // the first user dictionary
    TSpellchecker* SC = GetSpellcheckManager().GetSpellchecker(uint32_t(English), true);
    ASSERT_NE(SC, nullptr);
    SC->AddLexicon(SC->GetNewUserDictionaryName(), 2);
    ASSERT_EQ(SC->EditableLexicons().size(), 2u);
    SC->CurrentUserDictionary = 1;
    SC->RemoveLexicon(1, true);
    ASSERT_TRUE(CheckAt(16).Wrong);
    EXPECT_TRUE(RunSpellingCommand(cmSpellAddToDictionary));
    const TWordCheck After = CheckAt(16);
    EXPECT_FALSE(After.Wrong);
    EXPECT_EQ(After.Dictionaries.size(), 1u) << "a new dictionary was made";
    EXPECT_FALSE(CheckAt(9).Wrong) << "the remaining dictionary still holds the first word";
}

// Spellcheck from the word under check after its paragraph went away (the text was edited
// after the menu's check): nothing is selected or checked.
TEST_F(SpellingMenuHostTest, SpellcheckFromAWordWhoseParagraphIsGoneDoesNothing) {
    test::SetPlainBody(*Doc, std::vector<std::string>{"the cat sat", "on teh mat"});
    MakePos(1, 4, Doc->Caret);
    TWordCheck W;
    ASSERT_TRUE(Host.CheckWordAtCaret(*Doc, W));
    ASSERT_EQ(W.Range.To.Par, 1);
    test::SetPlainBody(*Doc, std::vector<std::string>{"the cat sat"});
    TCommandManager Manager;
    EXPECT_FALSE(SpellcheckFromWord(Manager, *Doc));
    EXPECT_FALSE(Doc->HasSelection());
}

} // namespace
} // namespace mv::spelling_menu_test
