// The main window's caption names the maximised document whatever the user does around it:
// the Didido Vori, a cancelled new encrypted document, the toolbars' button size, the control
// board, header and footer editing. The menu names word completion as its window does.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Menus.h"
#include "document/Doc.h"
#include "shell/DocDispatcher.h"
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

// Every command of a main menu, run twice on a maximised document with a selection (a window it
// opens is cancelled with Escape): the caption keeps the document's name throughout, and
// nothing is written outside the user's folders (both checked after every step).
class MenuRun : public Caption {
public:
    void Run(const std::string& Top, const std::vector<int32_t>& Elsewhere) {
        AllowMaximized(true);
        const std::string File = WriteRtf("menu.rtf", "Kind regards|from us");
        Step("open a document with Ctrl+O", [&] {
            AnswerDialogs({AnswerFileDialog(File)});
            Key('O', Ctrl);
        });
        Step("maximise its window", [&] { Main().MaximizeDocWindow(Doc()); });
        Step("select the first line with Shift+End", [&] { Key(platform::VK_END, Shift); });
        const std::string Named = Main().Caption();
        ASSERT_NE(Named.find("menu.rtf"), std::string::npos) << Named;
        platform::TMenuItem* Menu = nullptr;
        for (int I = 0; I < Main().Menu()->Items()->Count(); ++I) {
            std::string C = Main().Menu()->Items()->Items(I)->Caption();
            std::erase(C, '&');
            if (C == Top) Menu = Main().Menu()->Items()->Items(I);
        }
        ASSERT_NE(Menu, nullptr) << Top;
        std::vector<std::pair<std::string, int32_t>> Commands;
        std::function<void(platform::TMenuItem*, const std::string&)> Collect =
            [&](platform::TMenuItem* Item, const std::string& Path) {
                for (int I = 0; I < Item->Count(); ++I) {
                    platform::TMenuItem* Sub = Item->Items(I);
                    if (Sub->IsLine()) continue;
                    std::string Name = Sub->Caption();
                    std::erase(Name, '&');
                    if (Sub->Count() > 0) Collect(Sub, Path + Name + " > ");
                    const int32_t Tag = int32_t(Sub->Tag());
                    if (Tag > 0 && std::find(Elsewhere.begin(), Elsewhere.end(), Tag) ==
                                       Elsewhere.end())
                        Commands.emplace_back(Path + Name, Tag);
                }
            };
        Collect(Menu, Top + " > ");
        ASSERT_GT(Commands.size(), 5u);
        for (const auto& [Name, Command] : Commands) {
            // A copy for the step's lambda: clang 14 cannot capture a structured binding.
            const auto Tag = Command;
            for (const char* Time : {"", " again"}) {
                platform::TMenuItem* Item = Main().Menu()->FindItemByTag(Command);
                if (!Item || !Item->Visible() || !Item->Enabled()) break;
                Step(Name + Time, [&] {
                    AnswerEveryDialog(CancelDialog());
                    this->Menu(Tag);
                });
                // The caption names the maximised document that is active (the Didido Vori's
                // window while it shows); the fresh-state check compares it after every step.
                if (GetActiveDoc() && GetActiveDoc()->FileName == File)
                    EXPECT_EQ(Main().Caption(), Named) << "after " << Name << Time;
            }
        }
    }
};

// Full screen and the switched toolbar set change the frame itself; each has its own journey.
TEST_F(MenuRun, EveryViewCommandKeepsTheDocumentsName) {
    Run("View", {cmFullScreen, cmSwitchToolbars});
}

TEST_F(MenuRun, EveryInsertCommandKeepsTheDocumentsName) { Run("Insert", {}); }
TEST_F(MenuRun, EveryFormatCommandKeepsTheDocumentsName) { Run("Format", {}); }

TEST_F(Caption, ToolsMenuNamesViduzIrirAsItsWindowDoes) {
    platform::TMenuItem* Item = Main().Menu()->FindItemByTag(cmViduzIrir);
    ASSERT_NE(Item, nullptr);
    std::string Shown = Item->Caption();
    std::erase(Shown, '&');
    EXPECT_EQ(Shown.substr(0, Shown.find('\t')), "Viduz Irir...");
}

} // namespace
} // namespace mv::journey
