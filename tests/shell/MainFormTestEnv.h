// The surroundings of a test with a real main window: the documents' layout and shell
// services, the main window as the document windows' host, a message presenter that records,
// a private folder for document files, and hooks and options put back afterwards. The main
// window itself is made by CreateMain, so that a fixture can prepare what it reads first.
#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "document/Hooks.h"
#include "docwindow/Hooks.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "layout/LayoutServices.h"
#include "platform/ui/Forms.h"
#include "shell/DocDispatcher.h"
#include "shell/DocDispatcherHosts.h"
#include "shell/MainForm.h"
#include "shell/MainFormHosts.h"
#include "tests/support/Hooks.h"
#include "tests/support/Managers.h"
#include "tests/support/Messages.h"
#include "tests/support/TestSupport.h"

namespace mv::test {

class TMainFormTestEnv {
public:
    TMainFormTestEnv()
        : OldHooks(DocumentHooks()), OldWindowServices(DocWindowServices()), OldOptions(Options),
          OldPresenter(MsgDlgPresenter()) {
        SetDocumentLayout(&Layout);
        SetDocumentShell(&Shell);
        TDocWindowServices W = OldWindowServices;
        W.Use(WindowHostImpl);
        SetDocWindowServices(W);
        SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, &Messages);
        Options.General.NewDocAtStartUp = false;
        Options.LoadSave.AutoSave = 0;
        Options.NewDoc.Maximize = false;
    }
    ~TMainFormTestEnv() {
        DestroyDocDispatcher();
        platform::Application->ProcessMessages();
        DeleteMain();
        platform::Application->ProcessMessages();
        SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, OldPresenter);
        SetDocWindowServices(OldWindowServices);
        SetDocumentHooks(OldHooks);
        Options = OldOptions;
    }
    TMainFormTestEnv(const TMainFormTestEnv&) = delete;
    TMainFormTestEnv& operator=(const TMainFormTestEnv&) = delete;

    // The main window at 10, 10, 900 x 700, with the templates in the private folder.
    TMainForm& CreateMain(bool Visible) {
        InstallMain(*platform::TForm::Create<TMainForm>(nullptr));
        Main->SetBounds(10, 10, 900, 700);
        if (Visible) Main->SetVisible(true);
        GetDocDispatcher().TemplatesFolder = (Dir / "Templates").string() + "/";
        return *Main;
    }
    // Form becomes the main window, its roles and handlers installed as the start-up root
    // installs them.
    void InstallMain(TMainForm& Form) {
        Main = &Form;
        MainInstall.emplace(Form);
    }
    // The main window goes the way the start-up root lets it go: its install first.
    void DeleteMain() {
        MainInstall.reset();
        delete Main;
        Main = nullptr;
    }
    // A small RTF document of one paragraph written into the private folder.
    std::string WriteRtf(const std::string& Name, const std::string& Text = "Text") {
        const std::filesystem::path P = Dir / Name;
        std::ofstream Out(P, std::ios::binary);
        Out << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24 " << Text
            << "\\par }";
        return P.string();
    }

    TLayoutManagers Managers{true};
    TDocLayoutServices Layout;
    TDocDispatcherShell Shell;
    TMainFormWindowHost WindowHostImpl;
    TMessageRecorder Messages;
    TempDir Dir;
    TMainForm* Main = nullptr;
    std::optional<TMainFormInstall> MainInstall;

private:
    TDocumentHooks OldHooks;
    TDocWindowServices OldWindowServices;
    TOptions OldOptions;
    TMsgDlgPresenter* OldPresenter;
};

} // namespace mv::test
