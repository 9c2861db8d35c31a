// The print dialog and the two-sided wizard without windows: the wizard's page flow, the
// prompt's texts, the dialog's rules (booklets, pages per sheet and collate, the checks of
// OK), its answer mapped to the job's settings, and the print command run with a fake dialog
// answer into a PDF file and onto a printer that fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "app/core/WindowlessRoot.h"
#include "document/Doc.h"
#include "document/Hooks.h"
#include "document/PerformOp.h"
#include "document/Services.h"
#include "foundation/Hooks.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/Styles.h"
#include "layout/DocLayout.h"
#include "layout/HeadlessRender.h"
#include "layout/ui/PrintDialog.h"
#include "layout/ui/TwoSidedWizard.h"
#include "tests/support/Hooks.h"
#include "tests/support/TestSupport.h"

namespace mv {
namespace printdialogtest {

// ---- Wizard --------------------------------------------------------------------------------

TEST(TwoSidedWizard, PageFlow) {
    // Each row is a run of button presses from a fresh wizard and the state expected after the
    // last one.
    struct Row {
        bool Duplex;
        const char* Keys; // N next, B back
        TTwoSidedWizardPage Page;
        bool Closed; // the last N closed the wizard with OK
        const char* NextCaption;
    };
    // The printer kind decides the path: two further pages without duplex, one with it. The last
    // row shows that Back on the first page changes nothing.
    const Row rows[] = {
        {false, "", wpMain, false, "&Next >"},
        {false, "N", wpNonDuplex1, false, "&Next >"},
        {false, "NN", wpNonDuplex2, false, "OK"},
        {false, "NNN", wpNonDuplex2, true, "OK"},
        {false, "NNB", wpNonDuplex1, false, "&Next >"},
        {false, "NB", wpMain, false, "&Next >"},
        {true, "N", wpDuplex, false, "OK"},
        {true, "NN", wpDuplex, true, "OK"},
        {true, "NB", wpMain, false, "&Next >"},
        {true, "B", wpMain, false, "&Next >"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.Duplex ? "duplex " : "plain ") + r.Keys);
        TTwoSidedWizardFlow flow;
        flow.SetDuplex(r.Duplex);
        // Holds the result of the last key only, so a Back after a Next counts as not closed.
        bool closed = false;
        for (const char* k = r.Keys; *k; ++k) {
            if (*k == 'N')
                closed = flow.Next();
            else
                flow.Back(), closed = false;
        }
        EXPECT_EQ(flow.Page, r.Page);
        EXPECT_EQ(closed, r.Closed);
        EXPECT_EQ(flow.NextCaption(), r.NextCaption);
        EXPECT_EQ(flow.BackEnabled(), r.Page != wpMain);
    }
}

TEST(TwoSidedWizard, RadioButtonsEditTheSettings) {
    // The third digit adds 1 for printing to the top and 2 for output with the printed side up, so
    // 3 means both. Clearing the first turns "013" into "012".
    TTwoSidedWizardFlow flow(TwoSidedPrinterInfo::FromDigits("013"));
    flow.SetPrintsToTop(false);
    EXPECT_EQ(flow.Info.ToDigits(), "012");
    flow.SetOutputPrintedUp(false);
    flow.SetDuplex(true);
    flow.SetBinding(0);
    // The first digit is now 1 for duplex, the second is the binding, and the third is 0 as both
    // paper flags are off.
    EXPECT_EQ(flow.Info.ToDigits(), "100");
    flow.SetPrintsToTop(true);
    flow.SetOutputPrintedUp(true);
    EXPECT_EQ(flow.Info.ToDigits(), "103");
    EXPECT_NE(flow.MainText().find("following information"), std::string::npos);
    flow.Next();
    // With duplex set, Next leads to the duplex page, and the text follows the current page.
    EXPECT_NE(flow.MainText().find("Duplex printers"), std::string::npos);
    EXPECT_EQ(TwoSidedWizardCaption("Office"), "Two-sided Printing Options for \"Office\"");
}

TEST(TwoSidedPrompt, TextsAndPictures) {
    // The two printers differ in the third digit alone, and it decides which way the blank side
    // has to face: up for 1, down for 2.
    const TwoSidedPrinterInfo up = TwoSidedPrinterInfo::FromDigits("001");
    const TwoSidedPrinterInfo down = TwoSidedPrinterInfo::FromDigits("002");
    EXPECT_EQ(TurnPaperText(3, 0, up), "Please place 3 blank paper sheet(s) in the input tray "
                                       "of your printer, then click OK.");
    // The second argument is the pass. The second pass has separate wording for a single sheet and
    // for a stack.
    EXPECT_EQ(TurnPaperText(1, 1, up),
              "When printing of the first side is complete, please move the sheet of paper back "
              "into the input tray with the blank side facing UP, then click OK.");
    EXPECT_EQ(TurnPaperText(4, 1, down),
              "When printing of the 4 page(s) is complete, please move the stack of printed "
              "pages back into the input tray with the blank side facing DOWN, then click OK.");
    EXPECT_EQ(TurnPaperPictureParts(0, up), 16);
    // The second pass adds to the 16 of the first: 4 when the blank side faces up, giving 20, and
    // 8 when it faces down, giving 24.
    EXPECT_EQ(TurnPaperPictureParts(1, up), 20);
    EXPECT_EQ(TurnPaperPictureParts(1, down), 24);
    EXPECT_EQ(TurnPaperCaption("Office"), "Two-Sided Printing (Office)");
    // Different parts give different pictures of one size.
    const platform::TBitmapPixels a = ComposeDuplexPicture(20), b = ComposeDuplexPicture(24);
    // Checked first, because the comparisons below would say little about pictures that were not
    // drawn.
    ASSERT_FALSE(a.Empty());
    EXPECT_EQ(a.Width, b.Width);
    EXPECT_NE(a.Pixels, b.Pixels);
}

// ---- Dialog rules --------------------------------------------------------------------------

// A host that answers the dialog's questions as told and records them.
class TFakeHost : public TPrintDialogHost {
public:
    std::vector<std::string> Errors, Warnings, Infos;
    bool WizardAnswer = true;
    TwoSidedPrinterInfo WizardInfo = TwoSidedPrinterInfo::FromDigits("101");
    int32_t Wizards = 0;
    int32_t PaperAnswer = mrIgnore;
    int32_t PaperQuestions = 0;
    int32_t Prompts = 0;

