// Journeys with word completion and the overused-words window: a typed prefix completed from
// the popup with Enter; Overused Words (890) selecting a repeated pair; the frequency list
// shown and the window closed, and closed again by header editing.
#include <algorithm>
#include <string>

#include "document/Doc.h"
#include "docwindow/Completion.h"
#include "panels/OverusedWordsForm.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "proofing/SpellcheckManager.h"
#include "shell/commands/CommandIds.h"
#include "tests/e2e/Journey.h"
#include "tests/e2e/JourneyKeys.h"

namespace mv::journey {
namespace {

class Overused : public TJourney {};

// Puts Word into the completion list of Checker for the life of the scope.
class TCompletionWordScope {
public:
    TCompletionWordScope(TSpellchecker& Checker, const std::string& Word) : FChecker(Checker) {
        Checker.WaitForLoaderThread();
        FSaved = Checker.CompletionWords;
        TCompletionList& L = Checker.CompletionWords;
        const auto At = std::lower_bound(L.Items.begin(), L.Items.end(), Word,
                                         [&](const std::string& A, const std::string& B) {
                                             return Checker.CodePage().Compare(A, B) < 0;
                                         });
        L.Counts.insert(L.Counts.begin() + (At - L.Items.begin()), 1);
        L.Items.insert(At, Word);
    }
    ~TCompletionWordScope() { FChecker.CompletionWords = FSaved; }
    TCompletionWordScope(const TCompletionWordScope&) = delete;
    TCompletionWordScope& operator=(const TCompletionWordScope&) = delete;

private:
    TSpellchecker& FChecker;
    TCompletionList FSaved;
};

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
    const auto Cat = std::find_if(Entries.begin(), Entries.end(),
                                  [](const TFrequencyEntry& E) { return E.Text == "black cat"; });
    ASSERT_NE(Cat, Entries.end());
    EXPECT_EQ(W->EntryCountAt(int(Cat - Entries.begin())), 2);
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

} // namespace
} // namespace mv::journey
