// The document spellcheck over small lexicons: the interactive run with a scripted dialog
// (changes, ignored words, doubled words, one Undo for the whole run), background slices
// under a fake clock with the marks they leave, the check of a range, the jump to the next
// misspelt word, and a word added to a new user dictionary that a new manager still knows.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "document/Doc.h"
#include "document/Fields.h"
#include "document/Operations.h"
#include "foundation/Formats.h"
#include "foundation/Hooks.h"
#include "foundation/Options.h"
#include "proofing/DocProofing.h"
#include "proofing/DocumentSpellcheck.h"
#include "proofing/LexiconCompiler.h"
#include "proofing/SpellcheckManager.h"
#include "proofing/SpellcheckServices.h"
#include "tests/document/Fakes.h"
#include "tests/proofing/AnsweringPresenter.h"
#include "tests/proofing/SpellFixtures.h"
#include "tests/support/Hooks.h"
#include "tests/support/TestSupport.h"

namespace mv::doc_spell_test {
namespace {

constexpr int32_t English = 1033;

class DocumentSpellcheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        SavedFoundation = FoundationHooks();
        test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, &Presenter);
        SavedOptions = Options.Spellcheck;
        SavedLang = DefaultCharFormat.Language;
        DefaultCharFormat.Language = English;
        Options.Spellcheck = TSpellcheckOptions{};
        Options.Spellcheck.Flags2 = spCaseRule | spIgnoreAddresses;
        SetSpellcheckHooks(TSpellcheckHooks{});
        proofing_test::UseSpellchecker(
            Home.path(), English,
            {"a", "and", "cat", "dog", "mat", "on", "sat", "the", "then", "went", "home", "ran"});
    }
    void TearDown() override {
        SetSpellcheckClock(nullptr);
        FreeSpellcheckGlobals();
        SetSpellcheckHooks(TSpellcheckHooks{});
        Options.Spellcheck = SavedOptions;
        DefaultCharFormat.Language = SavedLang;
        SetFoundationHooks(SavedFoundation);
    }
    void Body(std::vector<std::string> Texts) {
        Doc = std::make_unique<TDoc>(false);
        test::SetPlainBody(*Doc, Texts);
        MakePos(0, 0, Doc->Caret);
    }
    // The Spellcheck dialog answered by Answer.
    void UseDialog(std::function<int(TDoc&, TSpellcheckQuery&)> Answer) {
        Dialog.Answer = std::move(Answer);
        TSpellcheckHooks Hooks = SpellcheckHooks();
        Hooks.Dialogs = &Dialog;
        SetSpellcheckHooks(Hooks);
    }
    std::string Text(int32_t Par = 0) { return test::PlainText(*Doc, Par); }
    // The marked stretches of a paragraph, as text.
    std::vector<std::string> Marks(int32_t Par) {
        std::vector<std::string> R;
        const std::string T = Text(Par);
        for (const TSpellMark& M : Doc->Par(Par).SpellMarks())
            R.push_back(T.substr(size_t(M.From), size_t(M.To - M.From)));
        return R;
    }

    struct TScriptedDialog : TSpellcheckDialogs {
        std::function<int(TDoc&, TSpellcheckQuery&)> Answer;
        int SpellcheckDialog(TDoc& D, TSpellcheckQuery& Q) override { return Answer(D, Q); }
        uint32_t ChosenLanguage = 0; // 0: the language chooser is cancelled
        std::vector<uint32_t> OfferedLanguages;
        bool ChooseTextLanguage(uint32_t& Lang) override {
            OfferedLanguages.push_back(Lang);
            if (!ChosenLanguage) return false;
            Lang = ChosenLanguage;
            return true;
        }
    } Dialog;
    test::TFakeServices Services;
    std::unique_ptr<TDoc> Doc;
    TFoundationHooks SavedFoundation;
    proofing_test::TAnsweringPresenter Presenter;
    TSpellcheckOptions SavedOptions;
    int32_t SavedLang = 0;
    test::TempDir Home;
};

