// The window commands (90000-92999: arranging, minimising and activating the document
// windows, window states, the notification area and the side-by-side options) and the help
// commands (100000-102999: help, tips, the web page, the update check and the About box).
#include "shell/commands/WindowCommands.h"

#include <algorithm>

#include "document/Doc.h"
#include "foundation/Links.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/SoundIds.h"
#include "foundation/SysFuncs.h"
#include "shell/DocDispatcher.h"
#include "shell/HelpManager.h"
#include "shell/MainServices.h"
#include "shell/WebService.h"
#include "shell/commands/CommandHandlers.h"

namespace mv {

namespace window_commands {
std::string AboutVersionText;

namespace {

// The help identifiers that open a help page by their own number.
constexpr int32_t FirstTopicCommand = 100060, LastTopicCommand = 101000;

// Commands whose worker is not part of the program yet: shown disabled. (Tips and the update
// check are carried by the panels' command table, which comes before this handler.)
bool WorkerMissing(int32_t Command) {
    switch (Command) {
    case cmTips:
    case cmCheckForUpdates:
        return true;
    default:
        return false;
    }
}

// Window animation is off for the scope.
struct TNoWindowAnimation {
    TNoWindowAnimation() { DisableWindowAnimation(); }
    ~TNoWindowAnimation() { RestoreWindowAnimation(); }
    TNoWindowAnimation(const TNoWindowAnimation&) = delete;
    TNoWindowAnimation& operator=(const TNoWindowAnimation&) = delete;
};

class TWindowCommands : public TCommandHandler {
public:
    bool IsEnabled(TCommandManager& Manager, int32_t Command) override;
    bool Execute(TCommandManager& Manager, int32_t Command, const void* Param) override;

private:
    void MinimizeAll();
    void SideBySide();
    void RestoreSideBySide();
    void UndoMinimizeAll();

};

// The open document windows that carry the minimised-by-all mark.
bool AnyMinimizedByAll(const TMainServices& Main) {
    for (TDoc* D : Main.Windows->DocWindowDocs())
        if (Main.Windows->MinimizedByAllMark(*D) >= 0) return true;
    return false;
}

bool TWindowCommands::IsEnabled(TCommandManager& Manager, int32_t Command) {
    if (WorkerMissing(Command)) return false;
    const TMainServices& Main = MainServices();
    switch (Command) {
    case cmMinimizeAll: {
        if (!Manager.GetCommandDoc()) return false;
        for (TDoc* D : Main.Windows->DocWindowDocs())
            if (Main.Windows->DocWindowState(*D) != MainWindowMinimized) return true;
        return false;
    }
    case cmUndoMinimizeAll: {
        if (!Manager.GetCommandDoc()) return false;
        return AnyMinimizedByAll(Main);
    }
    case cmMinimizeToTray:
        // Whether another instance waits there is asked when the command runs: asking every
        // instance at each interface refresh would cost a round trip to each.
        return !Main.Desktop->InTray();
    case cmRestoreFromTray:
    case cmWebSite:
    case cmAbout:
    case cmHelpContents:
    case cmHelpIndex:
        return true;
    case cmSideBySide:
        return GetDocDispatcher().Docs.size() > 1;
    case cmDocWindowNormal:
    case cmDocWindowMinimized:
    case cmDocWindowMaximized: {
        TDoc* Active = Manager.Host().ActiveDoc();
        return Active && Main.Windows->DocWindowState(*Active) != Command - cmDocWindowNormal;
    }
    default:
        break;
    }
    if (Command >= cmActivateDocument1 && Command <= cmActivateDocument9)
        return int32_t(GetDocDispatcher().Docs.size()) > Command - cmActivateDocument1;
    return TCommandHandler::IsEnabled(Manager, Command);
}

// Ends the view while it is on; with two documents starts it with the active one as the first.
// (With more, the document is chosen in the open-document chooser of the dialog role.)
void TWindowCommands::SideBySide() {
    TDocDispatcher& D = GetDocDispatcher();
    if (D.HasFlag(ddfSideBySide)) {
        D.ViewSideBySide(nullptr, nullptr);
        return;
    }
    TDoc* Active = D.ActiveDoc();
    if (!Active || D.Docs.size() < 2) return;
    TDoc* Other = nullptr;
    if (D.Docs.size() == 2)
        Other = D.Docs[0].get() == Active ? D.Docs[1].get() : D.Docs[0].get();
    else
        Other = MainServices().Dialogs->ChooseOpenDocument("View Side by Side With ...", Active, 0);
    // The chooser's modal loop may have closed documents.
    if (Other && Other != Active && D.IsOpenDocument(*Other) && D.IsOpenDocument(*Active))
        D.ViewSideBySide(Active, Other);
}

void TWindowCommands::RestoreSideBySide() {
    TDocDispatcher& D = GetDocDispatcher();
    if (D.HasFlag(ddfSideBySide)) D.ViewSideBySide(D.SideBySideDocA, D.SideBySideDocB);
}

void TWindowCommands::MinimizeAll() {
    const TMainServices& Main = MainServices();
    TNoWindowAnimation NoAnimation;
    const std::vector<TDoc*> Open = Main.Windows->DocWindowDocs();
    std::vector<TDoc*> Collected;
    for (auto It = Open.rbegin(); It != Open.rend(); ++It) {
        const int32_t State = Main.Windows->DocWindowState(**It);
        if (State == MainWindowMinimized) continue;
        Main.Windows->SetMinimizedByAllMark(**It, State);
        Collected.push_back(*It);
    }
    for (auto It = Collected.rbegin(); It != Collected.rend(); ++It)
        Main.Windows->SetDocWindowState(**It, MainWindowMinimized);
    if (!Collected.empty()) Main.Refresh->UpdateUI();
}

void TWindowCommands::UndoMinimizeAll() {
    const TMainServices& Main = MainServices();
    TNoWindowAnimation NoAnimation;
    // Windows whose state the user changed since keep it; every mark goes.
    std::vector<std::pair<TDoc*, int32_t>> Collected;
    bool HadMarks = false;
    for (TDoc* D : Main.Windows->DocWindowDocs()) {
        const int32_t Before = Main.Windows->MinimizedByAllMark(*D);
        if (Before < 0) continue;
        HadMarks = true;
        Main.Windows->SetMinimizedByAllMark(*D, -1);
        if (Main.Windows->DocWindowState(*D) != Before) Collected.push_back({D, Before});
    }
    for (auto It = Collected.rbegin(); It != Collected.rend(); ++It)
        Main.Windows->SetDocWindowState(*It->first, It->second);
    // Without marks the command itself is no longer available: the menu shows it so.
    if (HadMarks) Main.Refresh->UpdateUI();
}

bool TWindowCommands::Execute(TCommandManager& Manager, int32_t Command, const void*) {
    // A command whose worker is missing is dealt with by doing nothing.
    if (WorkerMissing(Command)) return true;
    const TMainServices& Main = MainServices();
    switch (Command) {
    case cmCascade:
        Main.Windows->ArrangeDocWindows(0);
        return true;
    case cmTileHorizontal:
        Main.Windows->ArrangeDocWindows(1);
        return true;
    case cmTileVertical:
        Main.Windows->ArrangeDocWindows(2);
        return true;
    case cmMinimizeAll:
        MinimizeAll();
        return true;
    case cmUndoMinimizeAll:
        UndoMinimizeAll();
        return true;
    case cmRestoreFromTray:
        Main.Desktop->RestoreMainFromTray();
        return true;
    case cmMinimizeToTray:
        Main.Desktop->MinimizeMainToTray();
        PlayEvent(seMinimizeToTray);
        return true;
    case cmDocWindowNormal:
    case cmDocWindowMinimized:
    case cmDocWindowMaximized:
        if (TDoc* Active = Manager.Host().ActiveDoc()) {
            TNoWindowAnimation NoAnimation;
            Main.Windows->SetDocWindowState(*Active, Command - cmDocWindowNormal);
        }
        return true;
    case cmSideBySide:
        SideBySide();
        return true;
    case cmSideBySideSyncScroll:
        // The two documents keep their present distance from now on.
        Options.Internal.SideBySide_SyncScroll = !Options.Internal.SideBySide_SyncScroll;
        GetDocDispatcher().KeepSideBySideDistance();
        Main.Refresh->RequestUpdateUI();
        return true;
    case cmSideBySideHorizontal:
    case cmSideBySideVertical:
        Options.Internal.SideBySide_Orientation = Command == cmSideBySideVertical;
        RestoreSideBySide();
        Main.Refresh->RequestUpdateUI();
        return true;
    case cmSideBySideRestore:
        RestoreSideBySide();
        return true;
    case cmSideBySideSwap:
        GetDocDispatcher().SwapSideBySide();
        return true;
    case cmWebSite:
        OpenURLOrFile(HomePageAddress());
        return true;
    case cmHelpContents:
        GetHelpManager().ShowContents();
        return true;
    case cmHelpIndex:
        GetHelpManager().ShowIndex();
        return true;
    case cmAbout:
        PlayEvent(seAboutBox);
        ShowMsgDlg(AboutBoxText(), mtInformation, mbOKOnly);
        return true;
    default:
        break;
    }
    // Every help identifier of this stretch opens the help page of its own number.
    if (Command >= FirstTopicCommand && Command <= LastTopicCommand) {
        GetHelpManager().ShowTopic(Command);
        return true;
    }
    if (Command >= cmActivateDocument1 && Command <= cmActivateDocument9) {
        auto& Docs = GetDocDispatcher().Docs;
        const size_t Index = size_t(Command - cmActivateDocument1);
        if (Index < Docs.size()) GetDocDispatcher().ActivateDocument(*Docs[Index]);
    }
    // Any other identifier of the two ranges does nothing.
    return true;
}

} // namespace
} // namespace window_commands

void SetAboutVersionText(const std::string& Version) {
    window_commands::AboutVersionText = Version;
}

std::string AboutBoxText() {
    const int32_t Bits = Options.LoadSave.CipherStrength ? 256 : 128;
    return "Mervolin Word Processor (version " + window_commands::AboutVersionText +
           ")\rCipher strength: " + std::to_string(Bits) +
           "-bit\r\rMade by Corvanta, Inc.\rEncrypted documents use the PC1 stream cipher. "
           "Pictures are read with the libjpeg-turbo JPEG library; compression uses the zlib "
           "library.";
}

std::unique_ptr<TCommandHandler> MakeWindowCommands() {
    return std::make_unique<window_commands::TWindowCommands>();
}

} // namespace mv
