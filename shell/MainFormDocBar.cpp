// The main window's document bar: made with the window, placed by its options, filled from the
// open-document list, and carrying out what the user does on it.
#include <algorithm>

#include "document/Doc.h"
#include "foundation/CommandIds.h"
#include "foundation/Options.h"
#include "platform/ui/ExtCtrls.h"
#include "shell/DocBar.h"
#include "shell/DocDispatcher.h"
#include "shell/IdleProcessing.h"
#include "shell/MainForm.h"
#include "shell/MainTimers.h"
#include "shell/StatusBar.h"
#include "shell/commands/CommandManager.h"

namespace mv {

namespace {

// A button's caption: the file name without folder, without its extension unless the option
// asks for it.
std::string DocBarCaption(TDoc& Doc) {
    std::string Name = Doc.FileName;
    if (Name.empty()) Doc.MakeNewDocName(Name);
    const size_t Slash = Name.find_last_of('/');
    if (Slash != std::string::npos) Name.erase(0, Slash + 1);
    if (!Options.View.DocBarFileExts) {
        const size_t Dot = Name.find_last_of('.');
        if (Dot != std::string::npos && Dot > 0) Name.erase(Dot);
    }
    return Name;
}

} // namespace

void TMainForm::CreateDocBar() {
    DocBar = new TDocBar(this);
    DocBar->SetParent(this);
    DocBar->SetVisible(false);
    DocBar->OnActivateDoc = [](TDoc& Doc) { GetDocDispatcher().ActivateDocument(Doc); };
    DocBar->OnMoveDoc = [this](int32_t From, int32_t To) {
        GetDocDispatcher().MoveDocument(From, To);
        GetCommandManager().SetStateFlag(TCommandStateFlags::WindowListStale, true);
        UpdateUI();
    };
    // Closing asks the usual question of a modified document.
    DocBar->OnCloseDoc = [](TDoc& Doc) {
        TDocDispatcher& List = GetDocDispatcher();
        List.ActivateDocument(Doc);
        TTargetDocScope Target(GetCommandManager(), &Doc);
        GetCommandManager().Execute(cmClose);
    };
    DocBar->OnRowsChanged = [this](int32_t Rows) {
        Options.View.DocBarRows = Rows;
        ArrangeRegions();
    };
    DocBar->OnEdgeDoubleClick = [this] { ExecuteCommand(cmDocumentBar); };
    DocBar->OnWidthChanged = [this](int32_t Width) {
        Options.View.DocBarWidth = Width;
        ArrangeRegions();
    };
    // An object dragged from another program activates the document whose button it rests
    // over for a second (timer 13), unless that is the active one already.
    DocBar->DragDropAllowed = [] { return Options.Edit.DragDrop; };
    DocBar->OnHoverDocChanged = [this](TDoc* Doc) {
        FTimers->DropHoverPending = false;
        if (Doc && Doc != GetActiveDoc()) FTimers->StartDropHoverTimer();
    };
    DocBar->OnForeignDrop = [this](bool HasFiles) {
        if (!HasFiles) FIdle->Requests.DropOnDocBarRefused = true;
    };
    DocBar->DropTarget();
}

void TMainForm::PlaceDocBar(bool Wanted) {
    DocBar->SetVisible(Wanted);
    if (!Wanted) return;
    const int32_t Align = std::clamp(Options.View.DocBarAlign, int32_t(dbaTop), int32_t(dbaRight));
    DocBar->SetFlat(Options.View.FlatDocBar);
    DocBar->SetRows(Options.View.DocBarRows);
    DocBar->SetBarAlign(Align);
    // Each side's bar stands next to the document area: below the toolbars, above the status
    // bar, right of the control board. The bounds are set unaligned, so that the alignment
    // takes them as they are.
    const int32_t Rows = DocBar->RowsHeight();
    const int32_t Side = std::clamp(Options.View.DocBarWidth, 60, std::max(60, Width() / 3));
    TRect R;
    platform::TAlign Place;
    switch (Align) {
    case dbaTop:
        R = {0, ToolbarArea->Top() + ToolbarArea->Height(), Width(), 0};
        R.Bottom = R.Top + Rows;
        Place = platform::alTop;
        break;
    case dbaBottom:
        R = {0, StatusBar->Top() - Rows, Width(), StatusBar->Top()};
        Place = platform::alBottom;
        break;
    case dbaLeft:
        R = {ControlBoard->Left() + ControlBoard->Width(), 0, 0, Height()};
        R.Right = R.Left + Side;
        Place = platform::alLeft;
        break;
    default:
        R = {Width() - Side, 0, Width(), Height()};
        Place = platform::alRight;
        break;
    }
    DocBar->SetAlign(platform::alNone);
    DocBar->SetBounds(R.Left, R.Top, R.Width(), R.Height());
    DocBar->SetAlign(Place);
}

void TMainForm::UpdateDocBar(bool Rebuild, bool ScrollToActive) {
    // The bar shows while its option is on (full screen keeps it only when its option says
    // so); a change is placed with the other regions. It stays without a document: hidden
    // then, it would take its room from the document area under the first window opened.
    const bool Wanted = Options.View.DocBar && (!FullScreen || (Options.View.FS_GUI & fsgDocBar));
    if (DocBar->Visible() != Wanted) {
        PlaceDocBar(Wanted);
        AlignControls();
    }
    TDocDispatcher& List = GetDocDispatcher();
    if (Rebuild || DocBar->ButtonCount() != int32_t(List.Docs.size())) {
        DocBar->ClearButtons();
        for (const auto& D : List.Docs)
            DocBar->AddButton(DocBarCaption(*D), D->FileName, D.get(), D->FileName);
    }
    DocBar->SetActiveIndex(DocBar->IndexOfDoc(GetActiveDoc()), ScrollToActive || Rebuild);
}

TDoc* TMainForm::DropHoverDoc() {
    return FTimers->DropHoverPending ? DocBar->HoverDoc() : nullptr;
}

void TMainForm::AddDocBarButton(TDoc& Doc, const std::string&, const std::string&) {
    DocBar->AddButton(DocBarCaption(Doc), Doc.FileName, &Doc, Doc.FileName);
    FIdle->Requests.DocBarActiveChanged = true;
}

void TMainForm::DeleteDocBarButton(TDoc& Doc) {
    DocBar->DeleteButton(DocBar->IndexOfDoc(&Doc));
    FIdle->Requests.DocBarActiveChanged = true;
}

} // namespace mv