    void ShowError(const std::string& T) override { Errors.push_back(T); }
    void ShowWarning(const std::string& T) override { Warnings.push_back(T); }
    void ShowInformation(const std::string& T) override { Infos.push_back(T); }
    // Both kinds of information end up in Infos, so tests see the text but not which of the two
    // calls brought it.
    void ShowInfo(const std::string& T) override { Infos.push_back(T); }
    int32_t AskTwoSidedPaperSize(const std::string&) override {
        ++PaperQuestions;
        return PaperAnswer;
    }
    // Info is changed only when the wizard is accepted; a refused wizard leaves the caller's
    // settings as they were.
    bool EditTwoSided(TwoSidedPrinterInfo& Info, const std::string&) override {
        ++Wizards;
        if (WizardAnswer) Info = WizardInfo;
        return WizardAnswer;
    }
    // Answers at once as if the user had turned the paper; the count shows how many passes asked.
    bool AskTurnPaper(const std::string&, int32_t, int32_t, const TwoSidedPrinterInfo&) override {
        ++Prompts;
        return true;
    }
    int32_t EnvelopeAnswer = mrNo;
    std::vector<std::string> EnvelopeQuestions;
    // The selected text when the envelope dialog opened.
    std::vector<std::string> EnvelopeDialogs;
    int32_t AskPrintEnvelopes(const std::string& Text) override {
        EnvelopeQuestions.push_back(Text);
        return EnvelopeAnswer;
    }
    // Writes the first selected range as paragraph:character for both ends, such as "5:0-5:6". It
    // reads the selection without a check, so one must exist when the dialog opens.
    void OpenEnvelopeDialog(TDoc& Doc) override {
        const TDocRange r = *Doc.Selection->First();
        EnvelopeDialogs.push_back(std::to_string(r.From.Par) + ":" + std::to_string(r.From.Char) +
                                  "-" + std::to_string(r.To.Par) + ":" + std::to_string(r.To.Char));
    }
    // The progress calls are accepted and ignored, so a job runs through without a window.
    void BeginProgress(int32_t, const std::string&) override {}
    void SetProgress(int32_t) override {}
    void EndProgress(bool) override {}
};

TEST(PrintDialogState, CaptionsAndInitialChoices) {
    TPrintOptions o;
    o.TwoSided = true;
    o.BookletSize = 10;
    o.Collate = false;
    // The numbers are 5 pages, 1 of them an envelope page, and the caret on page index 4. That
    // gives 5 - 1 = 4 for all pages and 4 + 1 = 5 for the current page.
    TPrintDialogState s(o, 5, 1, 4, false);
    EXPECT_EQ(s.AllPagesCaption(), "&All pages (4)");
    EXPECT_EQ(s.CurrentPageCaption(), "Curr&ent page (5)");
    EXPECT_FALSE(s.CurrentPageEnabled()); // the caret lies on the envelope page
    EXPECT_TRUE(s.Choices.TwoSided);
    EXPECT_EQ(s.Choices.BookletIndex, 1); // 10 reads as 8
    EXPECT_FALSE(s.Choices.Collate);
    EXPECT_TRUE(s.CollateEnabled);
    EXPECT_EQ(s.PagesPerSheetLabel(), "Pages per s&heet side:");
    // Two pages less one envelope page leave a single page, and there is nothing to collate.
    EXPECT_FALSE(TPrintDialogState(o, 2, 1, 0, false).CollateEnabled); // one page to print
}

// Turning the booklet on overrides two-sided and pages per sheet, and turning it off brings back
// the earlier choices, so the state has to remember them in between.
TEST(PrintDialogState, BookletsForceTwoSidedAndRestrictPagesPerSheet) {
    TPrintOptions o;
    TPrintDialogState s(o, 8, 0, 0, false);
    s.SetPagesPerSheet(3); // 6 pages: not for booklets
    s.SetBooklet(true);
    EXPECT_TRUE(s.Choices.TwoSided);
    EXPECT_FALSE(s.TwoSidedEnabled());
    EXPECT_TRUE(s.BookletSizeEnabled());
    // The items are choice indexes, not page counts. Choice 3 is not among them, so the selection
    // falls back to 1.
    EXPECT_EQ(s.PagesPerSheetItems(), (std::vector<int32_t>{1, 2, 4, 5}));
    EXPECT_EQ(s.Choices.PagesPerSheetChoice, 1); // "2 pages"
    s.SetBooklet(false);
    EXPECT_FALSE(s.Choices.TwoSided);
    EXPECT_EQ(s.Choices.PagesPerSheetChoice, 3);
    EXPECT_EQ(s.PagesPerSheetItems().size(), 6u);
}

// More than one page per sheet switches collate on and locks it, while the user's own value is
// kept aside.
TEST(PrintDialogState, SeveralPagesPerSheetForceCollateUntilTheJobEnds) {
    TPrintOptions o;
    o.Collate = false;
    TPrintDialogState s(o, 8, 0, 0, false);
    s.SetPagesPerSheet(2);
    EXPECT_TRUE(s.Choices.Collate);
    EXPECT_FALSE(s.CollateEnabled);
    s.SetPagesPerSheet(0);
    EXPECT_FALSE(s.Choices.Collate);
    EXPECT_TRUE(s.CollateEnabled);
    s.SetPagesPerSheet(2);
    // Storing writes the forced value, since the job has to run with it. RestoreForcedOptions
    // comes after the job and puts the user's false back.
    s.StoreOptions(o);
    EXPECT_TRUE(o.Collate);
    s.RestoreForcedOptions(o);
    EXPECT_FALSE(o.Collate);
}

TEST(PrintDialogState, ConfirmChecks) {
    // One set of options serves all the blocks below, so the last one starts with the settings for
    // "Office" that the block before it stored.
    TPrintOptions o;
    {
        SCOPED_TRACE("invalid page text stays in the dialog");
        TFakeHost h;
        TPrintDialogState s(o, 9, 0, 0, false);
        s.Choices.RangeKind = prPages;
        // Both numbers lie within the document, but the range runs backwards and is refused.
        s.Choices.PagesText = "3-1";
        EXPECT_FALSE(s.Confirm("P", h));
        EXPECT_EQ(h.Warnings, std::vector<std::string>{"Page range is invalid"});
        s.Choices.PagesText = "1 - 3, 5;7";
        EXPECT_TRUE(s.Confirm("P", h));
        // Ranges are kept from zero with both ends included, so "1 - 3" becomes {0, 2}. Spaces are
        // allowed, and both comma and semicolon separate entries.
        EXPECT_EQ(s.Ranges, (std::vector<TPageRange>{{0, 2}, {4, 4}, {6, 6}}));
    }
    {
        SCOPED_TRACE("two-sided settings missing: explanation and wizard");
        TFakeHost h;
        TPrintDialogState s(o, 9, 0, 0, false);
        s.Choices.TwoSided = true;
        h.WizardAnswer = false;
        // A refused wizard also refuses OK, because a two-sided job cannot go on without knowing
        // how the printer handles paper.
        EXPECT_FALSE(s.Confirm("Office", h));
        ASSERT_EQ(h.Infos.size(), 1u);
        EXPECT_NE(h.Infos[0].find("defined for \"Office\" yet"), std::string::npos);
        h.WizardAnswer = true;
        EXPECT_TRUE(s.Confirm("Office", h));
        // Two in total: the refused one and the accepted one.
        EXPECT_EQ(h.Wizards, 2);
        EXPECT_EQ(s.PrinterInfo.ToDigits(), "101");
        // Known now: no more questions.
        EXPECT_TRUE(s.Confirm("Office", h));
        EXPECT_EQ(h.Wizards, 2);
        s.StoreOptions(o);
        TwoSidedPrinterInfo stored;
        // The settings are looked up by printer name in the stored option, so the next dialog can
        // find them.
        EXPECT_TRUE(TTwoSidedSettingsList::FromOption(o.PrnDuplexInfoEx).Find("Office", stored));
        EXPECT_EQ(stored.ToDigits(), "101");
    }
    {
        SCOPED_TRACE("two-sided on an unusual page size asks about the paper");
        TFakeHost h;
        TPrintDialogState s(o, 9, 0, 0, false);
        s.StandardPaper = false;
        s.Choices.TwoSided = true;
        h.PaperAnswer = mrNo;
        // Answering No keeps the dialog open, whereas Ignore below goes on with the unusual size.
        EXPECT_FALSE(s.Confirm("Office", h));
        h.PaperAnswer = mrIgnore;
        EXPECT_TRUE(s.Confirm("Office", h));
        s.Choices.PaperSizeChoice = 2; // a paper chosen: no question
        EXPECT_TRUE(s.Confirm("Office", h));
        EXPECT_EQ(h.PaperQuestions, 2);
    }
}

TEST(PrintDialogState, ChoicesMapToJobSettings) {
    // Set and Check are plain function pointers, so the lambdas in the table cannot capture
    // anything and work only on their argument.
    struct Row {
        const char* Name;
        void (*Set)(TPrintDialogState&);
        void (*Check)(const PrintJobSettings&);
    };
    const Row rows[] = {
        {"defaults", [](TPrintDialogState&) {},
         [](const PrintJobSettings& j) {
             EXPECT_EQ(j.PageFilter, pfAllPages);
             EXPECT_EQ(j.Copies, 1);
             EXPECT_FALSE(j.TwoSided);
             EXPECT_EQ(j.BookletSize, BookletSizeMax);
             // Comes from the envelope page count given to the constructor in the loop below.
             EXPECT_EQ(j.EnvelopePages, 1);
         }},
        {"filter, reverse, copies",
         [](TPrintDialogState& s) {
             s.Choices.PageFilter = pfEvenPages;
             s.Choices.ReverseOrder = true;
             s.Choices.CopiesText = "3";
         },
         [](const PrintJobSettings& j) {
             EXPECT_EQ(j.PageFilter, pfEvenPages);
             EXPECT_TRUE(j.ReverseOrder);
             EXPECT_EQ(j.Copies, 3);
         }},
        {"copies not a number", [](TPrintDialogState& s) { s.Choices.CopiesText = "x"; },
         [](const PrintJobSettings& j) { EXPECT_EQ(j.Copies, 1); }},
        {"booklet of 12",
         [](TPrintDialogState& s) {
             // Goes through the method instead of the field, because the method also forces
             // two-sided and moves pages per sheet to choice 1, which the check expects.
             s.SetBooklet(true);
             s.Choices.BookletIndex = 2;
             s.Choices.CutGrid = false;
         },
         [](const PrintJobSettings& j) {
             EXPECT_TRUE(j.Booklet);
             EXPECT_TRUE(j.TwoSided);
             // Booklet index 2 stands for 12 pages, just as index 1 stands for 8.
             EXPECT_EQ(j.BookletSize, 12);
             EXPECT_EQ(j.PagesPerSheetChoice, 1);
             EXPECT_FALSE(j.CutGrid);
         }},
        {"pages per sheet, paper",
         [](TPrintDialogState& s) {
             s.SetPagesPerSheet(5);
             s.Choices.PaperSizeChoice = 4;
         },
         [](const PrintJobSettings& j) {
             EXPECT_EQ(j.PagesPerSheetChoice, 5);
             EXPECT_EQ(j.PaperSizeChoice, 4);
             EXPECT_TRUE(j.Collate);
         }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Name);
        TPrintOptions o;
        // Collate starts off so that a true value in the last row can only come from the several
        // pages per sheet.
        o.Collate = false;
        TPrintDialogState s(o, 6, 1, 0, false);
        r.Set(s);
        r.Check(s.JobSettings());
    }
}

// ---- The print command ---------------------------------------------------------------------

// Answers the dialog as a user would: sets choices, confirms (the dialog's OK checks), and
// names the printer or the PDF file.
class TFakeDialog : public TPrintDialogRunner {
public:
    // Runs before OK is checked, so whatever a test sets here is validated like a user's input.
    std::function<void(TPrintDialogState&)> Choose = [](TPrintDialogState&) {};
    TPrintDialogAnswer Answer;
    bool Cancel = false;
    int32_t Runs = 0;

