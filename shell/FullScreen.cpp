// The main window's side of the view and window commands: the document windows' places and
// states in the document area (full screen saves and restores them; cascade, tile, minimise
// all and the window-state commands set them).
#include <algorithm>
#include <cmath>

#include "document/Doc.h"
#include "docwindow/DocForm.h"
#include "platform/ui/MdiClient.h"
#include "shell/DocDispatcher.h"
#include "shell/IdleProcessing.h"
#include "shell/MainForm.h"

namespace mv {

namespace full_screen {

platform::TWindowState ToWindowState(int32_t State) {
    return State == MainWindowMinimized   ? platform::wsMinimized
           : State == MainWindowMaximized ? platform::wsMaximized
                                          : platform::wsNormal;
}

int32_t FromWindowState(platform::TWindowState State) {
    return State == platform::wsMinimized   ? MainWindowMinimized
           : State == platform::wsMaximized ? MainWindowMaximized
                                            : MainWindowNormal;
}

} // namespace full_screen

void TMainForm::FocusActiveDocWindow() {
    if (TDoc* D = ActiveChildDoc())
        if (TDocForm* F = DocFormOf(*D); F && F->View() && F->View()->CanFocus())
            F->View()->SetFocus();
}

std::vector<TDoc*> TMainForm::DocWindowDocs() {
    std::vector<TDoc*> Docs;
    if (!MdiClient) return Docs;
    for (int i = 0; i < MdiClient->ChildCount(); ++i)
        if (auto* F = dynamic_cast<TDocForm*>(MdiClient->Children(i))) Docs.push_back(&F->Doc());
    return Docs;
}

int32_t TMainForm::DocWindowState(TDoc& Doc) {
    TDocForm* F = DocFormOf(Doc);
    return F && MdiClient->HasChild(F) ? full_screen::FromWindowState(MdiClient->ChildState(F))
                                       : MainWindowNormal;
}

TDocWindowArea::TDocWindowPlacement TMainForm::GetDocWindowPlacement(TDoc& Doc) {
    TDocWindowPlacement P;
    TDocForm* F = DocFormOf(Doc);
    if (!F || !MdiClient->HasChild(F)) return P;
    P.State = full_screen::FromWindowState(MdiClient->ChildState(F));
    // The normal rectangle is the one the window had before it was minimised or maximised:
    // shown normal for a moment to read it (which activates it: the active window stays).
    platform::TForm* Active = MdiClient->ActiveChild();
    if (P.State != MainWindowNormal) MdiClient->SetChildState(F, platform::wsNormal);
    const TRect R = MdiClient->ChildBounds(F);
    if (P.State != MainWindowNormal) {
        MdiClient->SetChildState(F, full_screen::ToWindowState(P.State));
        if (Active && Active != F) MdiClient->ActivateChild(Active);
    }
    P.Left = R.Left;
    P.Top = R.Top;
    P.Width = R.Width();
    P.Height = R.Height();
    return P;
}

void TMainForm::SetDocWindowPlacement(TDoc& Doc, const TDocWindowPlacement& Placement) {
    TDocForm* F = DocFormOf(Doc);
    if (!F || !MdiClient->HasChild(F)) return;
    if (Placement.Width > 0 && Placement.Height > 0)
        MdiClient->SetChildBounds(F, TRect{Placement.Left, Placement.Top,
                                           Placement.Left + Placement.Width,
                                           Placement.Top + Placement.Height});
    MdiClient->SetChildState(F, full_screen::ToWindowState(Placement.State));
    UpdateMainCaption();
}

void TMainForm::SetDocWindowState(TDoc& Doc, int32_t State) {
    TDocForm* F = DocFormOf(Doc);
    if (!F || !MdiClient->HasChild(F)) return;
    MdiClient->SetChildState(F, full_screen::ToWindowState(State));
    UpdateMainCaption();
}

int32_t TMainForm::MinimizedByAllMark(TDoc& Doc) {
    TDocForm* F = DocFormOf(Doc);
    return F ? F->MinimizedByAllMark : -1;
}

void TMainForm::SetMinimizedByAllMark(TDoc& Doc, int32_t State) {
    if (TDocForm* F = DocFormOf(Doc)) F->MinimizedByAllMark = State;
}

void TMainForm::DocumentAreaSize(int32_t& Width, int32_t& Height) {
    const TPoint Area = GetDocumentArea();
    Width = Area.X;
    Height = Area.Y;
}

bool TMainForm::SideBySideDocs(TDoc*& A, TDoc*& B) {
    TDocDispatcher& D = GetDocDispatcher();
    if (!D.HasFlag(ddfSideBySide)) return false;
    A = D.SideBySideDocA;
    B = D.SideBySideDocB;
    return A && B;
}

void TMainForm::RearrangeSideBySide() {
    TDocDispatcher& D = GetDocDispatcher();
    if (Closing) return;
    TDoc* WasActive = GetActiveDoc();
    if (D.HasFlag(ddfSideBySide)) {
        D.ViewSideBySide(D.SideBySideDocA, D.SideBySideDocB);
    } else {
        // The pair that entering full screen took out of the view, when both are still open.
        TDoc* A = D.SideBySideResumeA;
        TDoc* B = D.SideBySideResumeB;
        if (!A || !B || D.IndexOfDoc(*A) < 0 || D.IndexOfDoc(*B) < 0) return;
        D.ViewSideBySide(A, B);
    }
    if (WasActive && WasActive == D.SideBySideDocB) D.ActivateDocument(*WasActive);
}

void TMainForm::RequestSideBySideRearrange() {
    FIdle->Requests.SideBySideRearrangeRequested = true;
}

void TMainForm::SyncSideBySideScroll() {
    if (TDoc* Active = GetActiveDoc()) GetDocDispatcher().SideBySideScrolled(*Active);
}

void TMainForm::ArrangeDocWindows(int Mode) {
    if (Mode == 0) {
        MdiClient->Cascade();
        UpdateMainCaption();
        return;
    }
    // Tiling places the windows that are not minimised in a grid over the document area:
    // one above the other (Mode 1) or side by side (Mode 2), in as many columns (rows) as
    // the square root of their count, the last ones taking the remainder.
    std::vector<platform::TForm*> Forms;
    for (int i = 0; i < MdiClient->ChildCount(); ++i) {
        platform::TForm* F = MdiClient->Children(i);
        if (MdiClient->ChildState(F) != platform::wsMinimized) Forms.push_back(F);
    }
    const int N = int(Forms.size());
    if (N == 0) return;
    const int32_t AreaW = std::max(1, MdiClient->Width()), AreaH = std::max(1, MdiClient->Height());
    const bool Stacked = Mode == 1;
    const int Lanes = std::max(1, int(std::sqrt(double(N)))); // columns (stacked) or rows
    int Index = 0;
    for (int Lane = 0; Lane < Lanes; ++Lane) {
        const int InLane = N / Lanes + (Lane >= Lanes - N % Lanes ? 1 : 0);
        for (int k = 0; k < InLane && Index < N; ++k, ++Index) {
            TRect R;
            if (Stacked) {
                R.Left = AreaW * Lane / Lanes;
                R.Right = AreaW * (Lane + 1) / Lanes;
                R.Top = AreaH * k / InLane;
                R.Bottom = AreaH * (k + 1) / InLane;
            } else {
                R.Top = AreaH * Lane / Lanes;
                R.Bottom = AreaH * (Lane + 1) / Lanes;
                R.Left = AreaW * k / InLane;
                R.Right = AreaW * (k + 1) / InLane;
            }
            MdiClient->SetChildBounds(Forms[size_t(Index)], R);
        }
    }
    UpdateMainCaption();
}

} // namespace mv
