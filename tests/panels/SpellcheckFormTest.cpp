// The Spellcheck dialog as the user works it: the interactive run over a document with two
// misspellings, one changed to a suggestion and one ignored; a doubled pair and a word
// without suggestions; Add to a new user dictionary; the command in the panel table.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/core/WindowlessRoot.h"
#include "document/Doc.h"
#include "files/DocFiles.h"
#include "files/LoadDocument.h"
#include "foundation/CommandIds.h"
#include "foundation/Hooks.h"
#include "foundation/Options.h"
#include "foundation/ui/StrEditFrm.h"
#include "panels/DictionaryForms.h"
#include "panels/PanelCommands.h"
#include "panels/SpellcheckForm.h"
#include "platform/base/Encoding.h"
#include "platform/base/SafeSave.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Keys.h"
#include "proofing/LexiconCompiler.h"
#include "tests/panels/PanelTestDocs.h"
#include "tests/proofing/SpellFixtures.h"
#include "tests/support/Hooks.h"
#include "tests/support/Messages.h"
#include "tests/support/TestSupport.h"

namespace mv::spell_form_test {
namespace {

using platform::Application;
// The Windows language identifier of US English. It has to agree with the \lang1033 that Load
// writes, or the text would not belong to the spellchecker set up here.
constexpr uint32_t English = 1033;

// Runs the real spellcheck over short documents with a dictionary of eight words, so a test knows
// which words will be stopped at. OnModalBegin stands in for the user: it is called as a dialog
// opens, checks the controls and presses a button, which lets the run go on to the next finding.
class SpellcheckFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, &Presenter);
        SavedOptions = Options.Spellcheck;
        // Options start from their defaults and get fixed flags, so the user's own settings have
        // no influence. Reporting of doubled words is off unless a test adds it.
        Options.Spellcheck = TSpellcheckOptions{};
        Options.Spellcheck.Flags2 = spCaseRule | spIgnoreAddresses;
        // Saved before UseSpellchecker, so that TearDown puts back the hooks from before the test.
        SavedHooks = SpellcheckHooks();
        proofing_test::UseSpellchecker(Home.path(), English,
                                       {"a", "and", "cat", "cart", "dog", "i", "saw", "the"});
        // Read again after UseSpellchecker, so that adding the dialogs keeps what that call set
        // up.
        TSpellcheckHooks Hooks = SpellcheckHooks();
        Hooks.Dialogs = &SpellcheckDialogs();
        SetSpellcheckHooks(Hooks);
    }
    void TearDown() override {
        Application->OnModalBegin = nullptr;
        // Freeing the manager writes its dictionaries, so it happens while the test's hooks and
        // the temporary folder are still there. The old hooks come back afterwards.
        FreeSpellcheckGlobals();
        SetSpellcheckHooks(SavedHooks);
        Options.Spellcheck = SavedOptions;
        test::SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, nullptr);
    }
    // Body goes into the RTF as it stands, so a backslash or brace in it would act as RTF markup.
    std::unique_ptr<TDoc> Load(const std::string& Body) {
        return test::LoadRtfText("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\lang1033 " + Body +
                                 "\\par}");
    }
    // Gives the main text as UTF-8. Paragraph ends and blanks at the end are cut off, so that a
    // test can compare with the bare sentence.
    static std::string Text(TDoc& Doc) {
        TDocRange R;
        Doc.GetMainTextRange(R);
        WideString W;
        Doc.GetRangeTextW(R, true, W);
        std::string S = platform::WideToUtf8(W);
        while (!S.empty() && (S.back() == '\r' || S.back() == '\n' || S.back() == ' '))
            S.pop_back();
        return S;
    }

    TWindowlessRoot Root;
    test::TMessageRecorder Presenter;
    TSpellcheckOptions SavedOptions;
    TSpellcheckHooks SavedHooks;
    test::TempDir Home;
};

TEST_F(SpellcheckFormTest, ChangeOneMisspellingIgnoreTheOther) {
    auto Doc = Load("I saw teh cat and a dogx.");
    ASSERT_TRUE(Doc);
    std::vector<std::string> Words;
    Application->OnModalBegin = [&](platform::TComponent* M) {
        auto* Form = dynamic_cast<TSpellcheckForm*>(M);
        // A failed ASSERT leaves just this callback and not the test, so the checks after the run
        // are still made.
        ASSERT_NE(Form, nullptr);
        Words.push_back(Form->MisspeltWordEdt->Text());
        EXPECT_EQ(Form->MisspeltWordLbl->Caption(), "&Missing from the dictionary:");
        EXPECT_EQ(Form->Caption().rfind("Spellcheck - ", 0), 0u);
        // No user dictionary: the two Add buttons promise nothing in their hints.
        EXPECT_EQ(Form->AddToLexBtn->Hint(), "");
        EXPECT_EQ(Form->AddReplacementToLexBtn->Hint(), "");
        if (Words.size() == 1) {
            const int I = Form->SuggestLstBx->Items().IndexOf("the");
            ASSERT_GE(I, 0);
            Form->SuggestLstBx->SetItemIndex(I);
            // The click handler is what copies the chosen suggestion into the replacement box, and
            // Change then puts the content of that box into the document.
            Form->SuggestLstBx->OnClick(Form->SuggestLstBx);
            EXPECT_EQ(Form->RplcWithEdt->Text(), "the");
            Form->ChangeBtn->OnClick(Form->ChangeBtn);
        } else {
            Form->IgnoreBtn->OnClick(Form->IgnoreBtn);
        }
    };
    RunDocumentSpellcheck(*Doc, smInteractive);
    // The order shows that the run went through the text from start to end and stopped once at
    // each word. The ignored "dogx" stays in the text and is not counted, hence one change.
    EXPECT_EQ(Words, (std::vector<std::string>{"teh", "dogx"}));
    EXPECT_EQ(Text(*Doc), "I saw the cat and a dogx.");
    ASSERT_FALSE(Presenter.Texts.empty());
    EXPECT_EQ(Presenter.Texts.back(), "Spellchecking complete.\r1 change(s) made.");
}