TEST_F(DocumentSpellcheckTest, ChangeOneIgnoreTheOtherThenOneUndoRevertsTheRun) {
    Body({"the cat szat on teh mat", "a dogg ran home"});
    MakePos(0, 4, Doc->Caret); // the run starts at the caret and wraps round
    std::vector<std::string> Asked;
    UseDialog([&](TDoc& D, TSpellcheckQuery& Q) {
        Asked.push_back(Q.Word);
        // The document is marked as under a whole-document run while the dialog asks.
        EXPECT_TRUE(D.Flag(dfWholeDocProofing));
        if (Q.Word == "szat") {
            Q.Replacement = "sat";
            return SpellDialogChange;
        }
        if (Q.Word == "dogg") {
            EXPECT_FALSE(Q.Suggestions.Items.empty());
            Q.Replacement = Q.Suggestions.Items.empty() ? "dog" : Q.Suggestions.Items[0];
            return SpellDialogChange;
        }
        return SpellDialogLeave; // "teh" is left as it is
    });
    RunDocumentSpellcheck(*Doc, smInteractive);
    EXPECT_EQ(Asked, (std::vector<std::string>{"szat", "teh", "dogg"}));
    EXPECT_FALSE(Doc->Flag(dfWholeDocProofing));
    EXPECT_EQ(Text(0), "the cat sat on teh mat");
    EXPECT_EQ(Text(1), "a dog ran home");
    ASSERT_FALSE(Presenter.Shown.empty());
    EXPECT_EQ(Presenter.Shown.back(), "Spellchecking complete.\r2 change(s) made.");
    ASSERT_NE(Doc->LastOperation(), nullptr);
    EXPECT_EQ(OperationName(Doc->LastOperation()->Kind), "spellcheck");
    EXPECT_EQ(Doc->Caret.Par, 0);
    EXPECT_EQ(Doc->Caret.Char, 4);

    Doc->Undo();
    EXPECT_EQ(Text(0), "the cat szat on teh mat");
    EXPECT_EQ(Text(1), "a dogg ran home");
}

// A caret placed inside a misspelt word (or at its end): the run starts at the word's start,
// and the wrap round from the document's start stops before that word, so it is asked about
// once however it is answered.
TEST_F(DocumentSpellcheckTest, AWordTheCaretStandsInIsAskedAboutOnce) {
    for (const int32_t At : {10, 12}) {
        SCOPED_TRACE(At);
        Body({"the cat szat on teh mat"});
        MakePos(0, At, Doc->Caret);
        std::vector<std::string> Asked;
        UseDialog([&](TDoc&, TSpellcheckQuery& Q) {
            Asked.push_back(Q.Word);
            return SpellDialogLeave;
        });
        RunDocumentSpellcheck(*Doc, smInteractive);
        EXPECT_EQ(Asked, (std::vector<std::string>{"szat", "teh"}));
    }
}

// A run started on a selection asks about the selected words alone when the rest is declined;
// a misspelt word that opens a paragraph is asked about like any other.
TEST_F(DocumentSpellcheckTest, ARunCoversItsSelectionAndEveryParagraphFromItsFirstWord) {
    std::vector<std::string> Asked;
    UseDialog([&](TDoc&, TSpellcheckQuery& Q) {
        Asked.push_back(Q.Word);
        return SpellDialogLeave;
    });
    Body({"the cat szat on teh mat"});
    Doc->SetSelection(0, 0, 0, 12, 0); // "the cat szat"
    RunDocumentSpellcheck(*Doc, smInteractive);
    EXPECT_EQ(Asked, (std::vector<std::string>{"szat"}));

    Asked.clear();
    Body({"the cat", "dogg ran home"});
    RunDocumentSpellcheck(*Doc, smInteractive);
    EXPECT_EQ(Asked, (std::vector<std::string>{"dogg"}));
}

TEST_F(DocumentSpellcheckTest, CancelStopsOnTheWordAndDoubledWordsNeedTheOption) {
    Body({"went home home and xqz then"});
    int Shown = 0;
    UseDialog([&](TDoc&, TSpellcheckQuery& Q) {
        ++Shown;
        EXPECT_EQ(Q.Word, "xqz");
        return SpellDialogCancel;
    });
    RunDocumentSpellcheck(*Doc, smInteractive);
    EXPECT_EQ(Shown, 1);
    EXPECT_TRUE(Presenter.Shown.empty()); // no final message after Cancel
    ASSERT_TRUE(Doc->HasSelection());
    EXPECT_EQ(Doc->Selection->First()->From.Char, 19);

    // With the option on, the doubled pair is offered with the single word as replacement.
    Options.Spellcheck.Flags2 |= spReportDoubled;
    Body({"went home home"});
    UseDialog([&](TDoc&, TSpellcheckQuery& Q) {
        EXPECT_TRUE(Q.Doubled);
        EXPECT_EQ(Q.Word, "home home");
        EXPECT_EQ(Q.Replacement, "home");
        return SpellDialogChange;
    });
    RunDocumentSpellcheck(*Doc, smInteractive);
    EXPECT_EQ(Text(), "went home");

    // A pair on the replace-all list is replaced where it stands, without asking.
    GetSpellcheckManager().GetSpellchecker(English, true)->AddReplaceAll("home home", "home");
    Body({"went home home and ran"});
    UseDialog([&](TDoc&, TSpellcheckQuery& Q) {
        ADD_FAILURE() << Q.Word;
        return SpellDialogLeave;
    });
    RunDocumentSpellcheck(*Doc, smInteractive);
    EXPECT_EQ(Text(), "went home and ran");
}

