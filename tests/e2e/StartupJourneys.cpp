// Journeys of the program's start: the first start after an upgrade announces the commands the
// newer version added in the New Commands dialog, which the user closes; the run stores its
// version, so the next start shows nothing.
#include <string>
#include <vector>

#include "files/RtfReader.h"
#include "foundation/Options.h"
#include "foundation/ProgramVersion.h"
#include "foundation/ui/DlgButtons.h"
#include "panels/CustomizeToolbarForm.h"
#include "platform/system/Registry.h"
#include "platform/ui/StdCtrls.h"
#include "shell/FileAssoc.h"
#include "shell/MainForm.h"
#include "shell/commands/CommandManager.h"
#include "tests/e2e/DialogInput.h"
#include "tests/e2e/Journey.h"

namespace mv::journey {
namespace {

class NewCommandsAtStart : public TJourney {
protected:
    // These starts were told not to show the tip of the day (its own journey shows it).
    void SetUp() override {
        TJourney::SetUp();
        Advise = Options.Internal.AdviseAtStartUp;
        Options.Internal.AdviseAtStartUp = false;
    }
    bool Advise = true;
    const int32_t Version = VersionStringToNumber(ProgramVersionText);
    // The stored version that ran last, as a start reads it from the settings file.
    static int32_t StoredVersion(int32_t Default) {
        platform::TRegistry Reg;
        if (!Reg.OpenKey(std::string(ProgramSettingsKey) + "\\Internal", false)) return Default;
        return int32_t(Reg.ReadDWord("LastRunVer").value_or(uint32_t(Default)));
    }
    static void StoreVersion(int32_t Version) {
        platform::TRegistry Reg;
        Reg.OpenKey(std::string(ProgramSettingsKey) + "\\Internal", true);
        Reg.WriteDWord("LastRunVer", uint32_t(Version));
    }
    void TearDown() override {
        // The announcement belongs to this journey's run only (the customisation dialogs
        // mark new commands).
        GetCommandManager().NewCommands.clear();
        Options.Internal.LastRunVer = Version;
        Options.Internal.AdviseAtStartUp = Advise;
        TJourney::TearDown();
    }
};

TEST_F(NewCommandsAtStart, AnUpgradeAnnouncesTheNewCommandsOnce) {
    // The suite itself starts as the current version: no dialog at its start.
    ASSERT_EQ(Options.Internal.LastRunVer, Version);
    std::vector<int32_t> Listed;
    std::string First;
    Step("a start after version 1.6.4 ran: the New Commands dialog, closed", [&] {
        StoreVersion(10604000);
        Options.Internal.LastRunVer = StoredVersion(Version);
        AnswerDialogs({[&](platform::TComponent* D) {
            auto* F = dynamic_cast<TNewCmdFrm*>(D);
            ASSERT_NE(F, nullptr) << "the New Commands dialog";
            for (int I = 0; I < F->CommandsLst->Count(); ++I)
                Listed.push_back(int32_t(intptr_t(F->CommandsLst->Items().Objects(I))));
            EXPECT_EQ(F->CommandsLst->ItemIndex(), 0);
            if (F->CommandsLst->Count() > 0) First = F->CommandsLst->Items().Strings(0);
            PressDialogButton(D, dbkCancel);
        }});
        Main().AfterStart(Version);
    });
    EXPECT_EQ(Listed, (std::vector<int32_t>{233, 8101, 8100}));
    ASSERT_FALSE(Dialogs.empty());
    EXPECT_NE(Dialogs.back().find("New Commands"), std::string::npos) << Dialogs.back();
    // Each shown as its hint with its category.
    EXPECT_NE(First.find("(Category: "), std::string::npos) << First;

    Step("the run ends: the options keep its version", [&] { OptionsHolder->SaveOptions(); });
    EXPECT_EQ(StoredVersion(0), Version);

    const size_t Shown = Dialogs.size();
    GetCommandManager().NewCommands.clear();
    Step("the next start shows nothing", [&] {
        Options.Internal.LastRunVer = StoredVersion(Version);
        Main().AfterStart(Version);
    });
    EXPECT_EQ(Dialogs.size(), Shown);
    EXPECT_TRUE(GetCommandManager().NewCommands.empty());
}

} // namespace
} // namespace mv::journey