TEST_F(SpellcheckFormTest, DoubledPairAndAWordWithoutSuggestions) {
    // SetUp leaves this flag off; without it "cat cat" would pass, since both words are in the
    // dictionary.
    Options.Spellcheck.Flags2 |= spReportDoubled;
    auto Doc = Load("the cat cat and zzzzqqqq");
    ASSERT_TRUE(Doc);
    int Shown = 0;
    Application->OnModalBegin = [&](platform::TComponent* M) {
        auto* Form = dynamic_cast<TSpellcheckForm*>(M);
        ASSERT_NE(Form, nullptr);
        if (++Shown == 1) {
            EXPECT_EQ(Form->MisspeltWordLbl->Caption(), "&Doubled words:");
            EXPECT_EQ(Form->MisspeltWordEdt->Text(), "cat cat");
            ASSERT_EQ(Form->SuggestLstBx->Count(), 1);
            // For a doubled pair the suggestion is the single word, already in the replacement
            // box. Change replaces the whole pair, so "the cat cat and" becomes "the cat and".
            EXPECT_EQ(Form->SuggestLstBx->Items().Strings(0), "cat");
            EXPECT_EQ(Form->RplcWithEdt->Text(), "cat");
            Form->ChangeBtn->OnClick(Form->ChangeBtn);
        } else {
            // The row in the list is a notice and not a word, so the list is disabled to keep it
            // from being picked. A replacement can still be typed.
            EXPECT_FALSE(Form->SuggestLstBx->Enabled());
            EXPECT_EQ(Form->SuggestLstBx->Items().Strings(0), "(no suggestions)");
            Form->RplcWithEdt->SetText("dog");
            Form->ChangeBtn->OnClick(Form->ChangeBtn);
        }
    };
    RunDocumentSpellcheck(*Doc, smInteractive);
    EXPECT_EQ(Shown, 2);
    EXPECT_EQ(Text(*Doc), "the cat and dog");
}

