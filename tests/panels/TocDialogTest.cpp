// The table of contents dialog: the templates it offers and the options their "TOC" styles
// give, the rules between its controls, and a table generated from the command on a document
// with three headings.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "document/Doc.h"
#include "document/Fields.h"
#include "foundation/CommandIds.h"
#include "foundation/Options.h"
#include "foundation/ui/ValidCmp.h"
#include "panels/TocForm.h"
#include "platform/ui/StdCtrls.h"
#include "shell/DocDispatcher.h"
#include "tests/panels/DialogTestEnv.h"

namespace mv {
namespace {

// A template whose "TOC" styles carry Tabs (RTF tab words; empty: none).
std::string TemplateRtf(const std::string& Tabs, bool TocStyles) {
    std::string S = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}{\\stylesheet"
                    "{\\s0\\f0\\fs24 Normal;}";
    // The style numbers run from 21 to 23 and Tabs is pasted in before the font, so with hyphen
    // tabs the second one reads {\s22\sbasedon0\tqr\tlhyph\tx8000\f0\fs24 toc 2;}. Without
    // TocStyles the sheet holds Normal alone.
    if (TocStyles)
        for (int I = 1; I <= 3; ++I)
            S += "{\\s" + std::to_string(20 + I) + "\\sbasedon0" + Tabs + "\\f0\\fs24 toc " +
                 std::to_string(I) + ";}";
    return S + "}\\pard\\s0 Template\\par}";
}

// The TOC options and the templates folder are shared by the whole program, so each test works on
// its own values and the old ones are put back afterwards. SetUp opens no document: a test that
// needs one calls Open itself.
class TocDialogTest : public test::TDialogTest {
protected:
    void SetUp() override {
        // Has to come first, since the templates are written below Env.Dir.
        TDialogTest::SetUp();
        SavedToc = Options.Internal.TOC;
        SavedFolder = GetDocDispatcher().TemplatesFolder;
        const std::filesystem::path T = Env.Dir / "Templates";
        std::filesystem::create_directories(T);
        GetDocDispatcher().TemplatesFolder = T.string() + "/";
        // Each stream is a temporary, so the file is flushed and closed at the end of its
        // statement, before a dialog can read it.
        std::ofstream(T / "Dashes.rtf") << TemplateRtf("\\tqr\\tlhyph\\tx8000", true);
        std::ofstream(T / "NoTabs.rtf") << TemplateRtf("", true);
        std::ofstream(T / "Plain.rtf") << TemplateRtf("", false);
        // Starts from the default options, on which the tests rely for the first state of the
        // controls.
        Options.Internal.TOC = TGenerateTOC_Options{};
        Options.Internal.TOC.Title = "Table Of Contents";
    }
    void TearDown() override {
        Options.Internal.TOC = SavedToc;
        GetDocDispatcher().TemplatesFolder = SavedFolder;
        TDialogTest::TearDown();
    }
    static void Pick(platform::TComboBox* List, const std::string& Text) {
        const int Row = List->Items().IndexOf(Text);
        // A failed assertion here leaves only Pick; the calling test carries on with the old row.
        ASSERT_GE(Row, 0) << Text;
        test::Pick(List, Row);
    }
    static void Toggle(platform::TCheckBox* Box, bool Value) {
        Box->SetChecked(Value);
        // The handler is called by hand after the box has its new value, so it works from that
        // value.
        if (Box->OnClick) Box->OnClick(Box);
    }
    TGenerateTOC_Options SavedToc;
    std::string SavedFolder;
};

TEST_F(TocDialogTest, TemplatesAndTheOptionsTheirStylesGive) {
    Open();
    const std::vector<std::string> Offered = TocTemplates();
    EXPECT_EQ(Offered, (std::vector<std::string>{"Dashes.rtf", "NoTabs.rtf"}))
        << "a template without a TOC 1 style is not offered";

    // A stored template that is not offered falls back to "This document".
    Options.Internal.TOC.Template = "Plain.rtf";
    // The stored template has to be set before the form is built, because the form takes its first
    // state from the options.
    TTOCForm F(nullptr, Doc);
    EXPECT_EQ(F.FormatCmbBx->ItemIndex(), 0);
    EXPECT_TRUE(F.Working.Template.empty());
    EXPECT_EQ(F.Working.TabLeader, 1);

    // The tab leader value doubles as the row in the leader list: hyphens are 2 in both.
    Pick(F.FormatCmbBx, "Dashes.rtf");
    EXPECT_EQ(F.Working.Template, "Dashes.rtf");
    EXPECT_TRUE(F.Working.RightAlignPageNumbers);
    EXPECT_EQ(F.Working.TabLeader, 2) << "the hyphens of the template's stops";
    EXPECT_EQ(F.LeaderCmbBx->ItemIndex(), 2);

    // Follows Dashes.rtf on purpose: right alignment is on at this point, so the checks show it
    // being cleared.
    Pick(F.FormatCmbBx, "NoTabs.rtf");
    EXPECT_FALSE(F.Working.RightAlignPageNumbers) << "styles without stops clear the right alignment";
    EXPECT_FALSE(F.RightAlignChkBx->Checked());
    EXPECT_FALSE(F.LeaderCmbBx->Enabled());

    Pick(F.FormatCmbBx, "This document");
    EXPECT_TRUE(F.Working.Template.empty());
}

TEST_F(TocDialogTest, ControlRulesAndLevels) {
    Open();
    TTOCForm F(nullptr, Doc);
    EXPECT_TRUE(F.RightAlignChkBx->Enabled());
    EXPECT_TRUE(F.LeaderCmbBx->Enabled());
    // The rules form a chain: the leader needs right alignment, and right alignment needs page
    // numbers.
    Toggle(F.RightAlignChkBx, false);
    EXPECT_FALSE(F.LeaderCmbBx->Enabled());
    Toggle(F.PageNumChkBx, false);
    EXPECT_FALSE(F.RightAlignChkBx->Enabled());
    Toggle(F.ShowTitleChkBx, false);
    EXPECT_FALSE(F.TitleEdt->Enabled());

    // Counted after the toggles, so that only the level edits below can alter the comparison.
    const int32_t Previews = F.PreviewCount;
    // The values just outside the nine heading levels.
    for (const char* Bad : {"0", "10"}) {
        F.LevelUpDnEdt->SetText(Bad);
        EXPECT_EQ(F.PreviewCount, Previews) << Bad << " leaves the preview";
        test::PressOk(F);
        EXPECT_EQ(F.ModalResult(), platform::mrNone) << Bad << " keeps the dialog open";
    }
    // A valid level reaches Working as soon as the text changes, without OK, even after the
    // refused values.
    F.LevelUpDnEdt->SetText("5");
    EXPECT_EQ(F.Working.Levels, 5);
    EXPECT_GT(F.PreviewCount, Previews);
}

TEST_F(TocDialogTest, PreviewHasNineHeadingsOnNinePages) {
    TGenerateTOC_Options O;
    O.Levels = 9;
    O.ShowTitle = false;
    // This local Doc hides the fixture's, which this test never opens.
    std::unique_ptr<TDoc> Doc = BuildTocPreviewDoc(O, nullptr, 4000);
    ASSERT_NE(Doc, nullptr);
    for (int32_t P = 0; P < 9; ++P) {
        // Stopping one short of CharCount() leaves out the paragraph's closing character. With the
        // title off, paragraph P is the entry of level P + 1, so P = 2 reads "Heading 3 3".
        TDocRange R{{P, 0}, {P, Doc->Par(P).CharCount() - 1}};
        std::string Text;
        Doc->GetRangeText(R, Text);
        // (The tab before the number reads as a space.)
        EXPECT_EQ(Text, "Heading " + std::to_string(P + 1) + " " + std::to_string(P + 1));
    }
}

// Table Of Contents on a document with three headings, one a page: a title and one entry
// for each heading with its page number, as one undoable step; Cancel generates nothing.
TEST_F(TocDialogTest, TableOfThreeHeadings) {
    // The \pagebb words put Beta and Gamma on pages 2 and 3; the Normal paragraphs must not become
    // entries.
    Open("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}{\\stylesheet{\\s0\\f0\\fs24 "
         "Normal;}{\\s1\\f0\\fs32 heading 1;}{\\s2\\f0\\fs28 heading 2;}}"
         "\\pard\\s1 Alpha\\par\\pard\\s0 Text\\par\\pard\\s2\\pagebb Beta\\par"
         "\\pard\\s1\\pagebb Gamma\\par\\pard\\s0 End\\par}");
    const int32_t Pars = Doc->ParCount();
    // Run gives true for a cancelled dialog too, so the paragraph count is what shows that nothing
    // was generated.
    EXPECT_TRUE(Run(cmTableOfContents, [&](platform::TForm& Form) { test::PressCancel(Form); }));
    EXPECT_EQ(Doc->ParCount(), Pars);

    // The table goes in at the caret, so from the start of the document its title becomes
    // paragraph 0.
    Doc->SetCaretAt(0, 0, 0, 0);
    EXPECT_TRUE(Run(cmTableOfContents, [&](platform::TForm& Form) {
        auto& F = dynamic_cast<TTOCForm&>(Form);
        F.TitleEdt->SetText("Contents");
        test::PressOk(Form);
    }));
    EXPECT_EQ(Options.Internal.TOC.Title, "Contents");
    const auto Text = [&](int32_t P) {
        TDocRange R{{P, 0}, {P, Doc->Par(P).CharCount() - 1}};
        std::string S;
        Doc->GetRangeText(R, S);
        return S;
    };
    EXPECT_EQ(Text(0), "Contents");
    // Each entry: the heading, the tab (read as a space) and the page number.
    EXPECT_EQ(Text(1), "Alpha 1");
    EXPECT_EQ(Text(2), "Beta 2");
    EXPECT_EQ(Text(3), "Gamma 3");
    // The growth in paragraphs is the index of the first original one: a title and three entries
    // add 4, so this reads paragraph 4.
    EXPECT_EQ(Text(Doc->ParCount() - Pars + 0), "Alpha") << "the text follows the table";
    Doc->Undo();
    EXPECT_EQ(Doc->ParCount(), Pars);
    EXPECT_EQ(Text(0), "Alpha");
}

} // namespace
} // namespace mv
