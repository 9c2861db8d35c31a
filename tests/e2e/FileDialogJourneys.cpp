// Journeys with the program's file dialogs: in the Open dialog the user names a file and its
// preview shows beside the list, switches the preview to page layout, and opens the file.
#include <string>

#include "foundation/Options.h"
#include "panels/FilePreviewPanel.h"
#include "platform/ui/Keys.h"
#include "platform/ui/StdCtrls.h"
#include "shell/DocDispatcher.h"
#include "shell/FileDialogs.h"
#include "shell/commands/CommandIds.h"
#include "tests/e2e/Journey.h"
#include "tests/support/UiInput.h"

namespace mv::journey {
namespace {

class FileDialogs : public TJourney {};

TEST_F(FileDialogs, PreviewAFileInTheOpenDialogThenOpenIt) {
    const std::string Letter = WriteRtf("letter.rtf", "Dear Ann,|the plans are ready.");
    const int32_t Mode = Options.Internal.OpenDlgPreview;
    Options.Internal.OpenDlgPreview = 1;
    Step("Open from the File menu: name the letter, see it, page layout, Open", [&] {
        AnswerDialogs({[&](platform::TComponent* D) {
            auto* Open = dynamic_cast<TFileDialogExtras*>(D);
            auto* Dialog = dynamic_cast<platform::TOpenDialog*>(D);
            ASSERT_NE(Dialog, nullptr);
            ASSERT_NE(Open, nullptr);
            auto* Panel = dynamic_cast<TFilePreviewPanel*>(Open->Preview());
            ASSERT_NE(Panel, nullptr) << "the Open dialog shows the preview panel";
            EXPECT_TRUE(Panel->Visible());
            Dialog->ChangeFolder(PathOf(""));
            Dialog->SetFileNameText("letter.rtf");
            test::ProcessEvents();
            EXPECT_TRUE(Panel->PreviewValid());
            EXPECT_EQ(Panel->LastFile(), Letter);
            test::SendKey(Panel->ModeCombo, platform::VK_DOWN);
            test::ProcessEvents();
            EXPECT_EQ(Options.Internal.OpenDlgPreview, 2);
            EXPECT_TRUE(Panel->PreviewValid());
            AnswerFileDialog(Letter)(D);
        }});
        Menu(cmOpenDocument);
    });
    ASSERT_EQ(DocCount(), 1);
    EXPECT_TRUE(GetDocDispatcher().PreviewedPassword.empty());
    Options.Internal.OpenDlgPreview = Mode;
}

} // namespace
} // namespace mv::journey