TEST_F(DocumentSpellcheckTest, BackgroundSlicesStopAtTheTimeLimitAndMarkMisspellings) {
    std::vector<std::string> Pars;
    for (int i = 0; i < 8; ++i)
        Pars.push_back("the cat sat on the mat and then went home");
    Pars[6] = "the cat szat on the mat";
    Body(Pars);
    uint32_t Clock = 0;
    SetSpellcheckClock([&] { return Clock += 4; }); // three slices per call
    DocProofing(*Doc).SpellState = 5;
    BackgroundSpellcheckStep(*Doc);
    // Three slices of 32 characters (widened to whole words) cover the first paragraphs only.
    EXPECT_GT(DocProofing(*Doc).SpellNextPar, 0);
    EXPECT_LT(DocProofing(*Doc).SpellNextPar, 5);
    EXPECT_EQ(DocProofing(*Doc).SpellState, 5);
    int Calls = 1;
    while (BackgroundSpellcheckRunning(*Doc) && Calls < 100) {
        BackgroundSpellcheckStep(*Doc);
        ++Calls;
    }
    EXPECT_GT(Calls, 2);
    EXPECT_LT(Calls, 100);
    EXPECT_EQ(DocProofing(*Doc).SpellState, 4); // misspellings found
    EXPECT_EQ(Marks(6), (std::vector<std::string>{"szat"}));
    for (int p : {0, 1, 5, 7})
        EXPECT_TRUE(Marks(p).empty()) << p;

    // A range check marks its words only.
    Body({"a dogg and a katt"});
    TDocRange R;
    MakeRange(0, 0, 0, 8, R);
    RunDocumentSpellcheck(*Doc, smRange, &R);
    EXPECT_EQ(Marks(0), (std::vector<std::string>{"dogg"}));
}

TEST_F(DocumentSpellcheckTest, TheStepThatEndsThePassAsksForTheStatusBar) {
    Body({"the cat szat on the mat"});
    DocProofing(*Doc).SpellState = 5;
    for (int Calls = 0; BackgroundSpellcheckRunning(*Doc) && Calls < 100; ++Calls) {
        Services.Shell.Log.Clear();
        BackgroundSpellcheckStep(*Doc);
    }
    EXPECT_EQ(DocProofing(*Doc).SpellState, 4);
    // The status bar's spellcheck icon shows the new state at the next interface pass.
    EXPECT_TRUE(Services.Shell.Log.Has("RequestUpdateUI"));
}

TEST_F(DocumentSpellcheckTest, NextMisspeltWordPutsTheCaretAtItsEnd) {
    Body({"the katt sat on teh mat"});
    MakePos(0, 0, Doc->Caret);
    RunDocumentSpellcheck(*Doc, smNextMisspelt);
    EXPECT_EQ(Doc->Caret.Char, 8);
    RunDocumentSpellcheck(*Doc, smNextMisspelt); // at the end of one: the next
    EXPECT_EQ(Doc->Caret.Char, 19);

    // The search starts with the word at the caret: the one the caret stands in or at the start
    // of, however short; a word the caret ends is passed.
    const struct {
        const char* Text;
        int32_t Caret, Found;
    } cases[] = {
        {"the katt sat", 6, 8},  // inside
        {"the katt sat", 4, 8},  // at its start
        {"q katt sat", 0, 1},    // one letter at the caret
        {"the q katt", 4, 5},    // the same inside the text
        {"the q, katt", 4, 5},   // no word two characters on
        {"the xq. katt", 4, 6},  // two letters
        {"the q katt", 5, 10},   // at the end of one: the next
        {"the katt q", 8, 10},   // the same with a short one after it
    };
    for (const auto& c : cases) {
        Body({c.Text});
        MakePos(0, c.Caret, Doc->Caret);
        RunDocumentSpellcheck(*Doc, smNextMisspelt);
        EXPECT_EQ(Doc->Caret.Char, c.Found) << c.Text << " from " << c.Caret;
    }
}