    // Returns false both for Cancel and for a failed check, so the print command sees a refused
    // page range as a cancelled dialog. The answer is handed over only after OK succeeds.
    bool Execute(TPrintDialogState& State, TPrintDialogHost& Host, TPrintDialogAnswer& A) override {
        ++Runs;
        if (Cancel) return false;
        Choose(State);
        if (!State.Confirm(Answer.PrinterName, Host)) return false;
        A = Answer;
        return true;
    }
};

// Counts the page objects in the raw bytes of the file. A file that cannot be opened reads as
// empty and gives 0.
int PdfPages(const std::filesystem::path& F) {
    std::ifstream in(F, std::ios::binary);
    const std::string pdf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The [^s] keeps "/Type /Pages", the node of the page tree, out of the count.
    static const std::regex PageObject("/Type\\s*/Page[^s]");
    return int(std::distance(std::sregex_iterator(pdf.begin(), pdf.end(), PageObject),
                             std::sregex_iterator()));
}

class PrintCommand : public ::testing::Test {
protected:
    // Saves the global print options before a test changes them, then builds a document of six
    // pages, one short paragraph each.
    PrintCommand() : Saved(Options.Print) {
        Doc = std::make_unique<TDoc>(true);
        std::string text;
        for (int32_t i = 1; i <= 6; ++i)
            text += "Page " + std::to_string(i) + (i < 6 ? "\n" : "");
        SetPlainText(*Doc, text);
        // Starts at 1, as the first paragraph opens page 1 without a break.
        for (int32_t i = 1; i < 6; ++i)
            Doc->Par(i).ParFormat.PageBreakBefore = 1;
    }
    // The document goes first, while the windowless environment is still there, and then the
    // global options get their saved values back.
    ~PrintCommand() override {
        Doc.reset();
        Options.Print = Saved;
    }

