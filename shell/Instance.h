// Handing a start over to a running instance: a start with documents sends them to an instance
// that can take them and ends; a start without documents wakes an instance that waits in the
// notification area. Both sides are here: the sender, run once early in start-up, and the
// receiver's answers, which the main window gives for each request of the channel
// (platform/system/InstanceChannel.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace mv {

// The requests' codes.
enum TInstanceCode : uint32_t {
    icActivate = 0,
    icNewDocument = 1,
    icCanAcceptDocs = 2,
    icOpenFile = 3,
    icPrintFile = 4,
    icReportState = 5,
    icSameSession = 6,
    icMinimize = 7,
    icBackToTray = 8,
};

// Search modes of FindInstanceWindow: any instance; one that accepts documents (1, 3); one
// that waits in the notification area (2, 4).
enum TInstanceSearch : int32_t {
    isAny = 0,
    isAccepting = 1,
    isInTray = 2,
    isAcceptingToPrint = 3,
    isInTrayToPrint = 4
};

// How long a sender waits for each answer; no answer in time counts as 0.
constexpr int InstanceAnswerTimeoutMs = 30000;

// The first running instance that fits the mode (the most recently active first); empty
// when none does. It may be this process's own main window once that listens.
// Except: an instance to pass over (a receiver's own, which cannot answer while it waits).
std::string FindInstanceWindow(int32_t Mode, const std::string& Except = {});
int32_t SendInstanceMessage(const std::string& Instance, uint32_t Code);
int32_t SendInstanceText(const std::string& Instance, uint32_t Code, const std::string& Text);
// Some instance waits in the notification area.
bool IsInstanceInTray(const std::string& Except = {});
// The sender: true when the documents or the request went to another instance and this start
// must end. Reads the parsed command line (shell/CommandLine.h).
bool HandOverToRunningInstance();

// The receiver's side: what the main window does for each request. The main window derives
// from it; Answer applies the rules common to every request.
class TInstanceReceiver {
public:
    virtual ~TInstanceReceiver() = default;

    // The answer to one request (0 for an unknown code, and for every request while the
    // program ends, handles an unexpected error, or was started to print).
    int32_t Answer(uint32_t Code, const std::string& Text);
    // Opens (or prints) the files handed over while a modal window was shown, once none is.
    void ServeDeferredFiles();
    bool HasDeferredFiles() const { return !FDeferred.empty(); }

protected:
    // The state the answers depend on.
    virtual bool Terminating() { return false; }
    virtual bool EmergencyInProgress() { return false; }
    virtual bool PrintingStart();
    virtual bool MainWindowEnabled() { return true; }
    virtual int32_t OpenDocCount() { return 0; }
    virtual int32_t MaxOpenDocs() { return 50; }
    virtual bool ActiveDocInMouseOperation() { return false; }
    virtual bool OnlyDocIsNewUntitled() { return false; }
    virtual bool InTray() { return false; }
    virtual bool Minimized() { return false; }
    virtual bool NewDocAtStartUp() { return true; }
    virtual bool AdviseAtStartUp() { return false; }
    virtual const std::string& OwnSessionName();
    // The receiver's own endpoint, passed over when it looks for other instances.
    virtual std::string OwnEndpoint() { return {}; }

    // What the requests make the main window do.
    virtual void RestoreFromTray() {}
    virtual void RestoreApplication() {}
    virtual void BringToFront() {}
    virtual void ExecuteCommand(int32_t /*Command*/) {}
    virtual void RequestTipOfTheDay() {}
    // 1 opened, 0 not.
    virtual int32_t OpenFile(const std::string& /*Path*/) { return 0; }
    virtual void MinimizeApplication() {}
    virtual void MinimizeToTray() {}
    virtual void Quit() {}
    // A modal window (a dialog, a message box) is shown: handed-over files wait until it
    // closes, while their request is answered at once.
    virtual bool ModalWindowShown() { return false; }

private:
    int32_t OpenHandedOver(uint32_t Code, const std::string& Path);
    struct TDeferredFile {
        uint32_t Code;
        std::string Path;
    };
    std::vector<TDeferredFile> FDeferred;
};

} // namespace mv
