// The completion word list as the user edits it: adding texts from the selection (blanks,
// the length limit, known and unknown words, phrases, a text already there), the word-list
// editor with its options (OK keeps, Cancel restores), and the languages without a
// spellchecker.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/core/WindowlessRoot.h"
#include "document/Doc.h"
#include "foundation/CommandIds.h"
#include "foundation/Hooks.h"
#include "foundation/Options.h"
#include "foundation/ui/DlgButtons.h"
#include "foundation/ui/StrEditFrm.h"
#include "foundation/ui/ValidCmp.h"
#include "panels/PanelCommands.h"
#include "panels/ViduzIrirForm.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "proofing/SpellcheckManager.h"
#include "tests/panels/PanelTestDocs.h"
#include "tests/proofing/SpellFixtures.h"
#include "tests/support/Hooks.h"
#include "tests/support/Messages.h"
#include "tests/support/TestSupport.h"

namespace mv::viduz_irir_test {
namespace {

using platform::Application;
// The same identifier that Load uses by default, so a document loaded without a language meets the
// spellchecker that SetUp installs.
constexpr uint32_t English = 1033;

// Gives each test an English spellchecker with six known words and a recorder in place of message
// boxes. Options and hooks are process-wide, so SetUp copies them into the members and TearDown
// puts them back.
class ViduzIrirFormTest : public ::testing::Test {
protected:
    // Copies are taken before anything is changed. Spellcheck options then start from their
    // defaults, while the edit options are only saved, so a test that depends on one of those must
    // set it itself.
    void SetUp() override {
        test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, &Presenter);
        SavedSpell = Options.Spellcheck;
        SavedEdit = Options.Edit;
        SavedHooks = SpellcheckHooks();
        Options.Spellcheck = TSpellcheckOptions{};
        // Comes after the hooks and options were saved, so TearDown can undo what the installation
        // changes in them. The case rules tested below depend on "cat" and "Paris" being in this
        // list.
        proofing_test::UseSpellchecker(Home.path(), English,
                                       {"a", "cat", "dog", "Paris", "saw", "the"});
    }
    // The modal handler is cleared first, so a dialog in a later test is not driven by this test's
    // lambda. The spellcheck globals are released while the test's own hooks and options are still
    // in force, and only then are the saved ones put back.
    void TearDown() override {
        Application->OnModalBegin = nullptr;
        FreeSpellcheckGlobals();
        SetSpellcheckHooks(SavedHooks);
        Options.Spellcheck = SavedSpell;
        Options.Edit = SavedEdit;
        test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, nullptr);
    }
    // Wraps the body in a minimal RTF document. The blank after the number ends the \lang control
    // word and is not text, so character 0 of the paragraph is the first character of Body. Body
    // goes in unescaped: braces and backslashes in it would be read as RTF.
    std::unique_ptr<TDoc> Load(const std::string& Body, int Lang = 1033) {
        return test::LoadRtfText("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\lang" +
                                 std::to_string(Lang) + " " + Body + "\\par}");
    }
    // Asks the manager on each call instead of keeping a pointer, so a test that calls it again
    // after a command reads the list of the checker then in use.
    TSpellchecker& Checker() {
        TSpellchecker* SC = GetSpellcheckManager().GetSpellchecker(English, true);
        EXPECT_NE(SC, nullptr);
        return *SC;
    }
    static std::vector<std::string> Items(TSpellchecker& SC) { return SC.CompletionWords.Items; }
    // Items and Counts are parallel, so the index of a text is also that of its count. The
    // comparison is exact, case included, and an absent text gives 0; expecting 1 therefore also
    // proves that the entry has that very spelling.
    static uint32_t CountOf(TSpellchecker& SC, const std::string& Text) {
        for (size_t i = 0; i < SC.CompletionWords.Items.size(); ++i)
            if (SC.CompletionWords.Items[i] == Text) return SC.CompletionWords.Counts[i];
        return 0;
    }

    // Declared first, so it is constructed before the other members and destroyed after them.
    TWindowlessRoot Root;
    test::TMessageRecorder Presenter;
    TSpellcheckOptions SavedSpell;
    TEditOptions SavedEdit;
    TSpellcheckHooks SavedHooks;
    // Holds the spellchecker's files. As a member it outlives TearDown, which frees the
    // spellchecker globals first.
    test::TempDir Home;
};