    // Declared first so that it is built before the document and destroyed after it.
    TWindowlessRoot Env;
    TPrintOptions Saved;
    std::unique_ptr<TDoc> Doc;
    TFakeHost Host;
    TFakeDialog Dialog;
    test::TempDir Dir;
};

TEST_F(PrintCommand, PrintsTheChosenPagesIntoAPdfFile) {
    Options.Print = TPrintOptions{};
    Options.Print.Collate = false;
    Dialog.Answer.OutputFile = (Dir / "out.pdf").string();
    Dialog.Choose = [](TPrintDialogState& S) {
        S.Choices.RangeKind = prPages;
        S.Choices.PagesText = "2-6";
        // The filter goes by the page number in the document, not by the place within the range:
        // 2-6 leaves 3 and 5, and not 2, 4 and 6.
        S.Choices.PageFilter = pfOddPages;
        S.SetPagesPerSheet(1); // 2 pages a sheet: collate is forced for the job
    };
    const TPrintOutcome r = PrintDocument(*Doc, Dialog, Host);
    EXPECT_EQ(r.Result, prtPrinted) << r.Message;
    // Pages 3 and 5 on one sheet.
    EXPECT_EQ(r.SheetsPrinted, 1);
    EXPECT_EQ(PdfPages(Dir / "out.pdf"), 1);
    EXPECT_TRUE(Host.Errors.empty());
    // Collate comes back to the user's value after the job.
    EXPECT_FALSE(Options.Print.Collate);
}

TEST_F(PrintCommand, TwoSidedByHandAsksForThePrintersSettingsAndPromptsBeforeEachPass) {
    Options.Print = TPrintOptions{};
    Dialog.Answer.PrinterName = "Office";
    // The printer name serves to look up the two-sided settings, while the output itself goes to
    // the file.
    Dialog.Answer.OutputFile = (Dir / "two.pdf").string();
    // The first digit 0 means no duplex unit, so the paper is turned by hand and each of the two
    // passes brings a prompt.
    Host.WizardInfo = TwoSidedPrinterInfo::FromDigits("001");
    Dialog.Choose = [](TPrintDialogState& S) { S.Choices.TwoSided = true; };
    const TPrintOutcome r = PrintDocument(*Doc, Dialog, Host);
    EXPECT_EQ(r.Result, prtPrinted) << r.Message;
    EXPECT_EQ(Host.Wizards, 1);
    EXPECT_EQ(Host.Prompts, 2);
    EXPECT_TRUE(Options.Print.TwoSided);
    TwoSidedPrinterInfo stored;
    EXPECT_TRUE(
        TTwoSidedSettingsList::FromOption(Options.Print.PrnDuplexInfoEx).Find("Office", stored));
    EXPECT_EQ(stored.ToDigits(), "001");
}

TEST_F(PrintCommand, CancelAndInvalidRangesPrintNothing) {
    Dialog.Cancel = true;
    EXPECT_EQ(PrintDocument(*Doc, Dialog, Host).Result, prtCancelled);
    Dialog.Cancel = false;
    Dialog.Answer.OutputFile = (Dir / "never.pdf").string();
    Dialog.Choose = [](TPrintDialogState& S) {
        S.Choices.RangeKind = prPages;
        // Page 12 is beyond the six pages, so OK refuses it with the warning checked below.
        S.Choices.PagesText = "12";
    };
    EXPECT_EQ(PrintDocument(*Doc, Dialog, Host).Result, prtCancelled);
    EXPECT_EQ(Host.Warnings, std::vector<std::string>{"Page range is invalid"});
    // The name was already chosen when OK failed, so this shows that the output file is not
    // created ahead of the check.
    EXPECT_FALSE(std::filesystem::exists(Dir / "never.pdf"));
}

// A printer or a file that fails is reported and leaves the options and the document as they
// were before the dialog.
TEST_F(PrintCommand, AFailingPrinterOrFileLeavesEverythingAsItWas) {
    struct Row {
        const char* Name;
        std::string Printer, File;
    };
    const Row rows[] = {
        {"no such printer", "No such printer here", ""},
        {"file cannot be written", "", (Dir / "missing" / "folder" / "out.pdf").string()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        // Each round starts from fresh options, so a change left behind by one failure cannot hide
        // in the next comparison.
        Options.Print = TPrintOptions{};
        Options.Print.Collate = false;
        const TPrintOptions before = Options.Print;
        // Taken before the job, because a failed job must not count as the last time the document
        // was printed.
        const TDateTime printed = Doc->Printed;
        const int32_t zoom = DocLayout(*Doc).Zoom;
        TFakeHost host;
        TFakeDialog dialog;
        dialog.Answer.PrinterName = row.Printer;
        dialog.Answer.OutputFile = row.File;
        dialog.Choose = [](TPrintDialogState& S) {
            S.SetBooklet(true); // changes the two-sided option and collate
            S.Choices.BookletIndex = 0;
        };
        const TPrintOutcome r = PrintDocument(*Doc, dialog, host);
        EXPECT_EQ(r.Result, prtFailed);
        // Stops here if there is no error, since the next line reads the first entry.
        ASSERT_EQ(host.Errors.size(), 1u);
        EXPECT_FALSE(host.Errors[0].empty());
        EXPECT_EQ(Options.Print.TwoSided, before.TwoSided);
        EXPECT_EQ(Options.Print.Collate, before.Collate);
        EXPECT_EQ(Options.Print.BookletSize, before.BookletSize);
        EXPECT_EQ(Doc->Printed, printed);
        EXPECT_EQ(DocLayout(*Doc).Zoom, zoom);
        // This flag is global, so the failing path has to clear it as well, or it would still be
        // set for later work.
        EXPECT_FALSE(PrintingInProgress);
    }
}

TEST_F(PrintCommand, PrintToKeepsTheLastChoicesButPrintsOneSidedOnce) {
    Options.Print = TPrintOptions{};
    Dialog.Answer.OutputFile = (Dir / "dialog.pdf").string();
    Dialog.Choose = [](TPrintDialogState& S) {
        S.Choices.PageFilter = pfOddPages;
        S.Choices.CopiesText = "2";
        S.Choices.RangeKind = prPages;
        S.Choices.PagesText = "1";
    };
    ASSERT_EQ(PrintDocument(*Doc, Dialog, Host).Result, prtPrinted);
    // Set after the first job so that the second one meets a two-sided option which it has to pass
    // over without losing it.
    Options.Print.TwoSided = true;
    const TPrintOptions before = Options.Print;
    TPrintDialogAnswer to;
    to.OutputFile = (Dir / "printto.pdf").string();
    const TPrintOutcome r = PrintDocumentTo(*Doc, to, Host);
    EXPECT_EQ(r.Result, prtPrinted) << r.Message;
    // Pages 1, 3 and 5 of all pages, one copy, no two-sided prompt.
    EXPECT_EQ(PdfPages(Dir / "printto.pdf"), 3);
    EXPECT_EQ(Host.Prompts, 0);
    EXPECT_TRUE(Options.Print.TwoSided == before.TwoSided &&
                Options.Print.Collate == before.Collate);

    // With no file name the job goes to the named printer, which does not exist.
    to.OutputFile.clear();
    to.PrinterName = "No such printer here";
    EXPECT_EQ(PrintDocumentTo(*Doc, to, Host).Result, prtFailed);
    // The same host served the earlier jobs, so a single entry also shows that those reported no
    // error.
    EXPECT_EQ(Host.Errors, std::vector<std::string>{"Cannot initialize printer"});
}

// The last page turned into an envelope page: its text in the "Envelope Address" style.
void MakeEnvelopePage(TDoc& Doc) {
    // In an empty style table a "Normal" style goes in first, so that the envelope style does not
    // become the first entry.
    if (Doc.Styles->Count() == 0) {
        auto normal = std::make_unique<TStyle>(Doc.Styles.get());
        normal->BuiltInId = 0;
        normal->Name = "Normal";
        Doc.Styles->Add(std::move(normal));
    }
    auto style = std::make_unique<TStyle>(Doc.Styles.get());
    style->BuiltInId = 36;
    style->Name = "Envelope Address";
    const int32_t last = Doc.StoryCounts[stBody] - 1;
    // The table takes ownership of the style, and the value that Add returns is what the paragraph
    // refers to.
    Doc.Par(last).ParFormat.Style = Doc.Styles->Add(std::move(style));
    // Comes after the style change, because pages worked out earlier would not count the last one
    // as an envelope page.
    DocLayout(Doc).ResetPages();
}

// After a job that printed, a document with envelope pages asks whether to print them too;
// Yes selects them for the envelope dialog and then puts the caret at the end of the text.
TEST_F(PrintCommand, EnvelopePagesAreOfferedAfterTheJob) {
    Options.Print = TPrintOptions{};
    MakeEnvelopePage(*Doc);
    Dialog.Answer.OutputFile = (Dir / "letter.pdf").string();
    Host.EnvelopeAnswer = mrYes;
    TPrintOutcome r = PrintDocument(*Doc, Dialog, Host);
    ASSERT_EQ(r.Result, prtPrinted) << r.Message;
    // "All pages" leaves the envelope page out.
    EXPECT_EQ(PdfPages(Dir / "letter.pdf"), 5);
    EXPECT_EQ(Host.EnvelopeQuestions,
              std::vector<std::string>{"The active document has envelope(s) attached. Would you "
                                       "like to print the attached envelope(s) too?"});
    // "Page 6" without its paragraph mark.
    EXPECT_EQ(Host.EnvelopeDialogs, std::vector<std::string>{"5:0-5:6"});
    // The selection served only the envelope dialog and must be gone afterwards.
    EXPECT_FALSE(Doc->HasSelection());
    EXPECT_EQ(Doc->Caret.Par, 5);

    // No: nothing opens. A job that did not print, or a document without envelope pages,
    // asks nothing.
    Host.EnvelopeAnswer = mrNo;
    // The records are emptied so that the counts below concern only the jobs that follow.
    Host.EnvelopeQuestions.clear();
    Host.EnvelopeDialogs.clear();
    ASSERT_EQ(PrintDocument(*Doc, Dialog, Host).Result, prtPrinted);
    EXPECT_EQ(Host.EnvelopeQuestions.size(), 1u);
    EXPECT_TRUE(Host.EnvelopeDialogs.empty());
    Dialog.Answer.OutputFile = (Dir / "no" / "folder" / "x.pdf").string();
    EXPECT_EQ(PrintDocument(*Doc, Dialog, Host).Result, prtFailed);
    Dialog.Cancel = true;
    EXPECT_EQ(PrintDocument(*Doc, Dialog, Host).Result, prtCancelled);
    // Still the one question from the job that printed; the failed and the cancelled job added
    // none.
    EXPECT_EQ(Host.EnvelopeQuestions.size(), 1u);
}

// The first paragraph's letters, field results included.
std::string FirstParText(TDoc& Doc) {
    const TPar& p = Doc.Par(0);
    std::string s;
    // Keeps codes 32 to 126 and drops the rest, so paragraph marks and other control codes do not
    // appear in the comparisons.
    for (int32_t i = 0; i < p.Chars.Size; ++i)
        if (p.Chars.Data[i] >= 32 && p.Chars.Data[i] < 127) s += char(p.Chars.Data[i]);
    return s;
}

// With the option to update fields before printing, the dialog counts pages with the fields
// up to date, and PRINTDATE fields show the time of the job being printed.
TEST_F(PrintCommand, FieldsUpdatedForPrintingShowThisJob) {
    Options.Print = TPrintOptions{};
    // The fixture restores only the print options, so this general option is saved here by hand.
    const bool updateFields = Options.General.UpdFlds;
    Options.General.UpdFlds = true;
    // Puts the caret after the six characters of "Page 1", so the fields follow the text in the
    // order they are inserted.
    Doc->SetCaretAt(0, 6, 0, 0);
    for (uint8_t type : {uint8_t(15), uint8_t(23)}) // TITLE, PRINTDATE
        Doc->PerformOperation(opInsertField, TOpArgs{type, std::string()});
    ASSERT_EQ(FirstParText(*Doc), "Page 1??"); // placeholders until the fields are updated
    // Set after the field went in, so the title can show up only through an update.
    Doc->Title = u"Report";
    std::string inDialog;
    Dialog.Answer.OutputFile = (Dir / "dated.pdf").string();
    // Takes a copy of the text while the dialog is open, which separates the update before the
    // dialog from the one made for the job.
    Dialog.Choose = [&](TPrintDialogState&) { inDialog = FirstParText(*Doc); };
    const TPrintOutcome r = PrintDocument(*Doc, Dialog, Host);
    // Put back before the assertions, because a failing ASSERT leaves the test at once and the
    // option would stay on.
    Options.General.UpdFlds = updateFields;
    ASSERT_EQ(r.Result, prtPrinted) << r.Message;
    EXPECT_EQ(inDialog, "Page 1Report(None)"); // never printed before
    ASSERT_GT(Doc->Printed, 0);
    const std::string printed = FirstParText(*Doc);
    // A result of 0 from rfind with start 0 means that the text begins with this string.
    EXPECT_EQ(printed.rfind("Page 1Report", 0), 0u) << printed;
    // Neither the placeholder "?" nor the bracket of "(None)" may be left, so a print date has
    // taken their place.
    EXPECT_EQ(printed.find_first_of("(?"), std::string::npos) << printed;
}

// The question is one of the optional ones: a remembered answer is taken without a box; Yes
// runs the shell's Envelopes command.
TEST(PrintEnvelopes, OptionalQuestionAndTheEnvelopeCommand) {
    struct TAnswers : TOptionalAnswers {
        std::vector<uint8_t> Asked;
        uint8_t GetAnswer(uint8_t Index) const override {
            // GetAnswer is const in the interface, so the cast is needed to record which question
            // was asked.
            const_cast<TAnswers*>(this)->Asked.push_back(Index);
            // The 0x80 bit marks the answer as remembered, and the rest is the answer itself.
            return uint8_t(0x80 | mbYes);
        }
        void SetAnswer(uint8_t, uint8_t) override {}
    } answers;
    struct TShell : public TCommandSink {
        std::vector<int32_t> Commands;
        void ExecuteCommand(int32_t Command) override { Commands.push_back(Command); }
    } shell;
    // Copies of both hook sets are taken before they are replaced, so that the whole sets can be
    // put back.
    const TFoundationHooks foundation = FoundationHooks();
    const TDocumentHooks document = DocumentHooks();
    test::SetFoundationHook(&TFoundationHooks::OptionalAnswers, &answers);
    test::SetDocumentShell(&shell);
    // The real host is used here, not the fake one, so its own question and command handling are
    // what is tested.
    TPrintDialogHost host;
    TDoc doc(true);
    EXPECT_EQ(host.AskPrintEnvelopes("?"), mrYes);
    host.OpenEnvelopeDialog(doc);
    // The hooks go back before the assertions, because they point to locals of this test and a
    // failing ASSERT would return with them still in place.
    SetFoundationHooks(foundation);
    SetDocumentHooks(document);
    // all_of is true for an empty list, so this makes sure that a question was asked at all.
    ASSERT_FALSE(answers.Asked.empty());
    EXPECT_TRUE(
        std::all_of(answers.Asked.begin(), answers.Asked.end(), [](uint8_t I) { return I == 18; }));
    // The exact list shows that the command ran once and that no other command was sent.
    EXPECT_EQ(shell.Commands, std::vector<int32_t>{1200});
}

} // namespace printdialogtest
} // namespace mv
