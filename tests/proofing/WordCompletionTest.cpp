// Word completion after a typed character: case adaptation, the conditions that offer
// nothing, plurals after plural determiners, the length rule, the caps on the list, the other
// English variant as a second source and typing in front of an existing word.
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/Hooks.h"
#include "foundation/Options.h"
#include "proofing/LexiconCompiler.h"
#include "proofing/SpellcheckDescription.h"
#include "proofing/SpellcheckManager.h"
#include "proofing/WordCompletion.h"
#include "tests/document/Fakes.h"
#include "tests/support/Managers.h"
#include "tests/support/TestSupport.h"

namespace mv::completion_test {
namespace {

constexpr uint32_t UsEnglish = 1033, UkEnglish = 2057, French = 1036;

class WordCompletionTest : public ::testing::Test {
protected:
    void SetUp() override {
        SavedOptions = Options;
        Options.Spellcheck = TSpellcheckOptions{};
        Options.Edit.ViduzIrir = true;
        Options.Edit.ViduzIrir_SuggAddedLength = 2;
        TSpellcheckHooks Hooks;
        Hooks.HomeFolder = Home.path().string();
        Hooks.UserDataFolder = (Home / "data").string();
        SetSpellcheckHooks(Hooks);
        std::filesystem::create_directories(Home / "Spellcheck" / "Lex");
        Doc = std::make_unique<TDoc>(true);
    }
    void TearDown() override {
        Doc.reset();
        FreeSpellcheckGlobals();
        SetSpellcheckHooks(TSpellcheckHooks{});
        Options = SavedOptions;
    }
    std::string LexPath(const std::string& Name) const {
        return (Home / "Spellcheck" / "Lex" / Name).string();
    }
    // A spellchecker of Lang knowing Words, with these completion words (count 1 each unless
    // given) and phrases.
    void Describe(const std::string& Name, uint32_t Lang, const std::vector<std::string>& Words,
                  TCompletionList Completions, TCompletionList Phrases = {}) {
        ASSERT_EQ(WriteCompiledLexicon(LexPath(Name + ".zlx"), Words, Lang), 0);
        TSpellcheckDescription D;
        D.Language = Lang;
        D.Fixed = {Name + ".zlx"};
        ASSERT_TRUE(SaveSpellcheckDescription((Home / "Spellcheck" / (Name + ".kvq")).string(), D));
        if (Completions.Counts.empty()) Completions.Counts.assign(Completions.Items.size(), 1);
        if (Phrases.Items.empty()) Phrases = {{"zz zz"}, {1}}; // the cache needs both lists
        ASSERT_EQ(WriteCompletionCache(LexPath(Name + ".cache"), Completions, Phrases), 0);
        Names += (Names.empty() ? "" : ";") + Name + ".kvq";
        Options.Spellcheck.Systems = Names;
    }
    // The paragraph's text in Lang with the caret after Caret characters (default: at its end).
    std::vector<std::string> Complete(const std::string& Text, uint32_t Lang = UsEnglish,
                                      int32_t Caret = -1, bool Overwrite = false) {
        TSpellcheckManager& M = GetSpellcheckManager();
        for (size_t i = 0; i < M.Count(); ++i) {
            M.Spellchecker(i).LoadLexicons(false);
            M.Spellchecker(i).WaitForLoaderThread();
        }
        Doc->Paragraphs.clear();
        auto P = std::make_unique<TPar>(Doc.get());
        P->ParFormat = DefaultParFormat;
        test::AddRecord(*P, cfLanguage, int32_t(Lang));
        test::AddPlain(*P, Text);
        test::AddParMark(*P);
        Doc->Paragraphs.push_back(std::move(P));
        Doc->StoryCounts = {1, 0, 0, 0};
        Doc->ReindexParagraphs(0);
        MakePos(0, Caret < 0 ? int32_t(Text.size()) : Caret, Doc->Caret);
        TWordCompletion& C = GetWordCompletion();
        C.FindCompletions(*Doc, Overwrite);
        return C.Candidates;
    }