TEST_F(ViduzIrirFormTest, AddedTextsTakeTheirListForm) {
    TSpellchecker& SC = Checker();
    struct Case {
        std::string Text;
        bool Added;
        std::string Entry; // what the list then holds ("" when nothing was added)
    };
    // All cases go into one growing list, so no accepted text may equal another without regard to
    // case, or the size would not rise. The last two mark the limit: 63 characters are taken, 64
    // are refused.
    const Case Cases[] = {
        {"   Walrus", true, "walrus"},       // unknown word: lower case, blanks gone
        {"CAT", true, "CAT"},                // known word: as typed
        {"PARIS", true, "paris"},            // rejected in lower case: lower case
        {"saw the dog", true, "saw the dog"}, // not one word: as it stands
        {"", false, ""},
        {"    ", false, ""},
        {std::string(63, 'x'), true, std::string(63, 'x')},
        {std::string(64, 'y'), false, ""},
    };
    // The size is read again before each text, so a refused one must leave the list as long as it
    // was.
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Text);
        const size_t Before = Items(SC).size();
        EXPECT_EQ(SC.AddUserCompletionText(C.Text), C.Added);
        EXPECT_EQ(Items(SC).size(), Before + (C.Added ? 1 : 0));
        if (C.Added) EXPECT_EQ(CountOf(SC, C.Entry), 1u);
    }
    // The list stays sorted without regard to case.
    const std::vector<std::string> L = Items(SC);
    // Strictly less, not less or equal: equal neighbours would mean that one text was entered
    // twice.
    for (size_t i = 1; i < L.size(); ++i)
        EXPECT_LT(SC.CodePage().Compare(L[i - 1], L[i]), 0) << L[i - 1] << " / " << L[i];
    EXPECT_TRUE(SC.Modified());
}

// The second call succeeds although the list does not grow: "BIG APPLE" matches the entry without
// regard to case, so its count goes from 1 to 2. Both forms have nine characters, and the spelling
// entered first stays.
TEST_F(ViduzIrirFormTest, ATextAlreadyThereCountsOnceMoreAndKeepsTheLongerForm) {
    TSpellchecker& SC = Checker();
    ASSERT_TRUE(SC.AddUserCompletionText("big apple"));
    ASSERT_TRUE(SC.AddUserCompletionText("BIG APPLE"));
    EXPECT_EQ(Items(SC), std::vector<std::string>{"big apple"});
    EXPECT_EQ(CountOf(SC, "big apple"), 2u);
}

TEST_F(ViduzIrirFormTest, SelectionFragmentsAreAddedAndAnOverlongOneIsRefused) {
    const std::string Long(70, 'z');
    auto Doc = Load("saw the cat " + Long);
    ASSERT_TRUE(Doc);
    // "saw the cat" fills offsets 0 to 11 and the blank is at 11, so the 70 letters run from 12 to
    // 82.
    Doc->SetSelection(0, 0, 0, 11, 0);
    EXPECT_TRUE(AddSelectionToViduzIrir(*Doc));
    EXPECT_EQ(Items(Checker()), std::vector<std::string>{"saw the cat"});
    Doc->SetSelection(0, 12, 0, 82, 0);
    // True here does not mean that a text was added: the overlong selection is answered with a
    // message, and the list still has its one entry.
    EXPECT_TRUE(AddSelectionToViduzIrir(*Doc));
    ASSERT_EQ(Presenter.Infos.size(), 1u);
    EXPECT_EQ(Presenter.Infos[0], "The string that you want to add to Viduz Irir is overlong. The "
                                  "maximum allowed is 63 characters.");
    EXPECT_EQ(Items(Checker()).size(), 1u);
}

TEST_F(ViduzIrirFormTest, LanguagesWithoutASpellcheckerAreExplained) {
    auto None = Load("saw the cat", 1024);
    ASSERT_TRUE(None);
    // The typing language decides; without one, the text's language at the selection.
    None->SetSelection(0, 0, 0, 3, 0);
    None->TypingFormat.Language = NotSet;
    ASSERT_EQ(ViduzIrirLanguage(*None), 1024u);
    EXPECT_FALSE(EditViduzIrirList(*None));
    // English text, German typing: the typing language decides (German has no spellchecker).
    auto German = Load("saw the cat", 1033);
    ASSERT_TRUE(German);
    German->SetSelection(0, 0, 0, 3, 0);
    German->TypingFormat.Language = 1031;
    EXPECT_FALSE(AddSelectionToViduzIrir(*German));
    ASSERT_EQ(Presenter.Infos.size(), 2u);
    EXPECT_EQ(Presenter.Infos[0], "Viduz Irir is not available for text fragments marked with the "
                                  "\"<none>\" language.");
    EXPECT_NE(Presenter.Infos[1].find("because you do not have a spellchecker for this language"),
              std::string::npos);
}

