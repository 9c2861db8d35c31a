// Journeys that save DOCX packages: a typed document saved as DOCX through the save dialog's
// DOCX filter, then opened again with every word and format once the DOCX reader is there.
#include <QApplication>
#include <QFileDialog>

#include <filesystem>
#include <string>

#include "document/Doc.h"
#include "docwindow/DocForm.h"
#include "files/Hooks.h"
#include "files/LoadState.h"
#include "foundation/CommandIds.h"
#include "platform/ui/Dialogs.h"
#include "shell/DocDispatcher.h"
#include "tests/e2e/Journey.h"
#include "tests/e2e/JourneyKeys.h"
#include "tests/support/TestSupport.h"

namespace mv::journey {
namespace {

namespace fs = std::filesystem;

// Saves a typed and formatted document as a package, closes it and compares what is read back with
// a description taken before the save. SaveAsDocx builds the answer to the save dialog: it picks
// the type on the Qt dialog itself and leaves the file name to the general file answer. The
// reading half runs only if a DOCX reader is installed.
class DocxFiles : public TJourney {
protected:
    // The save dialog answered with the DOCX filter picked from its list of types and File.
    static TDialogAnswer SaveAsDocx(const std::string& File) {
        // File is captured by value because the answer runs later, when the caller's string may be
        // gone.
        return [File](platform::TComponent* Dialog) {
            ASSERT_NE(dynamic_cast<platform::TOpenDialog*>(Dialog), nullptr)
                << "the save dialog was expected";
            // The type list is reached through the active modal widget, so this works only while
            // the dialog is open.
            auto* D = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(D, nullptr);
            bool Offered = false;
            for (const QString& Filter : D->nameFilters())
                if (Filter.contains("*.docx")) {
                    D->selectNameFilter(Filter);
                    Offered = true;
                }
            EXPECT_TRUE(Offered) << "the save dialog offers DOCX";
            AnswerFileDialog(File)(Dialog);
        };
    }
};

TEST_F(DocxFiles, SaveAsDocxCloseAndReopen) {
    Step("new document from the File menu", [&] { Menu(cmNewDocument); });
    Step("type a heading line and a paragraph", [&] { Type("Saved as a package\nBold words"); });
    Step("select the last paragraph and make it bold", [&] {
        // The caret is at the end of the last paragraph, so Home and Shift+End select just "Bold
        // words".
        Key(platform::VK_HOME);
        Key(platform::VK_END, Shift);
        Key('B', Ctrl);
    });
    const std::vector<std::string> Written = Describe(Doc());
    const std::string Docx = PathOf("kept.docx");
    Step("save as DOCX with F12", [&] {
        AnswerDialogs({SaveAsDocx(Docx)});
        Key(platform::VK_F12);
    });
    ASSERT_TRUE(fs::exists(Docx));
    // These four bytes are the signature that opens a ZIP file's first entry.
    EXPECT_EQ(test::ReadFileBytes(Docx).substr(0, 4), std::string("PK\x03\x04", 4))
        << "a ZIP package was written";
    EXPECT_FALSE(Doc().Modified);
    EXPECT_EQ(Doc().FormatCode, dfmtDocx);
    EXPECT_EQ(Form().Caption(), "kept.docx") << "the window is named after its file";
    Step("close with Ctrl+W", [&] { Key('W', Ctrl); });
    ASSERT_EQ(DocCount(), 0);
    // The skip comes after the checks on the written file, so those count even without a reader.
    if (!FilesHooks().DocxReader) GTEST_SKIP() << "no DOCX reader is installed yet";
    Step("reopen the DOCX with Ctrl+O", [&] {
        AnswerDialogs({AnswerFileDialog(Docx)});
        Key('O', Ctrl);
    });
    ASSERT_EQ(DocCount(), 1);
    EXPECT_EQ(Describe(Doc()), Written) << "every word and format kept";
    EXPECT_FALSE(Doc().Modified);
}

} // namespace
} // namespace mv::journey