    TOptions SavedOptions;
    test::TempDir Home;
    test::TLayoutManagers Managers;
    std::unique_ptr<TDoc> Doc;
    std::string Names;
};

using TList = std::vector<std::string>;

TEST_F(WordCompletionTest, CandidatesTakeTheCaseOfTheTypedText) {
    Describe("us", UsEnglish, {"elephant", "Elephant", "the", "file"},
             {{"Elephant", "elephant", "elevator"}, {5, 1, 2}});
    struct TCase {
        const char* Typed;
        TList Expected;
    } Cases[] = {
        {"Ele", {"Elephant", "Elevator"}},
        {"ELE", {"ELEPHANT", "ELEVATOR"}},
        {"ele", {"Elephant", "elevator", "elephant"}},
        {"see the ele", {"Elephant", "elevator", "elephant"}},
        {"file.ele", {}}, // a period before the typed text: a file name, not a word
        {"el", {}},       // the caret below index 3
        {"the ", {}},     // a separator before the caret
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(Complete(C.Typed), C.Expected) << C.Typed;
    EXPECT_EQ(Complete("Ele", UsEnglish, -1, /*Overwrite=*/true), TList{});
    Options.Edit.ViduzIrir = false;
    EXPECT_EQ(Complete("Ele"), TList{});
}

TEST_F(WordCompletionTest, PluralDeterminersAddThePluralsSingularOnesTakeThemAway) {
    Describe("us", UsEnglish,
             {"elephant", "elephants", "elevator", "elevators", "these", "this", "many"},
             {{"elephant", "elevators"}, {3, 2}});
    EXPECT_EQ(Complete("ele"), (TList{"elephant", "elevators"}));
    EXPECT_EQ(Complete("these ele"), (TList{"elephant", "elephants", "elevators"}));
    EXPECT_EQ(Complete("so many ele"), (TList{"elephant", "elephants", "elevators"}));
    EXPECT_EQ(Complete("this ele"), (TList{"elephant", "elevator"}));
    // Two-word determiners: the word before the last one counts with it.
    EXPECT_EQ(Complete("there are ele"), (TList{"elephant", "elephants", "elevators"}));
    EXPECT_EQ(Complete("there is ele"), (TList{"elephant", "elevator"}));
    EXPECT_EQ(Complete("a few ele"), (TList{"elephant", "elephants", "elevators"}));
}

TEST_F(WordCompletionTest, ShortCandidatesGoWithTheWeakOnesAfterThem) {
    Describe("us", UsEnglish, {"band"}, {{"band", "bandage", "bandit", "banner"}, {20, 15, 2, 3}});
    // "band" (typed + 1) is too short and takes "bandit" and "banner" (below half its score)
    // with it; "bandage" stays.
    EXPECT_EQ(Complete("ban"), (TList{"bandage"}));
    Options.Edit.ViduzIrir_SuggAddedLength = 1;
    EXPECT_EQ(Complete("ban"), (TList{"band", "bandage", "banner", "bandit"}));
}

TEST_F(WordCompletionTest, AtMostSixCandidatesTenInFrench) {
    TCompletionList Many;
    for (char c = 'a'; c <= 'l'; ++c)
        Many.Items.push_back(std::string("mais") + c + "on");
    Describe("us", UsEnglish, {"maison"}, Many);
    Describe("fr", French, {"maison"}, Many);
    EXPECT_EQ(Complete("mai").size(), 6u);
    EXPECT_EQ(Complete("mai", French).size(), 10u);
}

TEST_F(WordCompletionTest, FrenchCompletesTheWordAfterAnElidedArticle) {
    Describe("fr", French, {"avion", "avions"}, {{"avion"}, {1}});
    EXPECT_EQ(Complete("l'avi", French), TList{"avion"});
    EXPECT_EQ(GetWordCompletion().Typed.Pos.Char, 2);
}

TEST_F(WordCompletionTest, APhraseGoesWhenItsFirstWordIsOffered) {
    Describe("us", UsEnglish, {"newspaper", "stand"},
             {{"newspaper", "newspaper stand", "Newton Abbot"}, {5, 1, 1}});
    EXPECT_EQ(Complete("my new"), (TList{"newspaper", "Newton Abbot"}));
    // At a sentence's start the phrase goes too when its first word is offered.
    EXPECT_EQ(Complete("New"), (TList{"Newspaper", "Newton Abbot"}));
}

TEST_F(WordCompletionTest, PhrasesTypedInThisContextRankFirst) {
    Describe("us", UsEnglish, {"red", "elephant"}, {{"elephant", "elevator"}, {1, 9}},
             {{"red elephant"}, {4}});
    EXPECT_EQ(Complete("a red ele"), (TList{"elephant", "elevator"}));
    EXPECT_EQ(Complete("a blue ele"), (TList{"elevator", "elephant"}));
}

TEST_F(WordCompletionTest, TheOtherEnglishVariantFillsIn) {
    Describe("us", UsEnglish, {"color", "colour", "colleague"}, {{"colleague"}, {1}});
    Describe("uk", UkEnglish, {"colour"}, {{"colour"}, {5}});
    const TList Got = Complete("col");
    EXPECT_EQ(Got, (TList{"colour", "colleague"}));
    EXPECT_EQ(GetWordCompletion().Objects, (std::vector<int32_t>{-1, 0}));
}

TEST_F(WordCompletionTest, InsideAWordOnlyWhenTheJoinedWordIsUnknown) {
    Describe("us", UsEnglish, {"elephant", "house"}, {{"elephant"}, {1}});
    EXPECT_EQ(Complete("elephant", UsEnglish, 3), TList{}); // inside a correct word
    EXPECT_EQ(Complete("elehouse", UsEnglish, 3), TList{"elephant"});
    EXPECT_EQ(GetWordCompletion().Typed.Pos.Char, 0);
    EXPECT_EQ(GetWordCompletion().Typed.Count, 3);
}

} // namespace
} // namespace mv::completion_test