// The editor with its options: Cancel puts the options back and leaves the list; OK keeps a
// new entry and an option, and clears the automatic switch-off.
TEST_F(ViduzIrirFormTest, EditorCancelRestoresAndOkKeeps) {
    auto Doc = Load("saw the cat");
    ASSERT_TRUE(Doc);
    Options.Spellcheck.Flags2 |= spAsYouType;
    Options.Edit.ViduzIrir = true;
    Options.Edit.ViduzIrir_AutoDisabled = true;
    Options.Edit.ViduzIrir_SuggAddedLength = 2;
    ASSERT_TRUE(Checker().AddUserCompletionText("walrus"));
    // Runs the editor once. The handler fires as the dialog begins, makes the same changes each
    // time and presses OK or Cancel, so the two runs differ only in how they end. A failed ASSERT
    // leaves just the handler, not the test.
    auto Drive = [&](bool Ok) {
        Application->OnModalBegin = [Ok](platform::TComponent* M) {
            auto* F = dynamic_cast<TStrLstEditForm*>(M);
            ASSERT_NE(F, nullptr);
            EXPECT_EQ(F->Caption().rfind("Viduz Irir - ", 0), 0u);
            platform::TCheckBox* Enable = nullptr;
            TUpDownEdit* Length = nullptr;
            // The option controls are found among the form's components by caption or class. The
            // ampersand that marks the access key is part of the caption and has to be matched
            // too.
            for (int i = 0; i < F->ComponentCount(); ++i) {
                if (auto* C = dynamic_cast<platform::TCheckBox*>(F->Components(i));
                    C && C->Caption() == "E&nable Viduz Irir")
                    Enable = C;
                if (auto* E = dynamic_cast<TUpDownEdit*>(F->Components(i))) Length = E;
            }
            ASSERT_NE(Enable, nullptr);
            ASSERT_NE(Length, nullptr);
            EXPECT_TRUE(Enable->Checked());
            // The exclude box goes with collecting, the others with the switch.
            platform::TCheckBox* Collect = nullptr;
            platform::TCheckBox* Exclude = nullptr;
            for (int i = 0; i < F->ComponentCount(); ++i)
                if (auto* C = dynamic_cast<platform::TCheckBox*>(F->Components(i))) {
                    if (C->Caption() == "&Collect words for Viduz Irir") Collect = C;
                    if (C->Caption() == "Exclude &password-protected documents") Exclude = C;
                }
            ASSERT_NE(Collect, nullptr);
            ASSERT_NE(Exclude, nullptr);
            EXPECT_TRUE(Exclude->Enabled());
            Collect->SetChecked(false);
            EXPECT_FALSE(Exclude->Enabled());
            Collect->SetChecked(true);
            // The length is changed while its box is still enabled, and the change handler is
            // called by hand so that it runs for the new value. Enable is unticked afterwards
            // because that disables both Collect and Length.
            Length->SetText("5");
            Length->OnValueChanged(Length);
            Enable->SetChecked(false);
            EXPECT_FALSE(Collect->Enabled());
            EXPECT_FALSE(Length->Enabled());
            F->StrEdt->SetText("zebra crossing");
            F->AddBtn->Click();
            // The edit box is emptied after the click, so no pending text is left in it when the
            // dialog closes and the new entry can come only from the Add button.
            F->StrEdt->SetText("");
            F->DlgButtons()->ButtonsByKind(Ok ? dbkOK : dbkCancel)->Click();
        };
        return EditViduzIrirList(*Doc);
    };
    // Cancel has to run first. The handler expects Enable to be ticked on entry, and that holds
    // for the second run only if the first one put the option back.
    EXPECT_FALSE(Drive(false));
    EXPECT_TRUE(Options.Edit.ViduzIrir);
    EXPECT_EQ(Options.Edit.ViduzIrir_SuggAddedLength, 2);
    EXPECT_TRUE(Options.Edit.ViduzIrir_AutoDisabled);
    EXPECT_EQ(Items(Checker()), std::vector<std::string>{"walrus"});

    EXPECT_TRUE(Drive(true));
    EXPECT_FALSE(Options.Edit.ViduzIrir);
    EXPECT_EQ(Options.Edit.ViduzIrir_SuggAddedLength, 5);
    EXPECT_FALSE(Options.Edit.ViduzIrir_AutoDisabled);
    EXPECT_EQ(Items(Checker()), (std::vector<std::string>{"walrus", "zebra crossing"}));
    EXPECT_EQ(CountOf(Checker(), "walrus"), 1u) << "an entry that stays keeps its count";
}

// Checks that the panel command table accepts both commands, the list editor and the adding of a
// selection.
TEST_F(ViduzIrirFormTest, TheCommandsAreInThePanelTable) {
    TPanelCommandWindows Table;
    EXPECT_TRUE(Table.Takes(cmViduzIrir));
    EXPECT_TRUE(Table.Takes(cmAddToViduzIrir));
}

} // namespace
} // namespace mv::viduz_irir_test
