// The page settings dialog from its command on a small document: A5 landscape for the whole
// document as one undoable change, Cancel leaving the document as it was, and the question
// a margin inside the printer's unprintable area asks.
#include <gtest/gtest.h>

#include <filesystem>

#include "document/Sections.h"
#include "files/SaveCommands.h"
#include "foundation/CommandIds.h"
#include "foundation/Units.h"
#include "foundation/ui/ValidCmp.h"
#include "panels/PageFrmt.h"
#include "panels/PageFrmtRules.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "shell/DocDispatcher.h"
#include "tests/panels/DialogTestEnv.h"

namespace mv {
namespace {

// Drives the dialog through its menu command: each test opens a document, gives Run a callback
// that works the form's controls while the dialog is up, then checks the document once it has
// closed. Inside the callback P.Work holds the settings being edited; the document's sections show
// what was committed. The fixture replaces the shared minimum-margin query with one that reads
// PrinterMin, so results do not depend on an installed printer. Typed lengths pass through display
// units, so most expected values are sent through the same conversion before comparing.
class PageFrmtTest : public test::TDialogTest {
protected:
    void SetUp() override {
        TDialogTest::SetUp();
        SavedQuery = PageSettingsMinMargins();
        // The lambda captures this and reads PrinterMin at each call, so a test may set the
        // minimum after SetUp has run. It must not outlive the fixture.
        PageSettingsMinMargins() = [this](const TPageSetup&) { return PrinterMin; };
    }
    void TearDown() override {
        // The query goes back before the base class is torn down; left in place, it would hold a
        // pointer to a destroyed fixture.
        PageSettingsMinMargins() = SavedQuery;
        TDialogTest::TearDown();
    }
    // A cast to a reference throws std::bad_cast when the command opened some other form, so a
    // wrong dialog cannot be driven by mistake.
    static TPageFormatForm& Form(platform::TForm& F) { return dynamic_cast<TPageFormatForm&>(F); }
    // Types through the edit's own FormatValue, so the text has the form the box itself would
    // show. The value that comes back is 2000 twips rounded to the display unit, not necessarily
    // 2000 exactly.
    static void TypeTwips(TUpDownEdit* E, int32_t Twips) {
        E->SetText(E->FormatValue(TwipsToUnits(Twips)));
    }
    TRect PrinterMin{};
    TMinMarginsQuery SavedQuery;
};

TEST_F(PageFrmtTest, A5LandscapeForTheWholeDocumentIsOneUndo) {
    Open();
    const std::string Before = Rtf();
    const TPageSetup Old = Doc->Sections.front()->PageSetup;
    // The row is looked up by size instead of being written as a number, so the test does not
    // depend on the order of the paper table.
    TPageSetup A5Page{};
    A5Page.PageWidth = 8391;
    A5Page.PageHeight = 11906;
    const int A5 = PaperRowOf(A5Page);
    // A size that matches no paper gives CustomPaperSize, which must not be used as an index into
    // PaperSizes below.
    ASSERT_LT(A5, CustomPaperSize);
    const TPredefinedPageInfo& Paper = PaperSizes()[size_t(A5)];
    EXPECT_TRUE(Run(cmPageSettings, [&](platform::TForm& F) {
        TPageFormatForm& P = Form(F);
        test::Pick(P.PredefPageInfoCmbBx, test::RowOf(P.PredefPageInfoCmbBx, "A5"));
        EXPECT_EQ(P.Work.PageWidth, Paper.Width);
        P.LandscapeRadBtn->SetChecked(true);
        EXPECT_EQ(P.Work.PageWidth, Paper.Height) << "landscape lays the sheet across";
        // Turning the sheet swaps width and height but it is still the same paper, so the list
        // must stay on A5 and not fall to the custom entry.
        EXPECT_EQ(P.PredefPageInfoCmbBx->ItemIndex(), A5);
        test::Pick(P.ApplyToCmbBx, test::RowOf(P.ApplyToCmbBx, "Whole document"));
        test::PressOk(F);
    }));
    // Whole document means each section gets the swapped sides, 11906 by 8391 give or take the
    // table's own figures, while the left margin stays as it was.
    for (const auto& S : Doc->Sections) {
        EXPECT_EQ(S->PageSetup.PageWidth, Paper.Height);
        EXPECT_EQ(S->PageSetup.PageHeight, Paper.Width);
        EXPECT_TRUE(S->PageSetup.Landscape());
        EXPECT_EQ(S->PageSetup.LeftMargin, Old.LeftMargin);
    }
    // PrinterMin is still all zeros here, so no margin can lie below the minimum and OK closes
    // without asking.
    EXPECT_TRUE(Env.Messages.Questions.empty());
    Doc->Undo();
    EXPECT_EQ(Doc->Sections.front()->PageSetup.PageWidth, Old.PageWidth);
    EXPECT_EQ(Rtf(), Before) << "one undo takes the change back";
}

TEST_F(PageFrmtTest, CancelLeavesTheDocument) {
    Open();
    const std::string Before = Rtf();
    // Comparing the text alone would miss an undo step that changes nothing, so the length of the
    // undo list is checked as well.
    const size_t Undos = Doc->UndoList.size();
    EXPECT_TRUE(Run(cmPageSettings, [&](platform::TForm& F) {
        TPageFormatForm& P = Form(F);
        TypeTwips(P.TopMarginUpDnEdt, 2000);
        P.MirrorMarginChkBx->SetChecked(true);
        // The edit has already reached the working copy before Cancel, which shows that Cancel
        // discards real changes and not an untouched form.
        EXPECT_EQ(P.Work.TopMargin, UnitsToTwips(TwipsToUnits(2000)));
        test::PressCancel(F);
    }));
    EXPECT_EQ(Rtf(), Before);
    EXPECT_EQ(Doc->UndoList.size(), Undos);
    // Closed with the title bar's close box on its "Layout" page, it opens there again.
    EXPECT_TRUE(Run(cmPageSettings, [&](platform::TForm& F) {
        Form(F).Pages->SetActivePageIndex(2);
        F.Close();
    }));
    EXPECT_TRUE(Run(cmPageSettings, [&](platform::TForm& F) {
        EXPECT_EQ(Form(F).Pages->ActivePageIndex(), 2);
        Form(F).Pages->SetActivePageIndex(0);
        test::PressCancel(F);
    }));
    EXPECT_EQ(Rtf(), Before);
}

// A margin below the printer's minimum asks; Yes raises it and keeps the dialog open, No
// keeps the typed margin, Cancel returns to the dialog unchanged.
TEST_F(PageFrmtTest, MarginInsideTheUnprintableAreaAsks) {
    Open();
    // Set after Open and before the dialog runs; the query installed in SetUp picks it up when OK
    // checks the margins.
    PrinterMin = {720, 720, 720, 720};
    Env.Messages.Answer = mbYes;
    int32_t Raised = 0;
    EXPECT_TRUE(Run(cmPageSettings, [&](platform::TForm& F) {
        TPageFormatForm& P = Form(F);
        P.Pages->SetActivePageIndex(1);
        TypeTwips(P.LeftMarginUpDnEdt, 200);
        test::PressOk(F);
        // mrNone is what keeps a modal form open: the first OK was turned into a return to the
        // dialog.
        EXPECT_EQ(F.ModalResult(), platform::mrNone) << "Yes returns to the dialog";
        EXPECT_EQ(P.Pages->ActivePage(), P.MarginsPage);
        // Work gets exactly 720, since the minimum is written there directly, while the edit box
        // shows it rounded to display units. That is why the next check compares the box through
        // the conversion.
        Raised = P.Work.LeftMargin;
        EXPECT_EQ(UnitsToTwips(P.LeftMarginUpDnEdt->Value()), UnitsToTwips(TwipsToUnits(720)));
        // 720 is not below the minimum of 720, so this second OK passes without asking; the single
        // question counted afterwards proves it.
        test::PressOk(F);
    }));
    ASSERT_EQ(Env.Messages.Questions.size(), 1u);
    // rfind with position 0 can match only at the start, so this tests the beginning of the
    // message and leaves the rest free.
    EXPECT_EQ(Env.Messages.Questions[0].rfind("One or more margins are set outside", 0), 0u);
    EXPECT_EQ(Raised, 720);
    EXPECT_EQ(Doc->Sections.front()->PageSetup.LeftMargin, 720);

    Env.Messages.Clear();
    Env.Messages.Answer = mbCancel;
    EXPECT_TRUE(Run(cmPageSettings, [&](platform::TForm& F) {
        TPageFormatForm& P = Form(F);
        // The left margin was committed as 720 by the first run, so only the right margin is too
        // small now.
        TypeTwips(P.RightMarginUpDnEdt, 100);
        test::PressOk(F);
        EXPECT_EQ(F.ModalResult(), platform::mrNone) << "Cancel returns to the dialog";
        EXPECT_EQ(P.Work.RightMargin, UnitsToTwips(TwipsToUnits(100)));
        // The answer is switched while the same dialog is still up. Cancel left the 100 twips in
        // place, so the second OK asks again, which makes two questions in this run.
        Env.Messages.Answer = mbNo;
        test::PressOk(F);
        EXPECT_EQ(F.ModalResult(), platform::mrOk) << "No closes with the margin kept";
    }));
    EXPECT_EQ(Env.Messages.Questions.size(), 2u);
    EXPECT_EQ(Doc->Sections.front()->PageSetup.RightMargin, UnitsToTwips(TwipsToUnits(100)));
}

} // namespace
} // namespace mv

