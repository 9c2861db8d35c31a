#include <gtest/gtest.h>

#include "foundation/Options.h"
#include "shell/HotKeys.h"
#include "platform/ui/Clipboard.h"
#include "shell/MainServices.h"
#include "shell/ProgramHosts.h"
#include "shell/commands/CommandIds.h"

namespace mv {
namespace program_hosts_test {

// The options carry the hot-key manager's tables both ways, and a printing start's window
// state wins over the minimised one.
TEST(ProgramOptionsHost, CarriesHotKeysAndThePrintStartState) {
    InitHotKeyManager();
    THotKeyManager& Keys = GetHotKeyManager();
    const KeyCode CtrlAltS = MakeKeyCode(kcCtrl | kcAlt, 'S');
    Keys.SetCommandKeys(cmSaveDocument, {CtrlAltS});
    TProgramOptionsHost Host;
    TOptions O;
    O.Internal.MainWnd.State = 1;
    PrintStartWindowState = 2;
    Host.CollectState(O, false);
    PrintStartWindowState = -1;
    EXPECT_EQ(O.Internal.MainWnd.State, 2);
    EXPECT_GT(O.HotKeys.HotKeyOverridesEx.size(), 4u);

    Keys.RestoreCommandKeys(cmSaveDocument);
    EXPECT_NE(Keys.GetCommandKeys(cmSaveDocument), std::vector<KeyCode>{CtrlAltS});
    Host.OptionsLoaded(O);
    EXPECT_EQ(Keys.GetCommandKeys(cmSaveDocument), std::vector<KeyCode>{CtrlAltS});
    EXPECT_EQ(Keys.FindKeyCommand(CtrlAltS), cmSaveDocument);
    DoneHotKeyManager();
}

} // namespace program_hosts_test
} // namespace mv

namespace mv {
namespace program_hosts_test {

// Paste is offered while the clipboard holds text, and the typing mode follows the main
// window's overwrite mode.
TEST(ProgramHosts, PasteTestAndOverwriteMode) {
    TProgramCommandHost Commands;
    platform::SetClipboardItems({{"text/plain", {'a', 'b'}}});
    EXPECT_EQ(Commands.ReadCanPaste(), std::optional<bool>(true));
    platform::ClearClipboard();
    EXPECT_EQ(Commands.ReadCanPaste(), std::optional<bool>(false));

    struct TOverwriting : TMainServices {
        bool Overwrite = true;
        bool OverwriteMode() override { return Overwrite; }
    } Main;
    SetMainServices(&Main);
    TProgramShellServices Shell;
    EXPECT_TRUE(Shell.OvertypeMode());
    Main.Overwrite = false;
    EXPECT_FALSE(Shell.OvertypeMode());
    SetMainServices(nullptr);
}

} // namespace program_hosts_test
} // namespace mv
