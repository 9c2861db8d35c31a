#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/core/WindowlessRoot.h"
#include "document/Doc.h"
#include "files/DocFiles.h"
#include "files/LoadDocument.h"
#include "foundation/CommandIds.h"
#include "panels/PanelCommands.h"
#include "panels/ThesaurusForm.h"
#include "platform/base/Encoding.h"
#include "platform/ui/Forms.h"
#include "shell/commands/CommandManager.h"
#include "tests/panels/PanelTestDocs.h"
#include "tests/support/TestSupport.h"

namespace mv {
namespace {

using platform::Application;

std::string BodyText(TDoc& Doc) {
    TDocRange R;
    Doc.GetMainTextRange(R);
    WideString W;
    Doc.GetRangeTextW(R, true, W);
    return platform::WideToUtf8(W);
}

// The first paragraph's text.
std::string FirstPar(TDoc& Doc) {
    const std::string Body = BodyText(Doc);
    return Body.substr(0, Body.find('.') + 1);
}

TEST(ThesaurusFormTest, ReplacementTakesTheWordsCase) {
    struct TCase {
        const char16_t* Word;
        const char16_t* Result;
        char16_t Apostrophe;
        const char16_t* Expected;
    };
    const TCase Cases[] = {
        {u"happy", u"  glad ", 0, u"glad"},
        {u"Happy", u"glad", 0, u"Glad"},
        {u"HAPPY", u"glad", 0, u"GLAD"},
        {u"I", u"me", 0, u"Me"}, // one capital letter: capitalised, not upper case
        {u"happy", u"Glad", 0, u"Glad"},
        {u"o\u2019clock", u"o'clock time", u'\u2019', u"o\u2019clock time"},
        {u"happy", u"   ", 0, u""},
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(AdaptThesaurusResult(C.Word, C.Result, C.Apostrophe), WideString(C.Expected))
            << platform::WideToUtf8(C.Word);
}

class ThesaurusCommandTest : public ::testing::Test {
protected:
    std::unique_ptr<TDoc> Load(const std::string& Body) { return test::LoadPanelRtf(Body); }
    TWindowlessRoot Root;
};

// The command needs a document (and English text, and the data installed).
TEST(ThesaurusFormTest, CommandNeedsADocument) {
    TCommandManager Manager;
    TPanelCommandWindows Windows;
    ASSERT_TRUE(Windows.Takes(cmThesaurus));
    EXPECT_FALSE(Windows.IsEnabled(Manager, cmThesaurus));
}

// The word at the caret is looked up and replaced as one undoable step; a selection that is
// not one word within a paragraph opens the window empty and replaces nothing.
TEST_F(ThesaurusCommandTest, ReplacesTheWordAtTheCaretOrTheSelectedWord) {
    auto Doc = Load("I am Happy today.\\par Second line.\\par");
    ASSERT_TRUE(Doc);
    Doc->SetCaretAt(0, 7, 0, 0); // inside "Happy"
    std::string Seen;
    bool Allowed = false;
    auto Window = [&](const std::string& Word, std::string& Result, bool AllowReplace) {
        Seen = Word;
        Allowed = AllowReplace;
        Result = "glad";
        return true;
    };
    EXPECT_TRUE(RunThesaurusCommand(*Doc, Window));
    EXPECT_EQ(Seen, "Happy");
    EXPECT_TRUE(Allowed);
    EXPECT_EQ(FirstPar(*Doc), "I am Glad today.");
    Doc->Undo();
    EXPECT_EQ(FirstPar(*Doc), "I am Happy today.");

    // A selected word.
    Doc->SetSelection(0, 11, 0, 16, 0); // "today"
    EXPECT_TRUE(RunThesaurusCommand(*Doc, Window));
    EXPECT_EQ(Seen, "today");
    EXPECT_EQ(FirstPar(*Doc), "I am Happy glad.");

    // Across two paragraphs: an empty window, nothing replaced.
    const std::string Before = BodyText(*Doc);
    Doc->SetSelection(0, 2, 1, 3, 0);
    EXPECT_FALSE(RunThesaurusCommand(*Doc, Window));
    EXPECT_EQ(Seen, "");
    EXPECT_FALSE(Allowed);
    EXPECT_EQ(BodyText(*Doc), Before);

    // Cancelled: nothing changes.
    Doc->SetCaretAt(1, 2, 0, 0);
    EXPECT_FALSE(
        RunThesaurusCommand(*Doc, [](const std::string&, std::string&, bool) { return false; }));
    EXPECT_EQ(BodyText(*Doc), Before);
}

// The window lists the meanings, puts the chosen term (without its note) into "Replace with"
// and gives it back on Replace; without a word it offers only Close.
TEST(ThesaurusFormTest, WindowListsMeaningsAndGivesTheChosenTerm) {
    test::TempDir Dir;
    const std::string Dat = "UTF-8\nglad|2\n(adj)|happy|pleased\n(verb)|gladden (similar term)\n";
    std::ofstream(Dir / "th.dat", std::ios::binary) << Dat;
    std::ofstream(Dir / "th.idx", std::ios::binary) << "UTF-8\n1\nglad|6\n";
    TThesaurus Data((Dir / "th").string());

    Application->OnModalBegin = [](platform::TComponent* M) {
        auto* Form = dynamic_cast<TThesaurusForm*>(M);
        ASSERT_NE(Form, nullptr);
        EXPECT_EQ(Form->MeaningsLst->Count(), 2);
        EXPECT_EQ(Form->ReplaceEdt->Text(), "happy");
        Form->MeaningsLst->SetItemIndex(1);
        Form->MeaningClick();
        EXPECT_EQ(Form->ReplaceEdt->Text(), "gladden");
        Form->SetModalResult(platform::mrOk);
    };
    std::string Result;
    EXPECT_TRUE(ShowModalThesaurus(Data, "glad", Result, true));
    EXPECT_EQ(Result, "gladden");

    Application->OnModalBegin = [](platform::TComponent* M) {
        auto* Form = dynamic_cast<TThesaurusForm*>(M);
        ASSERT_NE(Form, nullptr);
        EXPECT_EQ(Form->MeaningsLst->Count(), 0);
        EXPECT_FALSE(Form->ReplaceEdt->Enabled());
        Form->WordEdt->SetText("sad");
        Form->LookUp();
        EXPECT_NE(Form->StatusLbl->Caption().find("not in the thesaurus"), std::string::npos);
        Form->SetModalResult(platform::mrCancel);
    };
    Result.clear();
    EXPECT_FALSE(ShowModalThesaurus(Data, "", Result, false));
    EXPECT_EQ(Result, "");
    Application->OnModalBegin = nullptr;
}

} // namespace
} // namespace mv
