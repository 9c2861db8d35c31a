// Journeys with word completion and the overused-words window: a typed prefix completed from
// the popup with Enter; Overused Words (890) selecting a repeated pair; the frequency list
// shown and the window closed, and closed again by header editing.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "document/Doc.h"
#include "document/Services.h"
#include "docwindow/Completion.h"
#include "docwindow/DocForm.h"
#include "foundation/CommandIds.h"
#include "foundation/Options.h"
#include "foundation/ui/StrEditFrm.h"
#include "panels/OverusedWordsForm.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "proofing/SpellcheckManager.h"
#include "shell/commands/CommandManager.h"
#include "tests/e2e/CompletionWords.h"
#include "tests/e2e/DialogInput.h"
#include "tests/e2e/Journey.h"
#include "tests/e2e/JourneyKeys.h"
#include "tests/support/UiInput.h"

namespace mv::journey {
namespace {

class Overused : public TJourney {};

TEST_F(Overused, CompletionRepetitionsAndTheFrequencyList) {
    Step("new document from the File menu", [&] { Menu(cmNewDocument); });
    const uint32_t Lang = uint32_t(Doc().GetLanguageAt(0, 0));
    TSpellchecker* Checker = GetSpellcheckManager().GetSpellchecker(Lang, true);
    if (!Checker) GTEST_SKIP() << "no spellchecker for language " << Lang;
    TCompletionWordScope Elephant(*Checker, "elephant");

    Step("type \"Ele\"", [&] { Type("Ele"); });
    ASSERT_TRUE(ViduzIrirPopupShown()) << "the completion popup shows";
    ASSERT_FALSE(ViduzIrirCandidates().empty());
    EXPECT_EQ(ViduzIrirCandidates()[0].Text, u"Elephant");
    Step("accept the completion with Enter", [&] { Key(platform::VK_RETURN); });
    EXPECT_EQ(Text(Doc()), "Elephant");
    EXPECT_FALSE(ViduzIrirPopupShown());
    // The accepted word counts two more uses.
    const TCompletionList& Words = Checker->CompletionWords;
    const auto At = std::find(Words.Items.begin(), Words.Items.end(), "elephant");
    ASSERT_NE(At, Words.Items.end());
    EXPECT_EQ(Words.Counts[size_t(At - Words.Items.begin())], 3u);

    Step("type two sentences and go to the top", [&] {
        Type(" and the black cat sat. The black cat ran.");
        Key(platform::VK_HOME, Ctrl);
    });
    TOverusedWordsForm* W = nullptr;
    Step("Overused Words from the menu, Next", [&] {
        Menu(cmOverusedWords);
        W = OverusedWordsWindow();
        ASSERT_NE(W, nullptr);
        ASSERT_TRUE(W->Visible());
        W->NextBtn->Click();
    });
    ASSERT_NE(W, nullptr);
    ASSERT_TRUE(Doc().Selection);
    ASSERT_EQ(Doc().Selection->Count(), 2);
    for (int i = 0; i < 2; ++i) {
        std::string Picked;
        Doc().GetRangeText(*Doc().Selection->Ranges(i), Picked);
        EXPECT_EQ(Picked, "black cat") << "range " << i;
    }
    EXPECT_TRUE(W->IgnoreBtn->Enabled());

    Step("the frequency list", [&] {
        W->PgCtrl->SetActivePage(W->FrequenciesPage);
        W->RefreshFrequencies(0);
    });
    const auto& Entries = W->Entries();
    // The row of "black cat" in the list as it is now.
    auto CatRow = [&] {
        return int(std::find_if(Entries.begin(), Entries.end(),
                                [](const TFrequencyEntry& E) { return E.Text == "black cat"; }) -
                   Entries.begin());
    };
    ASSERT_LT(CatRow(), int(Entries.size()));
    EXPECT_EQ(W->EntryCountAt(CatRow()), 2);
    // The list as rows of text and count, to compare the list rebuilt with the one before.
    auto Rows = [&] {
        std::vector<std::pair<std::string, int>> R;
        for (size_t i = 0; i < Entries.size(); ++i)
            R.emplace_back(Entries[i].Text, W->EntryCountAt(int(i)));
        return R;
    };
    const auto Before = Rows();
    // Grouping off and on with its button; a narrow list shows a cut entry in a hint.
    const bool Grouped = Options.OverusedWords.GroupInflected;
    Step("the group button, twice", [&] {
        W->InflectedBtn->Click();
        W->InflectedBtn->Click();
    });
    EXPECT_EQ(Options.OverusedWords.GroupInflected, Grouped) << "the button toggles the option";
    EXPECT_EQ(Rows(), Before) << "the list rebuilt twice is the list it was";
    // The rebuilt list is new: the entry is looked up again.
    const int CatIndex = CatRow();
    ASSERT_LT(CatIndex, int(Entries.size()));
    const int SavedWidth = W->WordLstBx->Width();
    Step("rest the pointer on a cut entry of a narrow list", [&] {
        W->WordLstBx->SetWidth(40);
        const int Row = CatIndex - W->WordLstBx->TopIndex();
        W->WordLstBx->ShowHintAt(
            TPoint{4, Row * W->WordLstBx->ItemHeight() + W->WordLstBx->ItemHeight() / 2});
    });
    ASSERT_NE(W->EntryHint(), nullptr) << "the cut entry shows whole in a hint";
    EXPECT_EQ(W->EntryHintIndex(), CatIndex);
    Step("the list at its width again", [&] {
        W->WordLstBx->SetWidth(SavedWidth);
        W->WordLstBx->ShowHintAt(TPoint{4, W->WordLstBx->ItemHeight() / 2});
    });
    EXPECT_EQ(W->EntryHint(), nullptr);
    Step("close the window", [&] { W->CloseBtn->Click(); });
    EXPECT_FALSE(W->Visible());
    Step("open it again, then edit the header", [&] {
        Menu(cmOverusedWords);
        EXPECT_TRUE(W->Visible());
        Menu(cmHeaderFooter);
    });
    EXPECT_FALSE(W->Visible()) << "header and footer editing closes the window";
    Step("back to the text", [&] { Menu(cmHeaderFooter); });
}

// With collecting on, the words the user types go into the completion list as each is
// finished and found correct, and are offered when typed again; so are the phrases ending
// with them.
TEST_F(Overused, TypedWordsAreCollectedForCompletion) {
    Step("new document from the File menu", [&] { Menu(cmNewDocument); });
    const uint32_t Lang = uint32_t(Doc().GetLanguageAt(0, 0));
    TSpellchecker* Checker = GetSpellcheckManager().GetSpellchecker(Lang, true);
    if (!Checker) GTEST_SKIP() << "no spellchecker for language " << Lang;
    ASSERT_TRUE(Checker->CollectsWords);
    Checker->WaitForLoaderThread();
    const TCompletionList SavedWords = Checker->CompletionWords;
    const TCompletionList SavedPhrases = Checker->CompletionPhrases;
    auto Holds = [&](const TCompletionList& L, const std::string& Text) {
        return std::any_of(L.Items.begin(), L.Items.end(), [&](const std::string& Item) {
            return Checker->CodePage().Compare(Item, Text) == 0;
        });
    };
    ASSERT_FALSE(Holds(Checker->CompletionWords, "remarkable"));
    Step("type a sentence of correct words",
         [&] { Type("Several remarkable elephants wandered through the village. "); });
    for (const char* Word : {"several", "remarkable", "elephants", "wandered", "village"})
        EXPECT_TRUE(Holds(Checker->CompletionWords, Word)) << Word << " was collected";
    EXPECT_TRUE(Holds(Checker->CompletionPhrases, "remarkable elephants"));
    Step("type its start again", [&] { Type("The rem"); });
    EXPECT_TRUE(ViduzIrirPopupShown()) << "the collected word is offered";
    const auto Offered = ViduzIrirCandidates();
    EXPECT_TRUE(std::any_of(Offered.begin(), Offered.end(),
                            [](const auto& C) { return C.Text == u"remarkable"; }));
    Checker->CompletionWords = SavedWords;
    Checker->CompletionPhrases = SavedPhrases;
}

// Escape pressed while the frequencies are counted stops the count: the list is covered by
// "Operation aborted by user." until Resume counts again; the document is untouched, and a
// click that arrived meanwhile did not reach it.
TEST_F(Overused, EscapeStopsTheFrequencyCount) {
    Step("new document from the File menu", [&] { Menu(cmNewDocument); });
    Step("type a few sentences", [&] { Type("The black cat sat. The black cat ran. A dog."); });
    TOverusedWordsForm* W = nullptr;
    Step("Overused Words from the menu", [&] {
        Menu(cmOverusedWords);
        W = OverusedWordsWindow();
        ASSERT_NE(W, nullptr);
    });
    ASSERT_NE(W, nullptr);
    Step("the repetitions page, then more text", [&] {
        W->PgCtrl->SetActivePage(W->RepetitionsPage);
        Type(" The end.");
    });
    const std::vector<std::string> Typed = Describe(Doc());
    Step("press Escape while the frequency list is counted", [&] {
        // The keys queue up while the program is busy switching pages.
        test::PostKey(Form().View(), platform::VK_ESCAPE);
        test::PostKey(Form().View(), 'X');
        W->PgCtrl->SetActivePage(W->FrequenciesPage);
        W->RefreshFrequencies(0);
    });
    EXPECT_TRUE(W->AbortedPanel->Visible()) << "the stopped count covers the list";
    EXPECT_TRUE(W->Entries().empty());
    EXPECT_EQ(W->WordLstBx->Items().Count(), 0);
    EXPECT_FALSE(W->SelAllBtn->Enabled());
    EXPECT_FALSE(W->UnwantedBtn->Enabled());
    EXPECT_EQ(Describe(Doc()), Typed) << "a key pressed during the count typed nothing";
    Step("switch options: nothing is counted while stopped", [&] {
        W->PhrasesBtn->Click();
        W->PhrasesBtn->Click();
    });
    EXPECT_TRUE(W->AbortedPanel->Visible());
    EXPECT_TRUE(W->Entries().empty());
    Step("Resume", [&] { ClickOn(W->ResumeBtn); });
    EXPECT_FALSE(W->AbortedPanel->Visible());
    const auto& Entries = W->Entries();
    const auto Cat = std::find_if(Entries.begin(), Entries.end(),
                                  [](const TFrequencyEntry& E) { return E.Text == "black cat"; });
    ASSERT_NE(Cat, Entries.end()) << "Resume counts again";
    EXPECT_EQ(W->EntryCountAt(int(Cat - Entries.begin())), 2);
    EXPECT_TRUE(W->UnwantedBtn->Enabled());
    Step("type after the count", [&] { Type("x"); });
    EXPECT_NE(Describe(Doc()), Typed) << "the keyboard works again after the count";
    Step("close the window", [&] { W->CloseBtn->Click(); });
}

// Between the stages of long work the program asks whether Escape was pressed: the pending
// key is handled then, and only while the work may be stopped.
TEST_F(Overused, EscapeReachesTheRunningWork) {
    Step("new document from the File menu", [&] { Menu(cmNewDocument); });
    TCommandManager& Commands = GetCommandManager();
    test::PostKey(Form().View(), platform::VK_ESCAPE);
    EXPECT_FALSE(ProgressReport().PollCancelRequest()) << "no work to stop";
    {
        TCancellableRunScope Run(Commands);
        test::PostKey(Form().View(), platform::VK_ESCAPE);
        EXPECT_TRUE(ProgressReport().PollCancelRequest());
    }
    Commands.SetStateFlag(TCommandStateFlags::CancelRequested, false);
    const std::vector<std::string> Before = Describe(Doc());
    Step("type after it", [&] { Type("ab"); });
    EXPECT_NE(Describe(Doc()), Before);
}

// A word made unwanted while another document is active is unwanted in every open document's
// list: back in the first document, it is listed at the top.
TEST_F(Overused, UnwantedWordsReachEveryOpenDocument) {
    Options.OverusedWords.BringUnwantedToTop = true;
    Step("new document, three cats and two ants", [&] {
        Menu(cmNewDocument);
        Type("cat ant cat ant cat");
    });
    TOverusedWordsForm* W = nullptr;
    Step("Overused Words, the frequency list", [&] {
        Menu(cmOverusedWords);
        W = OverusedWordsWindow();
        ASSERT_NE(W, nullptr);
        W->PgCtrl->SetActivePage(W->FrequenciesPage);
        W->RefreshFrequencies(0);
    });
    ASSERT_NE(W, nullptr);
    ASSERT_FALSE(W->Entries().empty());
    ASSERT_EQ(W->Entries()[0].Text, "cat");
    Step("a second document, its frequency list", [&] {
        Menu(cmNewDocument);
        Type("dog dog");
        W->RefreshFrequencies(0);
    });
    AnswerDialogs({[&](platform::TComponent* D) {
        auto* F = dynamic_cast<TStrLstEditForm*>(D);
        ASSERT_NE(F, nullptr);
        RetypeEdit(F->StrEdt, "ant");
        PressControl(F->AddBtn);
        PressDialogButton(D, dbkOK);
    }});
    Step("Unwanted..., add \"ant\", OK", [&] { W->UnwantedBtn->Click(); });
    Step("back to the first document", [&] {
        Menu(cmActivateDocument1);
        W->RefreshFrequencies(0);
    });
    ASSERT_FALSE(W->Entries().empty());
    EXPECT_EQ(W->Entries()[0].Text, "ant") << "the unwanted word comes first";
    Step("close the window", [&] { W->CloseBtn->Click(); });
}

} // namespace
} // namespace mv::journey
