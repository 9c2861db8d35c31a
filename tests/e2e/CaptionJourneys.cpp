// The main window's caption names the maximised document whatever the user does around it:
// the Didido Vori, a cancelled new encrypted document, the toolbars' button size, the control
// board, header and footer editing. The menu names word completion as its window does.
#include <string>

#include "platform/ui/Menus.h"
#include "shell/MainForm.h"
#include "shell/commands/CommandIds.h"
#include "tests/e2e/Journey.h"
#include "tests/e2e/JourneyKeys.h"

namespace mv::journey {
namespace {

class Caption : public TJourney {};

TEST_F(Caption, KeepsTheMaximisedDocumentsName) {
    AllowMaximized(true);
    const std::string File = WriteRtf("work.rtf", "Kind regards|from us");
    Step("open a document with Ctrl+O", [&] {
        AnswerDialogs({AnswerFileDialog(File)});
        Key('O', Ctrl);
    });
    Step("maximise its window", [&] { Main().MaximizeDocWindow(Doc()); });
    const std::string Named = Main().Caption();
    ASSERT_NE(Named.find("work.rtf"), std::string::npos) << Named;
    Step("select the first line with Shift+End", [&] { Key(platform::VK_END, Shift); });
    const struct {
        const char* Name;
        int32_t Command;
        bool Escape;
    } Cases[] = {
        {"Append to Didido Vori", cmAppendToDididoVori, false},
        {"Cut to Didido Vori", cmCutToDididoVori, false},
        {"New Encrypted Document, Escape", cmNewEncryptedDocument, true},
        {"Large Buttons", cmLargeButtons, false},
        {"Large Buttons again", cmLargeButtons, false},
        {"Control Board", cmControlBoard, false},
        {"Control Board again", cmControlBoard, false},
        {"Header & Footer", cmHeaderFooter, false},
        {"Header & Footer again", cmHeaderFooter, false},
    };
    for (const auto& C : Cases) {
        Step(C.Name, [&] {
            if (C.Escape) AnswerDialogs({CancelDialog()});
            Menu(C.Command);
        });
        EXPECT_EQ(Main().Caption(), Named) << "after " << C.Name;
    }
}

TEST_F(Caption, ToolsMenuNamesViduzIrirAsItsWindowDoes) {
    platform::TMenuItem* Item = Main().Menu()->FindItemByTag(cmViduzIrir);
    ASSERT_NE(Item, nullptr);
    std::string Shown = Item->Caption();
    std::erase(Shown, '&');
    EXPECT_EQ(Shown.substr(0, Shown.find('\t')), "Viduz Irir...");
}

} // namespace
} // namespace mv::journey
