// The surroundings the shell's units run in during a test: the documents' layout and shell
// services, a message presenter that records, a main window of the test's, a private folder
// for document files, and options, hooks and the open-document list put back afterwards.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "document/Hooks.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "layout/LayoutServices.h"
#include "shell/DocDispatcher.h"
#include "shell/DocDispatcherHosts.h"
#include "shell/DocProject.h"
#include "shell/MainServices.h"
#include "tests/support/Hooks.h"
#include "tests/support/Managers.h"
#include "tests/support/Messages.h"
#include "tests/support/TestSupport.h"

namespace mv::test {

class TShellTestEnv {
public:
    // Main: a fake that implements the main-window roles the test uses.
    template <class TFake> explicit TShellTestEnv(TFake& Main) : TShellTestEnv(RolesOf(Main)) {}
    explicit TShellTestEnv(const TMainServices& Services)
        : OldHooks(DocumentHooks()), OldOptions(Options), OldPresenter(MsgDlgPresenter()) {
        SetDocumentLayout(&Layout);
        SetDocumentShell(&Shell);
        SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, &Messages);
        SetMainServices(Services);
        Options.General.NewDocAtStartUp = false;
        Options.LoadSave.AutoSave = 0;
    }
    ~TShellTestEnv() {
        SetCurrentDocProject(nullptr);
        DestroyDocDispatcher();
        SetMainServices({});
        SetFoundationHook(&TFoundationHooks::MsgDlgPresenter, OldPresenter);
        SetDocumentHooks(OldHooks);
        Options = OldOptions;
    }
    TShellTestEnv(const TShellTestEnv&) = delete;
    TShellTestEnv& operator=(const TShellTestEnv&) = delete;

    // Writes an RTF document of Pars body paragraphs ("<Words> <n><After>") into the private
    // folder.
    std::string WriteRtf(const std::string& Name, int Pars = 1,
                         const std::string& Words = "Paragraph", const std::string& After = "") {
        const std::filesystem::path P = Dir / Name;
        std::filesystem::create_directories(P.parent_path());
        std::ofstream Out(P, std::ios::binary);
        Out << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24 ";
        for (int i = 0; i < Pars; ++i)
            Out << Words << " " << i << After << "\\par ";
        Out << "}";
        return P.string();
    }
    // Writes such a document under a new name and opens it in the open-document list.
    TDoc& OpenGenerated(int Pars, const std::string& Words = "Paragraph",
                        const std::string& After = "") {
        const std::string Path =
            WriteRtf("doc" + std::to_string(++Opened) + ".rtf", Pars, Words, After);
        EXPECT_TRUE(GetDocDispatcher().OpenFile(Path));
        return *GetDocDispatcher().Docs.back();
    }

    TLayoutManagers Managers{true};
    TDocLayoutServices Layout;
    TDocDispatcherShell Shell;
    TMessageRecorder Messages;
    TempDir Dir;

private:
    TDocumentHooks OldHooks;
    TOptions OldOptions;
    TMsgDlgPresenter* OldPresenter;
    int Opened = 0;
};

} // namespace mv::test
