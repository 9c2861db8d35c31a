// The print command on a selection, with the hooks the start-up root installs: the selected
// text is copied into a temporary document that is printed and freed, and the user's document
// stays exactly as it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Startup.h"
#include "document/Doc.h"
#include "foundation/Options.h"
#include "layout/HeadlessRender.h"
#include "layout/Hooks.h"
#include "layout/ui/PrintDialog.h"
#include "tests/document/Fakes.h"
#include "tests/support/TestSupport.h"

namespace mv {
namespace printselectiontest {

// Confirms the dialog with the selection as the range, into a PDF file.
class TSelectionDialog : public TPrintDialogRunner {
public:
    std::string File;
    bool Execute(TPrintDialogState& State, TPrintDialogHost& Host,
                 TPrintDialogAnswer& Answer) override {
        EXPECT_TRUE(State.HasSelection);
        State.Choices.RangeKind = prSelection;
        if (!State.Confirm("", Host)) return false;
        Answer.OutputFile = File;
        return true;
    }
};

class TQuietHost : public TPrintDialogHost {
public:
    std::vector<std::string> Messages;
    void ShowError(const std::string& T) override { Messages.push_back(T); }
    void ShowWarning(const std::string& T) override { Messages.push_back(T); }
    void ShowInformation(const std::string& T) override { Messages.push_back(T); }
    void ShowInfo(const std::string& T) override { Messages.push_back(T); }
    void BeginProgress(int32_t, const std::string&) override {}
    void SetProgress(int32_t) override {}
    void EndProgress(bool) override {}
};

std::string PdfText(const std::filesystem::path& F) {
    const std::string out = F.string() + ".txt";
    const std::string cmd = "pdftotext -layout '" + F.string() + "' '" + out + "'";
    if (std::system(cmd.c_str()) != 0) return {};
    return test::ReadFileBytes(out);
}

TEST(PrintSelection, PrintsOnlyTheSelectedTextFromACopy) {
    TStartupRoot root;
    ASSERT_NE(LayoutHooks().SelectionPrintCopy, nullptr);
    const TPrintOptions saved = Options.Print;
    TDoc doc(true);
    SetPlainText(doc, "Alpha first line\nBravo middle line\nCharlie last line");
    doc.Par(1).ParFormat.PageBreakBefore = 1;
    // From "middle" to the end of "Charlie".
    doc.SetSelection(1, 6, 2, 7, 3);
    ASSERT_TRUE(doc.HasSelection());
    const std::string before = test::ParagraphSnapshot(doc);
    const size_t undo = doc.UndoList.size();
    const TDateTime printed = doc.Printed;

    test::TempDir dir;
    TSelectionDialog dialog;
    dialog.File = (dir / "selection.pdf").string();
    TQuietHost host;
    const TPrintOutcome out = PrintDocument(doc, dialog, host);
    Options.Print = saved;
    ASSERT_EQ(out.Result, prtPrinted) << out.Message;
    EXPECT_TRUE(host.Messages.empty());
    // The copy's one page, not the two pages the selection spans.
    EXPECT_EQ(out.SheetsPrinted, 1);
    // The user's document: same text, selection, undo list and print time.
    EXPECT_EQ(test::ParagraphSnapshot(doc), before);
    EXPECT_EQ(doc.UndoList.size(), undo);
    EXPECT_EQ(doc.Printed, printed);
    EXPECT_FALSE(doc.Modified);
    EXPECT_TRUE(doc.HasSelection());

    if (std::system("command -v pdftotext >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "pdftotext is not installed: the text of the PDF is not checked";
    const std::string text = PdfText(dir / "selection.pdf");
    EXPECT_NE(text.find("middle line"), std::string::npos) << text;
    EXPECT_NE(text.find("Charlie"), std::string::npos) << text;
    EXPECT_EQ(text.find("Bravo"), std::string::npos) << text;
    EXPECT_EQ(text.find("Alpha"), std::string::npos) << text;
    EXPECT_EQ(text.find("last"), std::string::npos) << text;
}

} // namespace printselectiontest
} // namespace mv
