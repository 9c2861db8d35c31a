/*
 * Passes a program start on to an instance that is already running, and answers such requests when
 * this process is the one running. The sending side picks a search mode from the kind of start,
 * asks the listed instances in turn until one fits, then sends it one request per file. Each
 * request is a code with an optional text and brings back one number, where 0 also stands for no
 * answer. The receiving side acts on a request at once, except that files arriving during a modal
 * window are queued until ServeDeferredFiles runs.
 */
#include "shell/Instance.h"

#include <cstdio>
#include <utility>

#include "foundation/CommandIds.h"
#include "foundation/Files.h"
#include "platform/system/InstanceChannel.h"
#include "shell/CommandLine.h"
#include "shell/DocDispatcher.h"

namespace mv {

namespace {

// The commands a request runs: New Document, Print Document and Close.

std::string SessionText(const std::string& Name) {
    std::string Text = "Sess: ";
    Text += Name;
    return Text;
}

} // namespace

int32_t SendInstanceMessage(const std::string& Instance, uint32_t Code) {
    return SendInstanceText(Instance, Code, {});
}

int32_t SendInstanceText(const std::string& Instance, uint32_t Code, const std::string& Text) {
    // Stays 0 when no answer is written, so callers read a failed or timed-out request as a
    // refusal.
    int32_t Answer = 0;
    if (Instance.empty()) return 0;
    platform::SendInstanceRequest(Instance, Code & 0x7F, Text, Answer, InstanceAnswerTimeoutMs);
    return Answer;
}

std::string FindInstanceWindow(int32_t Mode, const std::string& Except) {
    for (const std::string& Instance : platform::ListInstanceEndpoints()) {
        if (Instance == Except) continue;
        switch (Mode) {
        case isAccepting:
        case isAcceptingToPrint:
            // Each candidate is asked in turn, so one that does not respond can hold the search up
            // for the whole timeout before the next is tried.
            if (SendInstanceMessage(Instance, icCanAcceptDocs) != 0) return Instance;
            break;
        case isInTray:
        case isInTrayToPrint:
            if (SendInstanceMessage(Instance, icReportState) == 2) return Instance;
            break;
        default:
            return Instance;
        }
    }
    return {};
}

bool IsInstanceInTray(const std::string& Except) {
    return !FindInstanceWindow(isInTrayToPrint, Except).empty();
}

bool HandOverToRunningInstance() {
    const std::vector<std::string>& Files = CommandLineFiles();
    int32_t Mode;
    switch (StartKind()) {
    case skNone:
        Mode = isInTray;
        break;
    case skOpen:
        Mode = isAccepting;
        break;
    default:
        // With either of these switches the start keeps its print job and does not hand it over.
        if (HasCommandLineSwitch(swPrintTo) || HasCommandLineSwitch(swNoPrintDialog)) return false;
        Mode = isAcceptingToPrint;
        break;
    }
    // A single project file among the documents keeps the whole start in this process.
    if (Mode != isInTray)
        for (auto It = Files.rbegin(); It != Files.rend(); ++It)
            if (IsProjectFile(*It)) return false;
    std::string Instance = FindInstanceWindow(Mode);
    if (Instance.empty()) return false;
    // A named session is handed over only to an instance that confirms the same name; an answer of
    // 0 lets this start go on by itself.
    if (!SessionName().empty() &&
        SendInstanceText(Instance, icSameSession, SessionText(SessionName())) == 0)
        return false;
    // Read before icActivate, which brings the instance out of the tray or its minimized state.
    // After printing, 1 sends it back to minimized and 2 back to the tray.
    int32_t State = SendInstanceMessage(Instance, icReportState);
    SendInstanceMessage(Instance, icActivate);
    if (Mode == isAccepting || Mode == isAcceptingToPrint) {
        for (const std::string& File : Files)
            SendInstanceText(Instance, Mode == isAccepting ? icOpenFile : icPrintFile, File);
        if (Mode == isAcceptingToPrint) {
            if (State == 1)
                SendInstanceMessage(Instance, icMinimize);
            else if (State == 2)
                SendInstanceMessage(Instance, icBackToTray);
        }
    } else if (!HasCommandLineSwitch(swDontCreateNewDoc)) {
        SendInstanceMessage(Instance, icNewDocument);
    }
    return true;
}

int32_t TInstanceReceiver::OpenHandedOver(uint32_t Code, const std::string& Path) {
    const int32_t Opened = OpenFile(Path);
    BringToFront();
    // A file that failed to open is neither printed nor closed, so the commands cannot hit another
    // document.
    if (Code == icPrintFile && Opened) {
        ExecuteCommand(cmPrintDocument);
        ExecuteCommand(cmClose);
    }
    return Opened;
}

void TInstanceReceiver::ServeDeferredFiles() {
    // The queue is left untouched while any of these holds, so a later call can still serve it.
    if (FDeferred.empty() || ModalWindowShown() || Terminating() || EmergencyInProgress()) return;
    // Taken first: opening a file may show a dialog, during which further files wait anew.
    const std::vector<TDeferredFile> Files = std::exchange(FDeferred, {});
    for (const TDeferredFile& F : Files)
        OpenHandedOver(F.Code, F.Path);
}

bool TInstanceReceiver::PrintingStart() {
    return StartKind() == skPrint;
}

const std::string& TInstanceReceiver::OwnSessionName() {
    return SessionName();
}

int32_t TInstanceReceiver::Answer(uint32_t Code, const std::string& Text) {
    // The 0 also makes FindInstanceWindow pass this instance over in the accepting and tray modes.
    if (Terminating() || EmergencyInProgress() || PrintingStart()) return 0;
    switch (Code) {
    case icActivate:
        RestoreFromTray();
        if (Minimized()) RestoreApplication();
        BringToFront();
        return 0;
    case icNewDocument:
        if (NewDocAtStartUp() && OpenDocCount() == 0) ExecuteCommand(cmNewDocument);
        if (AdviseAtStartUp() && (OpenDocCount() == 0 || OnlyDocIsNewUntitled()))
            RequestTipOfTheDay();
        return 0;
    case icCanAcceptDocs:
        // With a limit of 50, an instance holding 49 documents still accepts and one holding 50
        // refuses.
        return MainWindowEnabled() && OpenDocCount() < MaxOpenDocs() &&
                       (OpenDocCount() == 0 || !ActiveDocInMouseOperation())
                   ? 1
                   : 0;
    case icOpenFile:
    case icPrintFile:
        if (ModalWindowShown()) {
            FDeferred.push_back(TDeferredFile{Code, Text});
            // Here 1 means queued, not opened; the sender need not wait for the modal window to
            // close.
            return 1;
        }
        return OpenHandedOver(Code, Text);
    case icReportState:
        // The tray is tested first, so an instance that is both in the tray and minimized reports
        // 2.
        return InTray() ? 2 : Minimized() ? 1 : 0;
    case icSameSession:
        return Text == SessionText(OwnSessionName()) ? 1 : 0;
    case icMinimize:
        MinimizeApplication();
        return 0;
    case icBackToTray:
        // Another instance waits there already: this one gives way.
        if (IsInstanceInTray(OwnEndpoint()))
            Quit();
        else
            MinimizeToTray();
        return 0;
    default:
        return 0;
    }
}

} // namespace mv
