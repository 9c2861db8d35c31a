#include "app/Program.h"

#include <memory>
#include <string>
#include <vector>

#include "app/Startup.h"
#include "document/Hooks.h"
#include "docwindow/Hooks.h"
#include "files/Hooks.h"
#include "files/RtfReader.h"
#include "foundation/Exceptions.h"
#include "foundation/Files.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "platform/base/Encoding.h"
#include "platform/ui/Forms.h"
#include "shell/CommandLine.h"
#include "shell/DocDispatcher.h"
#include "shell/DocDispatcherHosts.h"
#include "shell/HotKeys.h"
#include "shell/Instance.h"
#include "shell/MainForm.h"
#include "shell/MainFormHosts.h"
#include "shell/MainMenu.h"
#include "shell/commands/CommandHandlers.h"
#include "shell/commands/CommandIds.h"
#include "shell/commands/CommandManager.h"

namespace mv {
namespace {

// The sounds of the start and of the end of a run.
constexpr int32_t StartSoundEvent = 200, ExitSoundEvent = 220;

// The hot-key manager runs commands through the command manager and finds the document in
// the open-document list.
class TProgramHotKeyHost : public THotKeyHost {
public:
    void Execute(int32_t Command) override { GetCommandManager().Execute(Command); }
    void ExecuteWithParam(int32_t Command, const void* Param) override {
        GetCommandManager().ExecuteWithParam(Command, Param);
    }
    TDoc* ActiveDoc() override { return GetActiveDoc(); }
};

// The command manager finds its document in the open-document list.
class TProgramCommandHost : public TCommandHost {
public:
    TDoc* ActiveDoc() override { return GetActiveDoc(); }
};

// The shell's answers to what the document, the document window and the file library ask,
// installed over the start-up root's hooks for the run and put back after it.
class TShellHooks {
public:
    TShellHooks()
        : FOldDoc(DocumentHooks()), FOldWindow(DocWindowHooks()), FOldFiles(FilesHooks()) {
        TDocumentHooks D = FOldDoc;
        D.Shell = &FShell;
        SetDocumentHooks(D);
        TDocWindowHooks W = FOldWindow;
        W.Host = &FWindowHost;
        SetDocWindowHooks(W);
        TFilesHooks F = FOldFiles;
        F.Load = &FLoadHost;
        F.Save = &FSaveHost;
        SetFilesHooks(F);
    }
    ~TShellHooks() {
        SetFilesHooks(FOldFiles);
        SetDocWindowHooks(FOldWindow);
        SetDocumentHooks(FOldDoc);
    }
    TShellHooks(const TShellHooks&) = delete;
    TShellHooks& operator=(const TShellHooks&) = delete;

private:
    TDocDispatcherShell FShell;
    TMainFormWindowHost FWindowHost;
    TDocDispatcherLoadHost FLoadHost;
    TMainFormSaveHost FSaveHost;
    TDocumentHooks FOldDoc;
    TDocWindowHooks FOldWindow;
    TFilesHooks FOldFiles;
};

// The started program: the managers, the options, the main window and the start-up
// documents, the main loop, and the shutdown in reverse. Ends early with EAbort.
void RunStarted(platform::TApplication& App, const std::function<void()>& BeforeLoop) {
    // A start in the notification area is not needed when an instance waits there already;
    // any other start hands its documents to a running instance that takes them.
    const bool TrayStart = HasCommandLineSwitch(swSystemTray);
    if (TrayStart && IsInstanceInTray()) throw EAbort();
    if (!TrayStart && HandOverToRunningInstance()) throw EAbort();

    TStartupRoot Root;
    TShellHooks ShellHooks;

    InitHotKeyManager();
    TProgramHotKeyHost HotKeyHost;
    GetHotKeyManager().SetHost(&HotKeyHost);
    TProgramCommandHost CommandHost;
    TCommandManager& Commands = GetCommandManager();
    Commands.SetHost(&CommandHost);
    RegisterCommandHandlers(Commands);

    const bool OwnOptions = !OptionsHolder;
    if (OwnOptions) InitOptionsHolder();
    OptionsHolder->LoadOptions();
    GetHotKeyManager().LoadFromStorage(OptionsHolder->GetStorage());

    std::string Title = "Mervolin 1.6";
    if (!SessionName().empty()) Title += " - <" + SessionName() + ">";
    App.SetTitle(Title);
    PlayEvent(StartSoundEvent);

    TMainForm* Main = platform::TForm::Create<TMainForm>(nullptr);
    App.SetMainForm(Main);
    // ---- MainMenu.cpp: the stored or built-in main menu, after the options are read
    BuildMainMenu(*Main, VersionStringToNumber(ProgramVersionText));
    Main->RestorePlacement();
    BaseCaption = Main->Caption();
    Main->StartInstanceServer();

    // With documents named, the window shows before they open; otherwise after them (the
    // main loop shows it).
    if (StartKind() != skNone && !TrayStart) {
        Main->UpdateUI();
        Main->Show();
    }
    if (HasCommandLineSwitch(swFullScreen)) {
        Main->MuteSounds(true);
        Commands.Execute(cmFullScreen);
        Main->MuteSounds(false);
    }
    GetDocDispatcher().OpenStartupDocuments(StartKind(), CommandLineFiles());
    Main->AfterStart(VersionStringToNumber(ProgramVersionText));
    Main->UpdateUI();
    GetHotKeyManager().RegisterSystemHotKeys({cmShowNextMisspelling, cmRestoreFromTray});

    if (BeforeLoop) BeforeLoop();
    App.Run();

    // Shutdown in reverse: system hot keys, the options (with the main window's placement),
    // the documents, the main window, the managers (the start-up root frees the global ones).
    GetHotKeyManager().UnregisterSystemHotKeys();
    Main->StopInstanceServer();
    Main->SavePlacement();
    OptionsHolder->SaveOptions();
    GetDocDispatcher().CloseAllDocuments();
    DestroyDocDispatcher();
    App.ProcessMessages();
    if (App.MainForm() == Main) App.SetMainForm(nullptr);
    delete Main;
    App.ProcessMessages();
    BaseCaption.clear();

    Commands.SetHost(nullptr);
    FreeCommandManager();
    GetHotKeyManager().SetHost(nullptr);
    DoneHotKeyManager();
    PlayEvent(ExitSoundEvent);
    if (OwnOptions) DoneOptionsHolder();
}

} // namespace

int RunProgram(int argc, char** argv, const std::function<void()>& BeforeLoop) {
    // The window layer's application object first: everything after may make windows.
    std::unique_ptr<platform::TApplication> OwnApp;
    if (!platform::Application) OwnApp = std::make_unique<platform::TApplication>(argc, argv);
    platform::TApplication& App = *platform::Application;

    std::vector<std::string> Params;
    for (int I = 1; I < argc; ++I)
        Params.emplace_back(argv[I]);
    ParseCommandLine(Params);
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
    DeleteTempFiles();
    return 0;
}

} // namespace mv
