#include "app/Program.h"

#include <memory>
#include <string>
#include <vector>

#include "app/Startup.h"
#include "document/Hooks.h"
#include "docwindow/Hooks.h"
#include "files/Hooks.h"
#include "foundation/Options.h"
#include "platform/ui/Forms.h"
#include "shell/CommandLine.h"
#include "shell/DocDispatcher.h"
#include "shell/DocDispatcherHosts.h"
#include "shell/HotKeys.h"
#include "shell/Instance.h"
#include "shell/MainForm.h"
#include "shell/MainFormHosts.h"
#include "shell/commands/CommandHandlers.h"
#include "shell/commands/CommandManager.h"

namespace mv {
namespace {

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
    // Another instance takes the documents (or is brought forward): this one ends.
    if (HandOverToRunningInstance()) return 0;

    {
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

        BaseCaption = "Mervolin";
        App.SetTitle(BaseCaption);
        TMainForm* Main = platform::TForm::Create<TMainForm>(nullptr);
        App.SetMainForm(Main);
        Main->RestorePlacement();
        Main->StartInstanceServer();

        GetDocDispatcher().OpenStartupDocuments(StartKind(), CommandLineFiles());
        Main->AfterStart(ProgramVersion);

        if (BeforeLoop) BeforeLoop();
        App.Run();

        // Shutdown in reverse: the options (with the main window's placement), the
        // documents, the main window, the managers.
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
        if (OwnOptions) DoneOptionsHolder();
    }
    return 0;
}

} // namespace mv
