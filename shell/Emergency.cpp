#include "shell/Emergency.h"

#include <cstdio>

#include "document/Doc.h"
#include "document/Services.h"
#include "docwindow/DididoVori.h"
#include "files/DocFiles.h"
#include "foundation/Exceptions.h"
#include "foundation/MsgBox.h"
#include "layout/DocLayout.h"
#include "platform/ui/Forms.h"
#include "shell/DocDispatcher.h"
#include "shell/MainServices.h"

namespace mv {

namespace {

bool EmergencyFlag = false;

// The flag is set for the time of the handling and cleared however the handling ends.
class TEmergencyScope {
public:
    TEmergencyScope() { SetEmergencyInProgress(true); }
    ~TEmergencyScope() { SetEmergencyInProgress(false); }
    TEmergencyScope(const TEmergencyScope&) = delete;
    TEmergencyScope& operator=(const TEmergencyScope&) = delete;
};

// One step of closing a damaged document. The handler runs while the program is already in
// trouble, and every later step must still run (the document closed, the window put back), so a
// step that fails is reported on the error output and the handling goes on; nothing escapes.
template <class TStep> void BestEffortStep(const char* What, TStep&& Step) noexcept {
    try {
        Step();
    } catch (const std::exception& E) {
        std::fprintf(stderr, "Closing a damaged document: %s failed: %s\n", What, E.what());
    } catch (...) {
        std::fprintf(stderr, "Closing a damaged document: %s failed\n", What);
    }
}

// Handles a failure inside a sensitive operation on Doc (the flag is set).
void CloseDamagedDocument(TDocDispatcher& D, TDoc& Doc, const std::string& Message) {
    const TMainServices& M = MainServices();
    // The layout may be broken: no paint may touch it again. Each object goes on its own.
    BestEffortStep("discarding the layout", [&] { DocLayout(Doc).DiscardLayout(); });
    int32_t WindowState = 0;
    BestEffortStep("minimising the main window", [&] {
        WindowState = M.Modes->MainWindowState();
        M.Modes->SetMainWindowState(MainWindowMinimized);
    });

    const std::string FileName = Doc.FileName;
    bool Vori = false;
    BestEffortStep("recognising the Didido Vori",
                   [&] { Vori = OpenDocList().IsDididoVoriDoc(Doc); });
    BestEffortStep("telling the user", [&] {
        ShowErrorMsg(FillPattern("Exception with message\r\"%s\"\rraised while executing "
                                 "sensitive operation. Document \"%s\" will be closed.",
                                 {Message, FileName}));
    });
    BestEffortStep("the emergency save", [&] {
        if (Doc.Modified && !Vori &&
            ShowMsgDlg(FillPattern("Document \"%s\" was modified. Mervolin could try to save "
                                   "it under a different name. Would you like to save this "
                                   "document under a different name?",
                                   {FileName}),
                       mtError, mbYesNo) == mrYes)
            DocFiles(Doc).SaveAs(EmergencyFileName(FileName), 1);
    });
    BestEffortStep("closing the document", [&] {
        D.CloseDocument(Doc, false);
        // The bank is not one of the listed documents: a fresh empty one replaces it.
        if (Vori && IsDididoVoriOn()) StandingDididoVori().Reset();
    });

    // The failed operation never reached its end.
    D.SensitiveCount = 0;
    BestEffortStep("putting the main window back", [&] {
        M.Status->ResetStatusNesting();
        M.Modes->SetMainWindowState(WindowState);
    });
}

} // namespace

bool EmergencyInProgress() {
    return EmergencyFlag;
}

void SetEmergencyInProgress(bool Value) {
    EmergencyFlag = Value;
}

std::string EmergencyFileName(const std::string& FileName) {
    const size_t Slash = FileName.find_last_of('/');
    const size_t Dot = FileName.find_last_of('.');
    const bool HasExt = Dot != std::string::npos && (Slash == std::string::npos || Dot > Slash);
    const std::string Base = HasExt ? FileName.substr(0, Dot) : FileName;
    const std::string Ext = HasExt ? FileName.substr(Dot) : std::string();
    return FillPattern("%s_Emergency saving", {Base}) + Ext;
}

void HandleException(const std::string& Message) {
    if (EmergencyInProgress()) return;
    TDocDispatcher& D = GetDocDispatcher();
    TDoc* Doc = D.InSensitiveOp() ? D.SensitiveDoc : nullptr;
    if (!Doc) {
        // A count without a document (the document went meanwhile) is stale as well.
        D.SensitiveCount = 0;
        ShowErrorMsg(FillPattern("Exception:\r%s", {Message}));
        return;
    }
    TEmergencyScope Scope;
    CloseDamagedDocument(D, *Doc, Message);
}

void HandleException(const std::exception& E) {
    if (dynamic_cast<const EAbort*>(&E)) return;
    HandleException(std::string(E.what()));
}

void InstallExceptionHandler() {
    if (!platform::Application) return;
    platform::Application->OnException = [](platform::TObject*, const std::exception& E) {
        HandleException(E);
    };
}

} // namespace mv
