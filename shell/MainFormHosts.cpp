/*
 * Passes the questions and requests of document windows and save commands on to the main window,
 * the open-document list and the progress display. A method that needs the main window looks it up
 * afresh; when there is none, a request to it does nothing and a question gets false or the base
 * class's answer. The three search progress methods form a bracket whose open state is kept in
 * FSearchProgress.
 */
#include "shell/MainFormHosts.h"

#include <utility>

#include "docwindow/DocForm.h"
#include "shell/DocDispatcher.h"
#include "shell/Emergency.h"
#include "shell/IdleProcessing.h"
#include "shell/MainForm.h"
#include "shell/MainServices.h"
#include "shell/StatusBar.h"

namespace mv {

int TMainFormWindowHost::StatusMode() {
    TMainForm* M = GetMainForm();
    return M ? int(M->StatusBar->StatusMode()) : TDocWindowStatus::StatusMode();
}
void TMainFormWindowHost::SetStatusMode(int Mode) {
    if (TMainForm* M = GetMainForm()) M->SetStatusMode(Mode);
}
void TMainFormWindowHost::StartSearchProgress(const std::string& Caption, int32_t Max) {
    // A search started inside another keeps the first one's caption and range. One flag can match
    // only one EndProgress, so a second BeginProgress must not go out.
    if (FSearchProgress) return;
    FSearchProgress = true;
    MainServices().Progress->BeginProgress(Max, Caption);
}
void TMainFormWindowHost::SearchProgress(int32_t Par) {
    if (FSearchProgress) MainServices().Progress->SetProgress(Par);
}
void TMainFormWindowHost::EndSearchProgress() {
    // Tests and clears the flag in one step, so an end without a start, or a second end, never
    // reaches EndProgress.
    if (!std::exchange(FSearchProgress, false)) return;
    MainServices().Progress->EndProgress();
}
int TMainFormWindowHost::MouseToolMode() {
    TMainForm* M = GetMainForm();
    return M ? M->CurrentToolMode : TDocWindowMouseTools::MouseToolMode();
}
void TMainFormWindowHost::RestoreToolMode(TDoc& Doc) {
    if (GetMainForm()) GetDocDispatcher().RestoreToolMode(Doc);
}
bool TMainFormWindowHost::FullScreen() {
    TMainForm* M = GetMainForm();
    return M && M->FullScreen;
}
bool TMainFormWindowHost::DamagedDocReport() {
    return EmergencyInProgress();
}
bool TMainFormWindowHost::ArrangingWindows() {
    return GetDocDispatcher().HasFlag(ddfArrangingWindows);
}
void TMainFormWindowHost::RequestCursorRefresh() {
    if (TMainForm* M = GetMainForm()) M->Idle().Requests.CursorRefreshRequested = true;
}
// Returned by reference, so a caller that moves the point moves the main window's own.
TPoint& TMainFormWindowHost::CascadePoint() {
    TMainForm* M = GetMainForm();
    return M ? M->CascadePoint : TDocWindowDesktop::CascadePoint();
}
TPoint TMainFormWindowHost::MdiClientSize() {
    TMainForm* M = GetMainForm();
    return M ? M->GetDocumentArea() : TDocWindowDesktop::MdiClientSize();
}
int TMainFormWindowHost::MdiChildCount() {
    // With three document windows open, a fourth one placing itself gets 4.
    TMainForm* M = GetMainForm();
    // The window asking is not in the area yet while it places itself.
    return M ? M->DocWindowCount() + 1 : TDocWindowDesktop::MdiChildCount();
}

bool TMainFormSaveHost::IsWindowMinimized(const TDoc& Doc) {
    TMainForm* M = GetMainForm();
    return M && M->IsDocWindowMinimized(const_cast<TDoc&>(Doc));
}
void TMainFormSaveHost::RestoreWindow(TDoc& Doc) {
    if (TMainForm* M = GetMainForm()) M->RestoreDocWindow(Doc);
}
bool TMainFormSaveHost::ActiveWindowMaximized() {
    TMainForm* M = GetMainForm();
    return M && M->ActiveDocWindowMaximized();
}
void TMainFormSaveHost::MaximizeWindow(TDoc& Doc) {
    if (TMainForm* M = GetMainForm()) M->MaximizeDocWindow(Doc);
}
void TMainFormSaveHost::ShowActiveDocButton() {
    if (TMainForm* M = GetMainForm()) M->RequestActiveDocButton();
}
void TMainFormSaveHost::DocumentRenamed(TDoc& Doc) {
    // The icon follows the new name even without a main window.
    if (TDocForm* F = DocFormOf(Doc)) F->UpdateIcon();
    if (TMainForm* M = GetMainForm()) {
        M->UpdateMainCaption();
        M->RequestDocBarRebuild();
    }
}

} // namespace mv
