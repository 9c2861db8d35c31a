#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/Doc.h"
#include "document/Hooks.h"
#include "docwindow/DocForm.h"
#include "docwindow/FindReplaceForm.h"
#include "foundation/CommandIds.h"
#include "foundation/Languages.h"
#include "foundation/Options.h"
#include "foundation/ui/ControlsW.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/Keys.h"
#include "shell/HotKeys.h"
#include "shell/MainServices.h"
#include "shell/ProgramHosts.h"
#include "shell/ToolbarManager.h"
#include "tests/shell/ShellTestEnv.h"
#include "tests/support/TestSupport.h"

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

// Lowering "DocsToKeep" in the options cuts the find window's histories (the boxes hold the
// histories that are saved at shutdown); the boxes keep the text they show.
TEST(ProgramOptionsHost, ApplyingOptionsCutsTheFindHistories) {
    TProgramOptionsHost Host;
    const int32_t Kept = Options.General.DocsToKeep;
    Options.General.DocsToKeep = 9;
    TFindReplaceForm& F = CreateFindReplaceForm();
    TFindReplaceOptions Stored;
    Stored.FindHistory = {u"one", u"two", u"three", u"four"};
    Stored.ReplaceHistory = {u"r1", u"r2", u"r3"};
    F.LoadSettings(Stored);
    ASSERT_EQ(F.TextToFindCmbBx->Items().Count(), 4);
    F.TextToFindCmbBx->SetTextW(u"typed");

    Options.General.DocsToKeep = 2;
    Host.ApplyOptions(Options);
    TFindReplaceOptions Saved;
    StoreFindReplaceSettings(Saved);
    EXPECT_EQ(Saved.FindHistory, (std::vector<WideString>{u"one", u"two"}));
    EXPECT_EQ(Saved.ReplaceHistory, (std::vector<WideString>{u"r1", u"r2"}));
    EXPECT_EQ(F.TextToFindCmbBx->GetTextW(), u"typed");

    Options.General.DocsToKeep = 0;
    Host.ApplyOptions(Options);
    StoreFindReplaceSettings(Saved);
    EXPECT_TRUE(Saved.FindHistory.empty());
    EXPECT_TRUE(Saved.ReplaceHistory.empty());
    FreeFindReplaceForm();
    Options.General.DocsToKeep = Kept;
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

    struct TOverwriting : TWindowModes {
        bool Overwrite = true;
        bool OverwriteMode() override { return Overwrite; }
    } Main;
    SetMainServices(RolesOf(Main));
    TProgramShellServices Shell;
    EXPECT_TRUE(Shell.OvertypeMode());
    Main.Overwrite = false;
    EXPECT_FALSE(Shell.OvertypeMode());
    SetMainServices({});
}

// The document's commands and its progress reach the main window through the program's shell
// services, installed as the document's roles.
TEST(ProgramHosts, DocumentCommandsAndProgressReachTheMainWindow) {
    struct TMain : TMainCommandSink, TProgressDisplay {
        std::vector<std::string> Calls;
        bool Shown = false;
        bool ExecuteCommand(int32_t Command) override {
            Calls.push_back("run " + std::to_string(Command));
            return true;
        }
        void BeginProgress(int32_t Total, const std::string& Message) override {
            Calls.push_back("begin " + std::to_string(Total) + " " + Message);
            Shown = true;
        }
        void SetProgress(int32_t Done) override { Calls.push_back("at " + std::to_string(Done)); }
        void EndProgress() override {
            Calls.push_back("end");
            Shown = false;
        }
        bool ProgressShown() override { return Shown; }
    } Main;
    SetMainServices(RolesOf(Main));
    TProgramShellServices Shell;
    const TDocumentHooks Old = DocumentHooks();
    TDocumentHooks Hooks = Old;
    Hooks.SetShell(&Shell);
    SetDocumentHooks(Hooks);
    CommandSink().ExecuteCommand(7200);
    EXPECT_FALSE(ProgressReport().ProgressRunning());
    ProgressReport().BeginProgress(10, "Working");
    EXPECT_TRUE(ProgressReport().ProgressRunning());
    ProgressReport().SetProgress(4);
    ProgressReport().EndProgress(true);
    EXPECT_EQ(Main.Calls,
              (std::vector<std::string>{"run 7200", "begin 10 Working", "at 4", "end"}));
    // A long search's progress: shown once, moved, ended once; an end without a start and a
    // step outside a search show nothing.
    Main.Calls.clear();
    TProgramWindowHost Window;
    Window.EndSearchProgress();
    Window.SearchProgress(3);
    Window.StartSearchProgress("Searching...", 40);
    Window.SearchProgress(7);
    Window.EndSearchProgress();
    Window.EndSearchProgress();
    EXPECT_EQ(Main.Calls, (std::vector<std::string>{"begin 40 Searching...", "at 7", "end"}));
    SetDocumentHooks(Old);
    SetMainServices({});
}

} // namespace program_hosts_test
} // namespace mv

