// Journeys with the Didido Vori: text appended from a document, the bank shown in its window
// from the View menu (and appended to while shown), edited and saved into its own file there,
// its window closed without a question, its content pasted back into the document, and the
// same bank shown again.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "document/Doc.h"
#include "docwindow/DididoVori.h"
#include "docwindow/DocForm.h"
#include "foundation/CommandIds.h"
#include "shell/DocDispatcher.h"
#include "shell/commands/CommandManager.h"
#include "tests/e2e/Journey.h"
#include "tests/e2e/JourneyKeys.h"

namespace mv::journey {
namespace {

namespace fs = std::filesystem;

class DididoVori : public TJourney {
protected:
    void SetUp() override {
        TJourney::SetUp();
        // Each journey starts without a bank and without a bank file of an earlier one.
        FreeStandingDididoVori();
        fs::remove(BankFile());
    }
    void TearDown() override {
        TJourney::TearDown();
        FreeStandingDididoVori();
        fs::remove(BankFile());
    }
    static std::string BankFile() { return GetDididoVoriFileName(false); }
    static bool BankShown() { return GetCommandManager().IsCommandChecked(cmDididoVoriWindow); }
};

TEST_F(DididoVori, AppendShowEditSaveHidePasteAndShowAgain) {
    const std::string Source = WriteRtf("source.rtf", "alpha beta|gamma delta");
    Step("open a document", [&] {
        AnswerDialogs({AnswerFileDialog(Source)});
        Key('O', Ctrl);
    });
    ASSERT_EQ(DocCount(), 1);
    TDoc* Document = &Doc();
    Step("select the first word with Ctrl+Shift+Right",
         [&] { Key(platform::VK_RIGHT, CtrlShift); });
    Step("append it to the Didido Vori from the Edit menu", [&] { Menu(cmAppendToDididoVori); });
    EXPECT_FALSE(BankShown());

    Step("show the bank from the View menu", [&] { Menu(cmDididoVoriWindow); });
    ASSERT_EQ(DocCount(), 2);
    TDoc* Bank = &Doc();
    ASSERT_NE(Bank, Document);
    EXPECT_TRUE(BankShown());
    // Smart cut and paste (on by default) leaves the word's trailing space behind.
    EXPECT_EQ(Text(*Bank), "alpha");

    Step("back to the document with Alt+1", [&] { Key('1', Alt); });
    ASSERT_EQ(&Doc(), Document);
    Step("select the second line with Down, Home and Shift+End", [&] {
        Key(platform::VK_DOWN);
        Key(platform::VK_HOME);
        Key(platform::VK_END, Shift);
    });
    Step("append it with Ctrl+F8 while the bank is shown", [&] { Key(platform::VK_F8, Ctrl); });
    EXPECT_EQ(Text(*Bank), "alpha|gamma delta");

    Step("to the bank with Alt+2", [&] { Key('2', Alt); });
    ASSERT_EQ(&Doc(), Bank);
    Step("type at the bank's end", [&] {
        Key(platform::VK_END, Ctrl);
        Type(" typed");
    });
    EXPECT_EQ(Text(*Bank), "alpha|gamma delta typed");
    EXPECT_TRUE(Bank->Modified);
    Step("save the bank from the File menu", [&] { Menu(cmSaveDocument); });
    EXPECT_FALSE(Bank->Modified);
    std::stringstream Saved;
    Saved << std::ifstream(BankFile(), std::ios::binary).rdbuf();
    EXPECT_NE(Saved.str().find("gamma delta typed"), std::string::npos) << Saved.str();

    Step("type once more in the bank", [&] { Type("!"); });
    Step("close the bank's window from the File menu: no question", [&] { Menu(cmClose); });
    EXPECT_EQ(DocCount(), 1);
    EXPECT_EQ(&Doc(), Document);
    EXPECT_FALSE(BankShown());
    ASSERT_EQ(&StandingDididoVori().Doc(), Bank);
    EXPECT_EQ(Text(*Bank), "alpha|gamma delta typed!");
    EXPECT_TRUE(Bank->Modified);

    Step("go to the document's end with Ctrl+End", [&] { Key(platform::VK_END, Ctrl); });
    Step("paste the bank from the Edit menu", [&] { Menu(cmPasteFromDididoVori); });
    EXPECT_EQ(Text(Doc()), "alpha beta|gamma delta alpha|gamma delta typed!");

    Step("show the bank again with F8", [&] { Key(platform::VK_F8); });
    EXPECT_EQ(&Doc(), Bank);
    EXPECT_TRUE(BankShown());
    EXPECT_EQ(Text(Doc()), "alpha|gamma delta typed!");
    Step("close its window as its frame's close button does", [&] { Form().Close(); });
    EXPECT_EQ(DocCount(), 1);
    EXPECT_FALSE(BankShown());
    EXPECT_EQ(&StandingDididoVori().Doc(), Bank);
    Step("show it from the View menu", [&] { Menu(cmDididoVoriWindow); });
    EXPECT_EQ(&Doc(), Bank);
    Step("hide it again from the View menu", [&] { Menu(cmDididoVoriWindow); });
    EXPECT_EQ(DocCount(), 1);
    EXPECT_FALSE(BankShown());
}

} // namespace
} // namespace mv::journey