namespace mv {
namespace {

// Three sections, the first two joined by a continuous break, the third after a page break.
constexpr const char* ContinuousRtf =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}{\\stylesheet{\\s0\\f0\\fs24 Normal;}}"
    "\\pard\\s0\\f0\\fs24 One\\sect\\sectd\\sbknone\\pard\\s0\\f0\\fs24 Two\\sect\\sectd\\sbkpage"
    "\\pard\\s0\\f0\\fs24 Three\\par}";

// "This section" inside a run of continuous sections asks whether the run changes: Yes
// changes the whole run, No only the section (which then stands on pages of its own).
TEST_F(PageFrmtTest, ContinuousRunAsks) {
    // The document is loaded afresh for each answer, because the first pass has already changed
    // its margins.
    for (const TMessageButton Answer : {mbYes, mbNo}) {
        SCOPED_TRACE(Answer == mbYes ? "Yes" : "No");
        Open(ContinuousRtf);
        ASSERT_EQ(Doc->Sections.size(), 3u);
        Env.Messages.Clear();
        Env.Messages.Answer = Answer;
        // Taken from the third section, which no answer may change. It also serves as the old
        // value of the second section, as the RTF gives none of the sections margins of its own.
        const int32_t Old = Doc->Sections[2]->PageSetup.LeftMargin;
        EXPECT_TRUE(Run(cmPageSettings, [&](platform::TForm& F) {
            TPageFormatForm& P = Form(F);
            test::Pick(P.ApplyToCmbBx, test::RowOf(P.ApplyToCmbBx, "This section"));
            TypeTwips(P.LeftMarginUpDnEdt, 2000);
            test::PressOk(F);
        }));
        ASSERT_EQ(Env.Messages.Questions.size(), 1u);
        // The count covers the run of sections one and two; the third starts on a new page and is
        // left out.
        EXPECT_NE(Env.Messages.Questions[0].find("(2 sections will be affected)"),
                  std::string::npos);
        const int32_t Typed = UnitsToTwips(TwipsToUnits(2000));
        // Sections are found through their paragraphs. The first has the typed margin after either
        // answer; only the second depends on it.
        EXPECT_EQ(Doc->SectionOfPar(0)->PageSetup.LeftMargin, Typed);
        const TSection* Second = Doc->SectionOfPar(Doc->Sections[1]->FirstPar);
        EXPECT_EQ(Second->PageSetup.LeftMargin, Answer == mbYes ? Typed : Old);
        EXPECT_EQ(Doc->Sections.back()->PageSetup.LeftMargin, Old) << "the page break ends the run";
    }
}

// "&Default..." asks first and, on Yes, gives the default template the dialog's page settings
// for its whole text; the open document is not touched.
TEST_F(PageFrmtTest, DefaultGivesTheTemplateThePageSettings) {
    TDocDispatcher& D = GetDocDispatcher();
    const std::string SavedFolder = D.TemplatesFolder;
    // The dispatcher is shared, so its folder is pointed into the test's own directory. The
    // closing slash is needed because the template name is appended to the string as it stands.
    D.TemplatesFolder = (Env.Dir / "Templates").string() + "/";
    ASSERT_TRUE(D.CreateTemplatesFolder());
    std::string Template;
    GetDefDocTemplate(DefaultDocFormat(), Template);
    const std::filesystem::path TemplateFile = D.TemplatesFolder + Template;
    Open();
    const std::string Before = Rtf();
    const TPageSetup Old = Doc->Sections.front()->PageSetup;
    EXPECT_TRUE(Run(cmPageSettings, [&](platform::TForm& F) {
        TPageFormatForm& P = Form(F);
        P.Pages->SetActivePageIndex(0);
        // An invalid edit stays: no question.
        P.TopMarginUpDnEdt->SetText("abc");
        P.DefaultBtn->Click();
        ASSERT_EQ(Env.Messages.Texts.size(), 1u);
        EXPECT_EQ(Env.Messages.Texts[0], "The specified number is invalid.");
        Env.Messages.Clear();
        TypeTwips(P.TopMarginUpDnEdt, 2000);
        Env.Messages.Answer = mbNo;
        P.DefaultBtn->Click();
        ASSERT_EQ(Env.Messages.Questions.size(), 1u);
        EXPECT_EQ(Env.Messages.Questions[0].rfind("Do you want the current page settings to "
                                                  "become the default page settings?",
                                                  0),
                  0u);
        EXPECT_FALSE(std::filesystem::exists(TemplateFile)) << "No changes nothing";
        Env.Messages.Answer = mbYes;
        P.DefaultBtn->Click();
        EXPECT_EQ(Env.Messages.Questions.size(), 2u);
        // The template was written by the button itself, so cancelling the dialog afterwards does
        // not take it back and still leaves the document alone.
        test::PressCancel(F);
    }));
    EXPECT_EQ(Rtf(), Before) << "the document keeps its own settings";
    ASSERT_TRUE(std::filesystem::exists(TemplateFile));
    // Owned has to stay in scope for as long as T is used.
    std::unique_ptr<TDoc> Owned;
    TDoc* T = D.OpenTemplateDoc(Template, Owned);
    ASSERT_NE(T, nullptr);
    EXPECT_EQ(T->Sections.front()->PageSetup.TopMargin, UnitsToTwips(TwipsToUnits(2000)));
    // The margin nobody edited must match the open document's, which shows that the template got
    // the whole page setup and not just the changed field.
    EXPECT_EQ(T->Sections.front()->PageSetup.LeftMargin, Old.LeftMargin);
    D.TemplatesFolder = SavedFolder;
}

} // namespace
} // namespace mv
