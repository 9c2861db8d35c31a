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

// Handles a failure inside a sensitive operation on Doc (the flag is set).
void CloseDamagedDocument(TDocDispatcher& D, TDoc& Doc, const std::string& Message) {
    TMainServices& M = MainServices();
    // The layout may be broken: no paint may touch it again. Each object goes on its own.
    try {
        DocLayout(Doc).DiscardLayout();
    } catch (...) {
    }
    int32_t WindowState = 0;
    try {
        WindowState = M.MainWindowState();
        M.SetMainWindowState(MainWindowMinimized);
    } catch (...) {
    }

    const std::string FileName = Doc.FileName;
    bool Vori = false;
    try {
        Vori = OpenDocList().IsDididoVoriDoc(Doc);
    } catch (...) {
    }
    try {
        ShowErrorMsg(FillPattern("Exception with message\r\"%s\"\rraised while executing "
                                 "sensitive operation. Document \"%s\" will be closed.",
                                 {Message, FileName}));
    } catch (...) {
    }
    try {
        if (Doc.Modified && !Vori &&
            ShowMsgDlg(FillPattern("Document \"%s\" was modified. Mervolin could try to save "
                                   "it under a different name. Would you like to save this "
                                   "document under a different name?",
                                   {FileName}),
                       mtError, mbYesNo) == mrYes)
            DocFiles(Doc).SaveAs(EmergencyFileName(FileName), 1);
    } catch (...) {
    }
    try {
        D.CloseDocument(Doc, false);
        // The bank is not one of the listed documents: a fresh empty one replaces it.
        if (Vori && IsDididoVoriOn()) StandingDididoVori().Reset();
    } catch (...) {
    }

    // The failed operation never reached its end.
    D.SensitiveCount = 0;
    try {
        M.ResetStatusNesting();
        M.SetMainWindowState(WindowState);
    } catch (...) {
    }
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