namespace mv {
namespace program_hosts_test {

// The document window's host reaches the hot-key manager: system keys report whether the
// manager took them, an Alt+keypad code goes in at the caret, the handled-stroke mark is the
// manager's; dropped files report whether anything went in.
TEST(ProgramWindowHost, KeysAndDropsReachTheShell) {
    struct TMain : TInterfaceRefresh {
        int Updates = 0;
        void UpdateUI() override { ++Updates; }
    } Main;
    test::TShellTestEnv Env{Main};
    InitHotKeyManager();
    TProgramHotKeyHost HotKeyHost;
    GetHotKeyManager().SetHost(&HotKeyHost);
    TProgramWindowHost Host;
    EXPECT_FALSE(Host.StartUpPending()); // no main window
    TDoc& Doc = Env.OpenGenerated(1, "Text");
    auto* Form = dynamic_cast<TDocForm*>(Doc.Window());
    ASSERT_NE(Form, nullptr);
    EXPECT_EQ(Host.ActiveDocument(), &Doc);

    // Alt held with Num Lock: keypad digits collect a code, Alt's release types it (0065:
    // the character 65 of the program's code page).
    platform::SetNumLockState(true);
    platform::SetKeyDownState(platform::VK_MENU, true);
    EXPECT_FALSE(Host.InAltCodeState());
    EXPECT_TRUE(Host.SysKeyDown(*Form, uint16_t(platform::VK_NUMPAD0)));
    EXPECT_TRUE(Host.SysKeyDown(*Form, uint16_t(platform::VK_NUMPAD0 + 6)));
    EXPECT_TRUE(Host.InAltCodeState());
    EXPECT_TRUE(Host.SysKeyDown(*Form, uint16_t(platform::VK_NUMPAD0 + 5)));
    platform::SetKeyDownState(platform::VK_MENU, false);
    EXPECT_TRUE(Host.SysKeyUp(*Form, platform::VK_MENU));
    EXPECT_FALSE(Host.InAltCodeState());
    const TPar& Par = Doc.Par(0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Par.Chars.Data), size_t(Par.CharCount())),
              "AText 0\x02");
    // Without Alt the manager leaves system keys alone.
    EXPECT_FALSE(Host.SysKeyDown(*Form, 'Q'));
    EXPECT_FALSE(Host.SysChar(*Form, 'Q'));
    // Alt+= is bound (Calculate).
    platform::SetKeyDownState(platform::VK_MENU, true);
    EXPECT_TRUE(Host.SysChar(*Form, '='));
    platform::ClearKeyDownStates();

    GetHotKeyManager().KeyHandled = true;
    EXPECT_TRUE(Host.KeyStrokeHandled());
    Host.ClearKeyStrokeHandled();
    EXPECT_FALSE(Host.KeyStrokeHandled());

    // Escape as a program-wide key while a long operation runs, and back.
    TProgramCommandHost Commands;
    Commands.RegisterEscHotKey();
    EXPECT_TRUE(GetHotKeyManager().EscRegistered);
    Commands.UnregisterEscHotKey();
    EXPECT_FALSE(GetHotKeyManager().EscRegistered);

    const std::string Text = Env.WriteRtf("dropped.rtf", 1, "Dropped");
    EXPECT_FALSE(Host.OpenDroppedFiles(Doc, {}, 1));
    EXPECT_TRUE(Host.OpenDroppedFiles(Doc, {Text}, 1));

    GetHotKeyManager().SetHost(nullptr);
    DoneHotKeyManager();
}

// A context menu's commands get what its click found through the command manager, only while
// the menu runs.
TEST(ProgramWindowHost, AContextClickReachesTheCommandsWhileItsMenuRuns) {
    TMainServices Main;
    test::TShellTestEnv Env{Main};
    TProgramWindowHost Host;
    TContextClick Click;
    const TContextClick* Seen = nullptr;
    Host.WithContextClick(Click, [&] { Seen = GetCommandManager().ContextClick; });
    EXPECT_EQ(Seen, &Click);
    EXPECT_EQ(GetCommandManager().ContextClick, nullptr);
}

} // namespace program_hosts_test
} // namespace mv

namespace mv {
namespace program_hosts_test {

// The toolbar settings and the language history are written with the options and read at the
// next start.
TEST(ProgramOptionsHost, ToolbarSettingsLastFromOneStartToTheNext) {
    test::TempDir Dir;
    InitHotKeyManager();
    TProgramOptionsHost Host;
    TToolbarManager& M = GetToolbarManager();
    const bool HadHolder = OptionsHolder != nullptr;
    std::unique_ptr<TOptionsHolder> Saved = std::move(OptionsHolder);
    auto Start = [&] {
        OptionsHolder = std::make_unique<TOptionsHolder>();
        OptionsHolder->RegistryFile = Dir / "registry";
        OptionsHolder->SetHost(&Host);
    };
    Start();
    OptionsHolder->LoadOptions();
    M.Settings.Toolbar(2).Visible = false;
    M.Settings.Toolbar(0).Commands = {100, ToolbarSeparator, 12120};
    M.Settings.LargeButtons = true;
    OptionsHolder->SaveOptions();
    M.Settings.SetDefaults();
    Start();
    OptionsHolder->LoadOptions();
    EXPECT_FALSE(M.Settings.Toolbar(2).Visible);
    EXPECT_EQ(M.Settings.Toolbar(0).Commands, (TToolbarCommandList{100, ToolbarSeparator, 12120}));
    EXPECT_TRUE(M.Settings.LargeButtons);
    // The languages used last come back in their order.
    GetLangManager().AddToHistory(1031);
    GetLangManager().AddToHistory(1036);
    const std::vector<uint32_t> Languages = GetLangManager().History;
    OptionsHolder->SaveOptions();
    FreeLangManager();
    Start();
    OptionsHolder->LoadOptions();
    EXPECT_EQ(GetLangManager().History, Languages);
    M.Settings.SetDefaults();
    OptionsHolder = std::move(Saved);
    if (!HadHolder) OptionsHolder.reset();
    DoneHotKeyManager();
}

} // namespace program_hosts_test
} // namespace mv