// The interactive run shows its progress, brings each word it asks about into view, keeps
// the spellcheck timer's background step waiting while the dialog is up, and ends by
// scrolling the caret into view and refreshing the interface.
TEST_F(DocumentSpellcheckTest, TheInteractiveRunShowsProgressScrollsAndHoldsTheBackground) {
    Body({"the cat szat on the mat", "a dog ran home"});
    int Asked = 0;
    UseDialog([&](TDoc& D, TSpellcheckQuery&) {
        ++Asked;
        EXPECT_TRUE(SpellcheckRunInProgress(D));
        EXPECT_TRUE(Services.Layout.Log.Has("ScrollCaretIntoView 1"));
        DocProofing(D).SpellState = 5;
        BackgroundSpellcheckStep(D);
        EXPECT_EQ(DocProofing(D).SpellNextPar, 0);
        EXPECT_EQ(DocProofing(D).SpellCounter, 0);
        DocProofing(D).SpellState = 1;
        return SpellDialogLeave;
    });
    RunDocumentSpellcheck(*Doc, smInteractive);
    EXPECT_EQ(Asked, 1);
    EXPECT_FALSE(SpellcheckRunInProgress(*Doc));
    EXPECT_FALSE(SpellcheckRunInProgress());
    EXPECT_TRUE(Services.Shell.Log.HasPrefix("BeginProgress 2 Spellchecking ..."));
    EXPECT_TRUE(Services.Shell.Log.Has("EndProgress"));
    EXPECT_TRUE(Services.Shell.Log.Has("UpdateUI"));
    EXPECT_TRUE(Services.Layout.Log.Has("ScrollCaretIntoView 0"));
}

// Ordinal numbers with the language's endings are not checked.
TEST_F(DocumentSpellcheckTest, OrdinalNumbersAreNotMarked) {
    Body({"the 1st cat and the 22nd dog and the 3xt mat"});
    TDocRange R;
    MakeRange(0, 0, 0, 44, R);
    RunDocumentSpellcheck(*Doc, smRange, &R);
    EXPECT_EQ(Marks(0), (std::vector<std::string>{"3xt"}));
}

// When no word of the document has a language, the user is told so and asked for one; the
// text gets it and the run starts again, now with a spellchecker for its words.
TEST_F(DocumentSpellcheckTest, TextWithoutLanguageIsCodedThroughTheChooser) {
    DefaultCharFormat.Language = 1024;
    Body({"the cat szat on the mat"});
    std::vector<std::string> Asked;
    UseDialog([&](TDoc&, TSpellcheckQuery& Q) {
        Asked.push_back(Q.Word);
        return SpellDialogLeave;
    });
    Dialog.ChosenLanguage = English;
    RunDocumentSpellcheck(*Doc, smInteractive);
    ASSERT_GE(Presenter.Shown.size(), 2u);
    EXPECT_EQ(Presenter.Shown[0], NoLanguageCodingText);
    EXPECT_EQ(Dialog.OfferedLanguages.size(), 1u);
    EXPECT_EQ(Doc->GetLanguageAt(0, 9), English);
    EXPECT_EQ(Asked, (std::vector<std::string>{"szat"}));
    EXPECT_EQ(Presenter.Shown.back(), "Spellchecking complete.\r0 change(s) made.");

    // Cancelled chooser: nothing changes and no final message.
    Body({"the cat szat on the mat"});
    Presenter.Shown.clear();
    Dialog.ChosenLanguage = 0;
    RunDocumentSpellcheck(*Doc, smInteractive);
    EXPECT_EQ(Presenter.Shown, std::vector<std::string>{NoLanguageCodingText});
    EXPECT_EQ(Doc->GetLanguageAt(0, 9), 1024);

    // A selection that starts and ends inside words ("at sz"): the chosen language goes on
    // the whole words it touches, and on nothing outside them.
    Body({"the cat szat on the mat"});
    Doc->SetSelection(0, 5, 0, 10, 0);
    Dialog.ChosenLanguage = English;
    Asked.clear();
    RunDocumentSpellcheck(*Doc, smInteractive);
    // (The language at a position is the one of the character before it.)
    for (const int32_t At : {5, 9, 12}) // "c", "a" of "cat" and the last "t" of "szat"
        EXPECT_EQ(Doc->GetLanguageAt(0, At), English) << At;
    for (const int32_t At : {4, 13}) // the blanks on either side
        EXPECT_EQ(Doc->GetLanguageAt(0, At), 1024) << At;
    EXPECT_EQ(Asked, (std::vector<std::string>{"szat"}));
}

