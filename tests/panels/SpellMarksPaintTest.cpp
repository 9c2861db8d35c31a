// Spell marks on a shown document window: marks the background check adds, and marks a new
// pass takes away after a dictionary change, reach the window through its paint pass, so that
// what it shows equals a full repaint.
#include <gtest/gtest.h>

#include <string>

#include "document/Hooks.h"
#include "foundation/Options.h"
#include "proofing/DocProofing.h"
#include "proofing/DocumentSpellcheck.h"
#include "proofing/SpellcheckManager.h"
#include "proofing/SpellcheckServices.h"
#include "tests/docwindow/RepaintCheck.h"
#include "tests/docwindow/WindowFixture.h"
#include "tests/proofing/SpellFixtures.h"
#include "tests/support/TestSupport.h"

namespace mv::spell_marks_paint_test {
namespace {

constexpr uint32_t English = 1033;

class SpellMarksPaintTest : public test::WindowFixture {
protected:
    SpellMarksPaintTest() : SavedSpellHooks(SpellcheckHooks()) {
        proofing_test::UseSpellchecker(Home.path(), English,
                                       {"a", "cat", "i", "on", "saw", "the", "mat"});
        Options.Spellcheck.Flags2 = spCaseRule | spIgnoreAddresses | spAsYouType | spUnderline;
        TDocumentHooks H = DocumentHooks();
        H.Proofing = &SpellcheckDocServices();
        SetDocumentHooks(H);
    }
    ~SpellMarksPaintTest() override {
        Doc.reset();
        FreeSpellcheckGlobals();
        SetSpellcheckHooks(SavedSpellHooks);
    }
    // The whole background pass, as the spellcheck timer runs it.
    void CheckInTheBackground() {
        Shell.OpenDocs.insert(Doc.get());
        DocProofing(*Doc).RestartBackgroundSpellcheck();
        for (int Calls = 0; BackgroundSpellcheckRunning(*Doc) && Calls < 100; ++Calls)
            BackgroundSpellcheckStep(*Doc);
        ASSERT_FALSE(BackgroundSpellcheckRunning(*Doc));
    }

    test::TempDir Home;
    TSpellcheckHooks SavedSpellHooks;
};

TEST_F(SpellMarksPaintTest, MarksComeAndGoThroughThePaintPass) {
    TDocForm& F = OpenView("\\lang1033 I saw teh cat on the mat\\par A cat saw teh mat");
    Pump();
    CheckInTheBackground();
    ASSERT_EQ(Doc->Par(0).SpellMarkCount(), 1);
    ASSERT_EQ(Doc->Par(1).SpellMarkCount(), 1);
    EXPECT_TRUE(test::ShowsAFullRepaint(F, &F, true, "marks-added"));

    // The word becomes known: the next pass takes its marks away.
    TSpellchecker* SC = GetSpellcheckManager().GetSpellchecker(English, true);
    ASSERT_NE(SC, nullptr);
    SC->IgnoreWord("teh");
    CheckInTheBackground();
    EXPECT_EQ(Doc->Par(0).SpellMarkCount(), 0);
    EXPECT_EQ(Doc->Par(1).SpellMarkCount(), 0);
    EXPECT_TRUE(test::ShowsAFullRepaint(F, &F, true, "marks-removed"));
}

// A word of a language no spellchecker reads carries the navy mark; once a spellchecker for
// that language is added, the next pass marks the word as misspelt over the same characters,
// and the window shows the new colour.
TEST_F(SpellMarksPaintTest, AMarkThatChangesItsKindIsRepainted) {
    TDocForm& F = OpenView("\\lang1033 I saw the cat \\lang1031 kater\\lang1033  on the mat");
    Pump();
    CheckInTheBackground();
    ASSERT_EQ(Doc->Par(0).SpellMarkCount(), 1);
    EXPECT_EQ(Doc->Par(0).SpellMarks()[0].Color, SpellMarkNoSpellchecker);
    EXPECT_TRUE(test::ShowsAFullRepaint(F, &F, true, "no-spellchecker"));

    proofing_test::WriteSpellchecker(Home.path(), "de", 1031, {"ein", "katze"});
    TSpellcheckManager& M = GetSpellcheckManager();
    M.AddSpellchecker("de.kvq");
    M.InvalidateResults();
    CheckInTheBackground();
    ASSERT_EQ(Doc->Par(0).SpellMarkCount(), 1);
    EXPECT_EQ(Doc->Par(0).SpellMarks()[0].Color, SpellMarkMisspelt);
    EXPECT_TRUE(test::ShowsAFullRepaint(F, &F, true, "now-misspelt"));
}

} // namespace
} // namespace mv::spell_marks_paint_test
