#include "app/Program.h"

#include <memory>
#include <string>
#include <vector>

#include "app/ProgramMainForm.h"
#include "app/Startup.h"
#include "document/Hooks.h"
#include "docwindow/DididoVori.h"
#include "docwindow/FindReplaceForm.h"
#include "docwindow/Hooks.h"
#include "files/Hooks.h"
#include "files/RtfReader.h"
#include "foundation/CommandIds.h"
#include "foundation/Exceptions.h"
#include "foundation/Files.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/Settings.h"
#include "panels/FormatPalette.h"
#include "platform/base/Encoding.h"
#include "platform/base/SafeSave.h"
#include "platform/gdi/GdiFont.h"
#include "platform/ui/Forms.h"
#include "shell/CommandLine.h"
#include "shell/DocDispatcher.h"
#include "shell/DocDispatcherHosts.h"
#include "shell/FileAssoc.h"
#include "shell/HotKeys.h"
#include "shell/Instance.h"
#include "shell/MainForm.h"
#include "shell/MainFormHosts.h"
#include "shell/MainMenu.h"
#include "shell/ProgramHosts.h"
#include "shell/SoundManager.h"
#include "shell/commands/CommandHandlers.h"
#include "shell/commands/CommandManager.h"

namespace mv {
namespace {

// The shell's options host, with the format palette's setting written among the other
// managers' settings.
class TAppOptionsHost : public TProgramOptionsHost {
public:
    void WriteOtherManagers(TSettingsStorage& S, bool WritingIni) override {
        TProgramOptionsHost::WriteOtherManagers(S, WritingIni);
        SaveFormatPaletteSettings(S);
        if (TSoundManager* Sounds = GetSoundManager()) Sounds->Settings.Save(S);
    }
};

// The sounds of the start and of the end of a run.
constexpr int32_t StartSoundEvent = 200, ExitSoundEvent = 220;

// The one-shot modes: associating the program's file types ("assoc", not from a removable
// drive), registering a spellchecker ("iscs") and uninstalling ("ui"). Each mode whose switch
// is given runs, in that order; a start with any of them does nothing else, and ends. No sound
// plays meanwhile: the sound manager is made only by a start that goes on.
bool RunOneShotMode(platform::TApplication& App) {
    std::string Value;
    bool Ran = false;
    if (HasCommandLineSwitch(swAssociate)) {
        if (!RunsFromRemovableMedia()) {
            GetCommandLineSwitchValue(swAssociate, "", Value);
            AssociateMode(Value);
        }
        Ran = true;
    }
    if (HasCommandLineSwitch(swInstallSpellchecker)) {
        GetCommandLineSwitchValue(swInstallSpellchecker, "", Value);
        if (!Value.empty()) InstallSpellchecker(Value);
        Ran = true;
    }
    if (HasCommandLineSwitch(swUninstall)) {
        App.SetTitle("Uninstall Mervolin");
        Uninstall();
        Ran = true;
    }
    return Ran;
}

// The started program: the managers, the options, the main window and the start-up
// documents, the main loop, and the shutdown in reverse. Ends early with EAbort.
void RunStarted(platform::TApplication& App, const std::function<void()>& BeforeLoop) {
    if (RunOneShotMode(App)) throw EAbort();
    // A start in the notification area is not needed when an instance waits there already;
    // any other start hands its documents to a running instance that takes them.
    const bool TrayStart = HasCommandLineSwitch(swSystemTray);
    if (TrayStart && IsInstanceInTray()) throw EAbort();
    if (!TrayStart && HandOverToRunningInstance()) throw EAbort();

    // The global managers, the shell's managers and every library's hooks.
    TStartupRoot Root;
    TCommandManager& Commands = GetCommandManager();

    // The options holder is the program's own unless a caller made one; the options bring
    // the hot-key manager's tables along.
    const bool OwnOptions = !OptionsHolder;
    if (OwnOptions) InitOptionsHolder();
    TAppOptionsHost OptionsHost;
    OptionsHolder->SetHost(&OptionsHost);
    OptionsHolder->LoadOptions();
    // The format palette reads its setting when it is first used.
    InitFormatPaletteSettings(&OptionsHolder->GetStorage(),
                              HasCommandLineSwitch(swDontLoadSettings));
    // The sound settings; without them the built-in scheme plays.
    if (TSoundManager* Sounds = GetSoundManager()) {
        if (HasCommandLineSwitch(swDontLoadSettings))
            Sounds->Settings.SchemeFile = DefaultSchemeSetting();
        else
            Sounds->Settings.Load(OptionsHolder->GetStorage());
    }

    std::string Title = "Mervolin 1.6";
    if (!SessionName().empty()) Title += " - <" + SessionName() + ">";
    App.SetTitle(Title);
    PlayEvent(StartSoundEvent);

    TMainForm* Main = platform::TForm::Create<TProgramMainForm>(nullptr);
    // Its roles and handlers answer from now until just before it goes.
    auto MainInstall = std::make_unique<TMainFormInstall>(*Main);
    App.SetMainForm(Main);
    // ---- MainMenu.cpp: the stored or built-in main menu, after the options are read
    BuildMainMenu(*Main, VersionStringToNumber(ProgramVersionText));
    Main->RestorePlacement();
    // The find-and-replace window is made on its first use (ShowFindReplace), with the
    // options as loaded: building its pages costs the start a noticeable part of its time.
    BaseCaption = Main->Caption();
    Main->StartInstanceServer();
    // A log-out or shutdown (SIGTERM) ends the session from the event loop.
    Main->WatchSessionEnd();

    // A start that prints its files never shows the window (it ends once they are printed);
    // its state before is what the options keep. A start with documents to show (named,
    // restored or reloaded) shows the window before they open; any other start after them.
    // A start for the notification area waits minimised until the loop moves it there.
    const bool PrintStart = HasCommandLineSwitch(swPrintTo) && StartKind() == skPrint;
    bool ShowLater = false;
    if (PrintStart) {
        PrintStartWindowState = Main->WindowState() == platform::wsMaximized ? 2 : 0;
        Main->SetWindowState(platform::wsMinimized);
    } else if (TrayStart) {
        Main->SetWindowState(platform::wsMinimized);
        ShowLater = true;
    } else if (GetDocDispatcher().FindSafeCopies() || !GetDocDispatcher().DocsToReload.empty() ||
               StartKind() != skNone) {
        Main->UpdateUI();
        Main->Show();
    } else {
        ShowLater = true;
    }
    if (HasCommandLineSwitch(swFullScreen)) {
        Main->MuteSounds(true);
        Commands.Execute(cmFullScreen);
        Main->MuteSounds(false);
    }
    GetDocDispatcher().OpenStartupDocuments(StartKind(), CommandLineFiles());
    // A start for the notification area moves there once the loop runs (the loop shows the
    // main window first); without a notification area the window stays minimised.
    if (TrayStart) Main->PostCall([Main] { Main->MinimizeToTray(); });
    // The after-start message is handled once the loop runs, after the window shows.
    const int32_t Version = VersionStringToNumber(ProgramVersionText);
    Main->PostCall([Main, Version] { Main->AfterStart(Version); });
    Main->UpdateUI();
    if (ShowLater) {
        Main->Show();
        Main->UpdateUI();
    }
    GetHotKeyManager().RegisterSystemHotKeys({cmShowNextMisspelling, cmRestoreFromTray});

    if (BeforeLoop) BeforeLoop();
    App.Run();

    // Shutdown in reverse: system hot keys, the options (with the main window's placement),
    // the documents, the find window, the main window, the managers (the start-up root frees
    // the global ones).
    GetHotKeyManager().UnregisterSystemHotKeys();
    Main->StopInstanceServer();
    OptionsHolder->SaveOptions();
    PrintStartWindowState = -1;
    GetDocDispatcher().CloseAllDocuments();
    DestroyDocDispatcher();
    FreeFindReplaceForm();
    // The Didido Vori was saved by the close query; it goes with its window.
    FreeStandingDididoVori();
    App.ProcessMessages();
    if (App.MainForm() == Main) App.SetMainForm(nullptr);
    MainInstall.reset();
    delete Main;
    App.ProcessMessages();
    BaseCaption.clear();
    // The exit sound plays to its end before the program goes on ending.
    if (TSoundManager* Sounds = GetSoundManager()) Sounds->AsyncPlay = false;
    PlayEvent(ExitSoundEvent);
    if (TSoundManager* Sounds = GetSoundManager()) Sounds->AsyncPlay = true;
    OptionsHolder->SetHost(nullptr);
    if (OwnOptions) DoneOptionsHolder();
}

} // namespace

int RunProgram(int argc, char** argv, const std::function<void()>& BeforeLoop) {
    // The font list is read meanwhile: the font manager needs it soon after.
    platform::TFontFamilyPrefetch FontPrefetch;
    // The window layer's application object first: everything after may make windows.
    std::unique_ptr<platform::TApplication> OwnApp;
    if (!platform::Application) OwnApp = std::make_unique<platform::TApplication>(argc, argv);
    platform::TApplication& App = *platform::Application;

    std::vector<std::string> Params;
    for (int I = 1; I < argc; ++I)
        Params.emplace_back(argv[I]);
    ParseCommandLine(Params);
    // What saves interrupted by a crash or a kill left in the temporary folder, and beside the
    // files they were writing; copies that may be the only whole version of a file stay, for
    // the open of that file to offer.
    RemoveStaleTempFiles();
    platform::CleanInterruptedSaves();
    // An error that ends the start or the shutdown is shown without an owner; an abort ends
    // them silently. Errors inside the main loop go to the main window's handler.
    try {
        RunStarted(App, BeforeLoop);
    } catch (const EAbort&) {
    } catch (const std::exception& E) {
        App.MessageBox(platform::Utf8ToWide(std::string("Exception:\r") + E.what()),
                       platform::Utf8ToWide(App.Title()), platform::MB_OK | platform::MB_ICONERROR);
    }
    // Whatever way the run took: a program queued for after exit, the temporary files.
    RunQueuedProgram();
    DeleteTemporaryFiles();
    return 0;
}

} // namespace mv