// After the body, the run offers the headers and footers when one of them holds a visible
// character, wherever it stands in its paragraph; blank areas are not offered.
TEST_F(DocumentSpellcheckTest, HeadersAndFootersAreOfferedWhenTheyHoldText) {
    const struct {
        const char* Area;
        bool Offered;
    } cases[] = {{"Draft copy", true}, {"X", true}, {"  7", true}, {"   ", false}, {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Area);
        Body({"the cat sat"});
        auto Area = std::make_unique<TField>();
        Area->Kind = fkHeaderFooter;
        auto P = std::make_unique<TPar>(Doc.get());
        P->ParFormat = DefaultParFormat;
        test::AddRecord(*P, rcFieldStart, int32_t(Area->Handle()));
        test::AddPlain(*P, c.Area);
        test::AddParMark(*P);
        test::AddRecord(*P, rcFieldEnd, int32_t(Area->Handle()));
        Doc->Paragraphs.push_back(std::move(P));
        ++Doc->StoryCounts[stHeadersFooters];
        Doc->ReindexParagraphs(0);
        Doc->Fields.push_back(std::move(Area));
        Presenter.Shown.clear(); // the question is answered No: the areas are not visited
        RunDocumentSpellcheck(*Doc, smInteractive);
        const bool Offered =
            std::any_of(Presenter.Shown.begin(), Presenter.Shown.end(), [](const std::string& S) {
                return S.find("spellcheck its headers and footers") != std::string::npos;
            });
        EXPECT_EQ(Offered, c.Offered);
        EXPECT_EQ(Presenter.Shown.back(), "Spellchecking complete.\r0 change(s) made.");
    }
}

TEST_F(DocumentSpellcheckTest, AWordAddedToANewUserDictionaryIsKnownAfterARestart) {
    TSpellchecker* SC = GetSpellcheckManager().GetSpellchecker(English, true);
    ASSERT_NE(SC, nullptr);
    EXPECT_EQ(SC->CheckWord("mervolin", English, false, nullptr), SpellWrong);
    ASSERT_TRUE(SC->AddToDictionary("mervolin", -1));
    EXPECT_EQ(SC->CheckWord("mervolin", English, true, nullptr), SpellCorrect);
    FreeSpellcheckGlobals();
    SC = GetSpellcheckManager().GetSpellchecker(English, true);
    ASSERT_NE(SC, nullptr);
    EXPECT_EQ(SC->CheckWord("mervolin", English, false, nullptr), SpellCorrect);
}

// What the document asks of the spellcheck through its proofing services: the unit at a place
// with its language (none inside an address, which is never checked), the check of a range,
// and the registered languages, the last registered first.
TEST_F(DocumentSpellcheckTest, TheProofingServicesAnswerThroughTheManager) {
    constexpr int32_t German = 1031;
    proofing_test::WriteSpellchecker(Home.path(), "de", German, {"der", "hund"});
    Options.Spellcheck.Systems = "en.kvq;de.kvq";
    Body({"the katt on www.example.com sat"});
    TSpellcheckDocServices& S = SpellcheckDocServices();
    TDocPos At;
    TDocSpan Word;
    int32_t Lang = 0;
    MakePos(0, 6, At);
    S.FindWordAt(*Doc, At, Word, Lang);
    EXPECT_EQ(Word.Pos.Char, 4);
    EXPECT_EQ(Word.Count, 4);
    EXPECT_EQ(Lang, English);
    MakePos(0, 15, At);
    S.FindWordAt(*Doc, At, Word, Lang);
    EXPECT_EQ(Word.Count, 0);

    TDocRange R;
    MakeRange(0, 0, 0, 31, R);
    S.RunSpellcheck(*Doc, smRange, R);
    EXPECT_EQ(Marks(0), (std::vector<std::string>{"katt"}));

    EXPECT_EQ(RegisteredSpellcheckLanguages(), (std::vector<uint32_t>{German, English}));
}

// A restart forgets what the last pass found: after a pass that met misspelt words and words
// of a language without a spellchecker, a pass over clean text ends in "no errors".
TEST_F(DocumentSpellcheckTest, ARestartForgetsWhatTheLastPassFound) {
    Body({"the cat sat on the mat"});
    Services.Shell.OpenDocs.insert(Doc.get());
    TDocProofing& P = DocProofing(*Doc);
    P.SpellFoundErrors = 1;
    P.SpellFoundUnknown = 1;
    P.RestartBackgroundSpellcheck();
    for (int Calls = 0; BackgroundSpellcheckRunning(*Doc) && Calls < 100; ++Calls)
        BackgroundSpellcheckStep(*Doc);
    EXPECT_EQ(P.SpellState, 2);
}

} // namespace
} // namespace mv::doc_spell_test