// The replacement box steps through the suggestions with the arrow and page keys; the
// dialog has its help topic, reads its long hints slowly and names the words in them; Edit
// opens the dictionary chosen in the list on the word, and that dictionary stays the current
// one.
TEST_F(SpellcheckFormTest, KeysHintsHelpAndTheDictionaryOnTheWord) {
    // Both user dictionaries hold "cattle", a word near the misspelt "catt", which joins "cat" and
    // "cart" from the main list as a possible suggestion. The key checks below need at least two.
    // SaveFileSafely returns 0 on success.
    for (const char* Name : {"mine.tlx", "yours.tlx"})
        ASSERT_EQ(platform::SaveFileSafely((Home.path() / "Spellcheck" / "Lex" / Name).string(),
                                           "cattle"),
                  0);
    TSpellchecker* SC = GetSpellcheckManager().GetSpellchecker(English, true);
    SC->AddLexicon("mine.tlx", 1);
    SC->AddLexicon("yours.tlx", 1);
    // User dictionaries are counted from 0 in the order they were added, so 1 is "yours.tlx". The
    // dialog has to open on it.
    SC->CurrentUserDictionary = 1;
    auto Doc = Load("the catt");
    ASSERT_TRUE(Doc);
    // Read before the dialog opens, because it lengthens both pauses while it is shown. The end of
    // the test checks that they are back.
    const int Pause = Application->HintPause(), HidePause = Application->HintHidePause();
    std::string EditorWord, EditorCaption;
    bool Checked = false;
    Application->OnModalBegin = [&](platform::TComponent* M) {
        // The dictionary editor opens on top of the Spellcheck dialog and enters this same
        // callback, so it is looked for first. It is closed with Cancel once its word and caption
        // are noted.
        if (auto* Editor = dynamic_cast<TStrLstEditForm*>(M)) {
            EditorWord = Editor->StrEdt->Text();
            EditorCaption = Editor->Caption();
            Editor->SetModalResult(platform::mrCancel);
            return;
        }
        auto* Form = dynamic_cast<TSpellcheckForm*>(M);
        ASSERT_NE(Form, nullptr);
        EXPECT_EQ(Form->HelpTopic(), 20000);
        EXPECT_EQ(Application->HintPause(), Pause * 3);
        EXPECT_EQ(Application->HintHidePause(), HidePause * 4);
        ASSERT_GE(Form->SuggestLstBx->Count(), 2);
        const int First = Form->SuggestLstBx->ItemIndex();
        // The handler takes the key by reference and sets it to 0 when it has used it. The letter
        // tried further down has to come back unchanged, so that the box can still be typed in.
        uint16_t Key = platform::VK_DOWN;
        Form->RplcWithEdt->OnKeyDown(Form->RplcWithEdt, Key, {});
        EXPECT_EQ(Key, 0);
        EXPECT_EQ(Form->SuggestLstBx->ItemIndex(), First + 1);
        EXPECT_EQ(Form->RplcWithEdt->Text(), Form->SuggestLstBx->Items().Strings(First + 1));
        Key = platform::VK_UP;
        Form->RplcWithEdt->OnKeyDown(Form->RplcWithEdt, Key, {});
        EXPECT_EQ(Form->SuggestLstBx->ItemIndex(), First);
        Key = 'A';
        Form->RplcWithEdt->OnKeyDown(Form->RplcWithEdt, Key, {});
        EXPECT_EQ(Key, 'A');
        const std::string R = Form->RplcWithEdt->Text();
        EXPECT_EQ(Form->ChangeAllBtn->Hint(),
                  "Replace all document occurences of \"catt\" with \"" + R + "\"");
        EXPECT_EQ(Form->AddToLexBtn->Hint(),
                  "Add document word \"catt\" to current user dictionary");
        EXPECT_NE(Form->AddReplacementToLexBtn->Hint().find("\"" + R + "\""), std::string::npos);
        // The hints follow the text of the box as it changes. The suggestion is put back
        // afterwards, for the steps that follow.
        Form->RplcWithEdt->SetText("");
        EXPECT_EQ(Form->AddReplacementToLexBtn->Hint(), "") << "no replacement to add";
        Form->RplcWithEdt->SetText(R);
        EXPECT_EQ(Form->LexCmbBx->ItemIndex(), 1) << "the current dictionary is chosen";
        Form->LexCmbBx->SetItemIndex(0);
        Form->EditLexBtn->OnClick(Form->EditLexBtn);
        // Reached after the editor has closed again. A failed ASSERT would leave the callback
        // before this point, and the flag would then show that the checks were cut short.
        Checked = true;
        Form->CancelBtn->OnClick(Form->CancelBtn);
    };
    RunDocumentSpellcheck(*Doc, smInteractive);
    EXPECT_TRUE(Checked);
    EXPECT_EQ(EditorWord, "catt");
    EXPECT_EQ(EditorCaption, "Dictionary \"mine.tlx\"");
    // Choosing row 0 for the editor also moved the current dictionary from 1 to 0, and leaving the
    // dialog with Cancel does not take that back.
    EXPECT_EQ(SC->CurrentUserDictionary, 0) << "the dictionary chosen last is the current one";
    EXPECT_EQ(Application->HintPause(), Pause);
    EXPECT_EQ(Application->HintHidePause(), HidePause);
}

TEST_F(SpellcheckFormTest, AddToANewUserDictionaryKeepsTheWordAfterARestart) {
    auto Doc = Load("the mervolin cat");
    ASSERT_TRUE(Doc);
    // The recorder gives this answer to the message boxes, so Add, finding no user dictionary, is
    // allowed to make one.
    Presenter.Answer = mbYes; // create a user dictionary
    Application->OnModalBegin = [&](platform::TComponent* M) {
        auto* Form = dynamic_cast<TSpellcheckForm*>(M);
        ASSERT_NE(Form, nullptr);
        EXPECT_FALSE(Form->LexCmbBx->Enabled());
        Form->AddToLexBtn->OnClick(Form->AddToLexBtn);
    };
    RunDocumentSpellcheck(*Doc, smInteractive);
    EXPECT_EQ(Text(*Doc), "the mervolin cat");
    // The dictionary is made when the user says so, without a box about a missing file.
    for (const std::string& Shown : Presenter.Texts)
        EXPECT_EQ(Shown.find("could not be found"), std::string::npos) << Shown;
    FreeSpellcheckGlobals(); // the manager writes its descriptions and dictionaries
    // This call builds a new manager from the files just written, so the checks below show what
    // was saved and not what was in memory.
    TSpellchecker* SC = GetSpellcheckManager().GetSpellchecker(English, true);
    ASSERT_NE(SC, nullptr);
    // "mervolin" is not among the eight words of the main dictionary, so it can be correct just
    // through the saved user dictionary.
    EXPECT_EQ(SC->CheckWord("mervolin", English, false, nullptr), SpellCorrect);
    EXPECT_EQ(SC->EditableLexicons().size(), 1u) << "the word went into the new dictionary";
}

TEST_F(SpellcheckFormTest, TheCommandIsInThePanelTable) {
    // No document or dialog is needed: the table is asked whether it handles the command, and the
    // command is not run.
    TPanelCommandWindows Table;
    EXPECT_TRUE(Table.Takes(cmSpellcheck));
}

} // namespace
} // namespace mv::spell_form_test
