// The view commands (6000-8999): what the document windows and the main window show, zoom,
// full screen, header and footer editing and the two view modes.
#include <algorithm>
#include <climits>

#include "document/Doc.h"
#include "document/DocFlags.h"
#include "document/PerformOp.h"
#include "document/Sections.h"
#include "docwindow/DididoVori.h"
#include "docwindow/DocForm.h"
#include "document/Services.h"
#include "files/LoadState.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/SoundIds.h"
#include "foundation/SysFuncs.h"
#include "layout/DocLayout.h"
#include "layout/Page.h"
#include "shell/DocDispatcher.h"
#include "shell/MainServices.h"
#include "shell/ToolbarManager.h"
#include "shell/commands/CommandHandlers.h"
#include "shell/commands/CommandParams.h"

namespace mv {
namespace view_commands {
namespace {

// Bits of the option "FS_GUI": the parts of the interface full-screen mode keeps.
constexpr uint8_t fsgToolbars = 0x02, fsgRulers = 0x04, fsgScrollBars = 0x08,
                  fsgControlBoard = 0x10, fsgDocBar = 0x20, fsgStatusBar = 0x40;
// The optional question whether a section's own header or footer gives way to the previous
// section's.
constexpr uint8_t SameAsPreviousQuestion = 20;
constexpr const char* SameAsPreviousText =
    "Do you want to remove this header/footer and use that of the previous section instead?";

bool InPreview(const TDoc& Doc) {
    return DocLayout(Doc).PrintPreview != 0;
}

// The view settings the document's windows use now: the print-preview copy while it is in
// print preview, else the editing copy. Changing them changes the copy of that view kind.
TViewFlags& CurrentViewFlags(const TDoc* Doc) {
    return Doc && InPreview(*Doc) ? Options.Preview.Flags : Options.View.Flags;
}

// Full-screen mode keeps a part of the interface usable only when the option "FS_GUI" has its
// bit; outside full-screen mode every part is.
bool FullScreenKeeps(uint8_t Bit) {
    return !MainServices().Modes->FullScreenMode() || (Options.View.FS_GUI & Bit) != 0;
}

bool EditingHeaderFooter(const TDoc* Doc) {
    return Doc && Doc->EditedHeaderFooter != nullptr;
}

// The section that sets up a page; null for a page that is not built.
TSection* SectionOfPage(TDoc& Doc, int32_t Page) {
    TDocLayout& L = DocLayout(Doc);
    return Page >= 0 && Page < L.PageCount() ? L.SectionOfPage(Page) : nullptr;
}

bool IsFirstSection(const TDoc& Doc, const TSection* S) {
    return !Doc.SectionsByStart.empty() && Doc.SectionsByStart.front() == S;
}

bool IsOwnArea(const TSection* S, const TField* Area) {
    return S && std::find(S->HeaderFooterAreas.begin(), S->HeaderFooterAreas.end(), Area) !=
                    S->HeaderFooterAreas.end();
}

// The page whose header (footer) is the area being edited: the caret's page while it shows
// that area, else the page it is edited on.
int32_t CaretSectionPage(TDoc& Doc) {
    const int32_t Page = Doc.Caret.Page;
    return SectionOfPage(Doc, Page) ? Page : Doc.EditedHeaderFooterPage;
}

// The largest vertical scroll position of the view.
int32_t MaxScrollY(TDocLayout& L) {
    TPoint P{L.ScrollPos.X, INT32_MAX};
    L.ClampScrollPos(P);
    return P.Y;
}

// Header and footer paging: from the page being edited, the pages before it (Next false) or
// after it are visited; a page of the same section counts only among the first pages of that
// section that can carry areas of their own (one, two with a different first page); the first
// counting page that belongs to another section or shows another area of the same kind is
// edited.
void PageHeaderFooter(TDoc& Doc, bool Next) {
    TDocLayout& L = DocLayout(Doc);
    const int32_t Current = Doc.EditedHeaderFooterPage;
    if (Current < 0 || Current >= L.PageCount()) return;
    const TField* Area = Doc.EditedHeaderFooter;
    const bool Header = L.Pages[size_t(Current)]->Header == Area;
    TSection* Section = L.SectionOfPage(Current);
    int32_t SectionStart = Current;
    while (SectionStart > 0 && L.SectionOfPage(SectionStart - 1) == Section)
        --SectionStart;
    const int32_t OwnPages = Section && Section->PageSetup.DifferentFirstPage ? 2 : 1;
    for (int32_t P = Current + (Next ? 1 : -1); P >= 0; P += Next ? 1 : -1) {
        if (P >= L.PageCount()) {
            const int32_t Count = L.PageCount();
            if (L.PaginationComplete()) return;
            L.Paginate(std::max(0, Count - 1), P + 1, Count);
            if (P >= L.PageCount()) return;
        }
        TSection* S = L.SectionOfPage(P);
        const bool Other = S != Section;
        if (!Other && (P - SectionStart) >= OwnPages) continue;
        const TPage& Page = *L.Pages[size_t(P)];
        TField* Candidate = Header ? Page.Header : Page.Footer;
        if (!Candidate) continue;
        if (Other || Candidate != Area) {
            Doc.EditHeaderFooter(Candidate, P);
            return;
        }
    }
}

// The page of a selection end, paginating as far as it needs when asked; -1 when it has none.
int32_t PageOfSelectionEnd(TDocLayout& L, const TDocPos& Pos, bool Paginate) {
    if (Paginate && !L.PaginateUntilPlaced(Pos.Par, NotSet)) return -1;
    return L.PageOfPos(Pos.Par, Pos.Char);
}

// The first or the last selected fragment lies outside the visible pages. Nothing is
// paginated for the answer: an end beyond the pages built so far lies below the view.
bool SelectionOutsideView(TDoc& Doc) {
    if (!Doc.HasSelection()) return false;
    TDocLayout& L = DocLayout(Doc);
    const TCompoundFragment& F = *Doc.Selection;
    const int32_t Top = PageOfSelectionEnd(L, F.First()->From, false);
    const int32_t Bottom = PageOfSelectionEnd(L, F.Last()->To, false);
    return (Top >= 0 && Top < L.GetFirstVisiblePage()) || Bottom < 0 ||
           Bottom > L.GetLastVisiblePage();
}

// The page to bring into view so that more of the selected fragments are seen: the first
// page after the visible ones that holds the start of a fragment, else the last page before
// them that holds the end of one; -1 when there is none.
int32_t PageWithMoreSelections(TDoc& Doc) {
    TDocLayout& L = DocLayout(Doc);
    const TCompoundFragment& F = *Doc.Selection;
    const int32_t First = L.GetFirstVisiblePage(), Last = L.GetLastVisiblePage();
    for (int32_t i = 0; i < F.Count(); ++i) {
        const int32_t P = PageOfSelectionEnd(L, F.Ranges(i)->From, true);
        if (P > Last) return P;
    }
    for (int32_t i = F.Count() - 1; i >= 0; --i) {
        const int32_t P = PageOfSelectionEnd(L, F.Ranges(i)->To, true);
        if (P >= 0 && P < First) return P;
    }
    return -1;
}

// Scrolls the view to the top of that page.
void ShowMoreSelections(TDoc& Doc) {
    if (!SelectionOutsideView(Doc)) return;
    const int32_t Page = PageWithMoreSelections(Doc);
    if (Page < 0) return;
    TDocLayout& L = DocLayout(Doc);
    TRect R;
    L.GetPageRect(Page, R);
    TPoint P{L.ScrollPos.X, R.Top};
    L.ClampScrollPos(P);
    L.ScrollViewY(P.Y);
    if (TDocWindow* W = Doc.Window()) W->SetScrollBars(L.ScrollPos);
}

// Window animation is off for the scope.
struct TNoWindowAnimation {
    TNoWindowAnimation() { DisableWindowAnimation(); }
    ~TNoWindowAnimation() { RestoreWindowAnimation(); }
    TNoWindowAnimation(const TNoWindowAnimation&) = delete;
    TNoWindowAnimation& operator=(const TNoWindowAnimation&) = delete;
};

// The full-screen switch (7000): the main window becomes borderless and maximised (or its
// placement comes back), the document windows keep their places across it, and the active
// one fills the document area while the mode lasts.
class TFullScreenSwitch {
public:
    void Run(TCommandManager& Manager) {
        const TMainServices& Main = MainServices();
        PlayEvent(seFullScreen);
        TNoWindowAnimation NoAnimation;
        // The document windows paint nothing while they are arranged anew.
        struct TArranging {
            TArranging() { MainWindowRefresh().SetViewBusy(true); }
            ~TArranging() { MainWindowRefresh().SetViewBusy(false); }
        } Arranging;
        const bool Entering = !Main.Modes->FullScreenMode();
        TDoc* Active = Manager.Host().ActiveDoc();
        TDocDispatcher& Docs = GetDocDispatcher();
        if (Entering) {
            // Two documents side by side leave the view for the switch and are shown side by
            // side again once the full-screen area has its size; their places saved here are
            // those from before the view.
            Docs.SideBySideResumeA = Docs.SideBySideResumeB = nullptr;
            if (Docs.HasFlag(ddfSideBySide)) {
                Docs.SideBySideResumeA = Docs.SideBySideDocA;
                Docs.SideBySideResumeB = Docs.SideBySideDocB;
                Docs.ViewSideBySide(nullptr, nullptr);
            }
            SavedWindowPlacements.clear();
            for (TDoc* D : Main.Windows->DocWindowDocs())
                SavedWindowPlacements.push_back({D, Main.Windows->GetDocWindowPlacement(*D)});
        }
        const bool Resume = Docs.SideBySideResumeA && Docs.SideBySideResumeB;
        Main.Modes->SetFullScreenMode(Entering);
        if (Entering) {
            if (Resume)
                Main.Windows->RequestSideBySideRearrange();
            else if (Active)
                Main.Windows->SetDocWindowState(*Active, MainWindowMaximized);
        } else {
            // Only windows that still exist get their places back.
            const std::vector<TDoc*> Open = Main.Windows->DocWindowDocs();
            for (const auto& [D, Placement] : SavedWindowPlacements)
                if (std::find(Open.begin(), Open.end(), D) != Open.end())
                    Main.Windows->SetDocWindowPlacement(*D, Placement);
            SavedWindowPlacements.clear();
            // A pair still side by side takes the halves of the normal area again.
            if (Resume && Docs.HasFlag(ddfSideBySide))
                Main.Windows->RearrangeSideBySide();
            else if (Active)
                Main.Windows->ActivateDocWindow(*Active);
            Docs.SideBySideResumeA = Docs.SideBySideResumeB = nullptr;
        }
        Main.Refresh->UpdateUI();
        if (Entering && !(Options.View.FS_GUI & fsgControlBoard) &&
            Main.Modes->ToolMode() == cmToolPickFormat - cmToolNone)
            Manager.Execute(cmToolNone);
    }

private:
    // The document windows' placements when full screen was entered. The documents are only
    // compared with the open ones, never reached through these pointers.
    std::vector<std::pair<TDoc*, TDocWindowArea::TDocWindowPlacement>> SavedWindowPlacements;
};

class TViewCommands : public TCommandHandler {
public:
    bool IsEnabled(TCommandManager& Manager, int32_t Command) override;
    bool Execute(TCommandManager& Manager, int32_t Command, const void* Param) override;
    int GetState(TCommandManager& Manager, int32_t Command,
                 const TCommandFormats& Formats) override;

private:
    void RunCommand(TCommandManager& Manager, int32_t Command);
    TFullScreenSwitch FFullScreen;
};

// Commands whose worker (the document bar's buttons) is not part of the program yet: shown
// disabled.
bool WorkerMissing(int32_t Command) {
    switch (Command) {
    case cmDocumentBar:
    case cmDocBarFlatButtons:
    case cmDocBarFileExtensions:
        return !MainServices().DocBar->DocBarBuilt();
    default:
        return Command >= cmDocBarAlignFirst && Command <= cmDocBarAlignLast &&
               !MainServices().DocBar->DocBarBuilt();
    }
}

bool TViewCommands::IsEnabled(TCommandManager& Manager, int32_t Command) {
    if (WorkerMissing(Command)) return false;
    TDoc* Doc = Manager.GetCommandDoc();
    switch (Command) {
    case cmToolbarOptions:
    case cmFullScreen:
    case cmDididoVoriWindow:
        return true;
    case cmToolbarStandard:
    case cmToolbarFormatting:
    case cmToolbarExtended:
    case cmCustomizeToolbars:
    case cmSwitchToolbars:
        return ToolbarCommandsUsable(Manager);
    case cmLargeButtons:
    case cmDropDownMenus:
    case cmComboBoxHints:
        return FullScreenKeeps(fsgToolbars);
    case cmSpecialSymbols:
        return Doc && !InPreview(*Doc);
    case cmPageMarginBorders:
        return Doc && Doc->ViewMode == vmPrintLayout && !InPreview(*Doc);
    case cmHorizontalRuler:
        return Doc && FullScreenKeeps(fsgRulers);
    case cmVerticalRuler:
        return Doc && Doc->ViewMode != vmDraft && FullScreenKeeps(fsgRulers);
    case cmVerticalScrollbar:
        return Doc && FullScreenKeeps(fsgScrollBars);
    case cmHorizontalScrollbar: {
        if (!Doc || !FullScreenKeeps(fsgScrollBars)) return false;
        TDocLayout& L = DocLayout(*Doc);
        if (L.FitMode == 1 || L.FitMode == 2) return false;
        if (Doc->ViewMode == vmDraft && Options.View.Draft_WrapToWnd) return false;
        if (L.FitMode == 0) {
            // At a percentage zoom the bar is offered only when the largest page is wider
            // than the view.
            TMaxPageMetrics M;
            L.GetMaxPageMetrics(M);
            const TDocWindow* W = Doc->Window();
            const int32_t ViewWidth = W ? W->ViewRect().Width() : 0;
            return M.WidthZoomed + 20 > ViewWidth;
        }
        return true;
    }
    case cmVertScrollTop:
    case cmVertScrollBottom: {
        if (!Doc || !(CurrentViewFlags(Doc).ScrollBars & 2) || !FullScreenKeeps(fsgScrollBars))
            return false;
        TDocLayout& L = DocLayout(*Doc);
        return Command == cmVertScrollTop ? L.ScrollPos.Y > 0 : L.ScrollPos.Y < MaxScrollY(L);
    }
    case cmDocumentBar:
        return Doc && FullScreenKeeps(fsgDocBar);
    case cmStatusBar:
        return Doc && FullScreenKeeps(fsgStatusBar);
    case cmZoomPageWidth:
    case cmZoomWholePage:
    case cmZoomTwoPages:
        return Doc && Doc->ViewMode == vmPrintLayout;
    case cmZoomTextWidth:
        return Doc && !(Doc->ViewMode == vmDraft && Options.View.Draft_WrapToWnd);
    case cmControlBoard:
        return Doc && !InPreview(*Doc) && FullScreenKeeps(fsgControlBoard);
    case cmHeaderFooter:
        return Doc != nullptr;
    case cmShowHideDocumentText:
    case cmSwitchBetweenHeaderAndFooter:
    case cmPreviousHeaderFooter:
    case cmNextHeaderFooter:
        return EditingHeaderFooter(Doc);
    case cmSameAsPrevious: {
        if (!EditingHeaderFooter(Doc)) return false;
        const TSection* S = SectionOfPage(*Doc, Doc->EditedHeaderFooterPage);
        return S && !IsFirstSection(*Doc, S);
    }
    case cmDraftView:
    case cmPrintLayoutView:
        return Doc && !InPreview(*Doc);
    case cmShowMoreSelections:
        return Doc && SelectionOutsideView(*Doc);
    case cmDocMapExpandAll:
    case cmDocMapCollapseAll:
    case cmDocMapDeleteHeadings:
    case cmDocMapDeleteHeadingsAndBody:
    case cmDocMapHeadingsToBody:
    case cmDocMapSelectHeadings:
    case cmDocMapSelectHeadingsAndBody:
    case cmDocMapPromoteHeadings:
    case cmDocMapDemoteHeadings:
    case cmDocMapToClipboard:
        // The document map's commands run in the control board's table (panels); without
        // the board there is no map to act on.
        return false;
    default:
        return TCommandHandler::IsEnabled(Manager, Command);
    }
}

int TViewCommands::GetState(TCommandManager& Manager, int32_t Command, const TCommandFormats&) {
    if (Command == cmShowHideDocumentText) {
        const TDoc* Doc = Manager.GetCommandDoc();
        return Doc && Doc->Flag(dfHideBodyText) ? 0 : 1;
    }
    if (Command != cmSameAsPrevious) return 1;
    // Checked while the area being edited comes from an earlier section: it is none of the
    // six areas of the caret page's section.
    TDoc* Doc = Manager.GetCommandDoc();
    if (!EditingHeaderFooter(Doc)) return 1;
    const TSection* S = SectionOfPage(*Doc, CaretSectionPage(*Doc));
    return S && !IsOwnArea(S, Doc->EditedHeaderFooter) ? 0 : 1;
}

bool TViewCommands::Execute(TCommandManager& Manager, int32_t Command, const void*) {
    // A command whose worker is missing is dealt with by doing nothing.
    if (WorkerMissing(Command)) return true;
    RunCommand(Manager, Command);
    // Switching the toolbars rebuilds the toolbar rows itself; the other commands show their
    // new state at once.
    if (Command == cmSwitchToolbars) return true;
    MainServices().Refresh->ArrangeViewRegions();
    MainServices().Refresh->UpdateUI();
    return true;
}

void TViewCommands::RunCommand(TCommandManager& Manager, int32_t Command) {
    TDoc* Doc = Manager.GetCommandDoc();
    TViewOptions& V = Options.View;
    // Special symbols and margin borders change only what is painted: a maximised window
    // (the only one visible) is repainted, else every window is laid out again.
    auto RepaintForMarks = [&] {
        if (Doc && MainServices().Windows->DocWindowMaximized(*Doc))
            DocLayout(*Doc).RepaintView();
        else
            GetDocDispatcher().RefreshAllDocWindows();
    };
    switch (Command) {
    case cmToolbarStandard:
    case cmToolbarFormatting:
    case cmToolbarExtended:
        GetToolbarManager().ToggleToolbar(Command - cmToolbarStandard);
        MainServices().Refresh->RequestUpdateUI();
        return;
    case cmLargeButtons:
        GetToolbarManager().ToggleLargeButtons();
        MainServices().Refresh->RequestUpdateUI();
        return;
    case cmDropDownMenus:
        GetToolbarManager().ToggleDropDownMenus();
        return;
    case cmComboBoxHints:
        GetToolbarManager().ToggleComboBoxHints();
        return;
    case cmSwitchToolbars:
        GetToolbarManager().SwitchToolbars();
        return;
    case cmOpenZoomListBox:
        GetToolbarManager().OpenToolbarItem(cmSetZoom);
        return;
    case cmSpecialSymbols:
        V.SpecSymbols = !V.SpecSymbols;
        RepaintForMarks();
        return;
    case cmDididoVoriWindow:
        // Shown: its window is hidden (the bank keeps its document); else it is shown.
        if (DididoVoriWindowShown())
            GetDocDispatcher().CloseDocument(ExistingDididoVori()->Doc(), false);
        else
            GetDocDispatcher().OpenDocument(DididoVoriPseudoName, dfmtDetect, 0);
        return;
    case cmPageMarginBorders:
        V.MarginBorders = !V.MarginBorders;
        RepaintForMarks();
        return;
    case cmHorizontalRuler:
    case cmVerticalRuler: {
        TViewFlags& F = CurrentViewFlags(Doc);
        bool& Ruler = Command == cmHorizontalRuler ? F.Ruler : F.VerRuler;
        Ruler = !Ruler;
        GetDocDispatcher().RefreshAllDocWindows();
        return;
    }
    case cmHorizontalScrollbar:
    case cmVerticalScrollbar: {
        TViewFlags& F = CurrentViewFlags(Doc);
        F.ScrollBars ^= Command == cmHorizontalScrollbar ? 1 : 2;
        GetDocDispatcher().RefreshAllDocWindows();
        return;
    }
    case cmVertScrollTop:
    case cmVertScrollBottom: {
        if (!Doc) return;
        TDocLayout& L = DocLayout(*Doc);
        L.ScrollViewY(Command == cmVertScrollTop ? 0 : MaxScrollY(L));
        if (TDocWindow* W = Doc->Window()) W->SetScrollBars(L.ScrollPos);
        return;
    }
    case cmDocumentBar:
        V.DocBar = !V.DocBar;
        MainServices().DocBar->RequestDocBarRebuild();
        return;
    case cmDocBarFlatButtons:
        V.FlatDocBar = !V.FlatDocBar;
        MainServices().DocBar->RequestDocBarRebuild();
        return;
    case cmDocBarFileExtensions:
        V.DocBarFileExts = !V.DocBarFileExts;
        MainServices().DocBar->RequestDocBarRebuild();
        return;
    case cmStatusBar: {
        TViewFlags& F = CurrentViewFlags(Doc);
        F.StatusBar = !F.StatusBar;
        return;
    }
    case cmZoomOut10:
    case cmZoomIn10:
        if (TDocForm* F = Doc ? DocFormOf(*Doc) : nullptr)
            F->ZoomAtPoint(kNone, kNone, Command == cmZoomIn10, MK_CONTROL);
        return;
    case cmControlBoard:
        V.ControlBoard = !V.ControlBoard;
        if (!V.ControlBoard) {
            MainServices().Windows->FocusActiveDocWindow();
            if (MainServices().Modes->ToolMode() == cmToolPickFormat - cmToolNone)
                Manager.Execute(cmToolNone);
        }
        return;
    case cmFullScreen:
        FFullScreen.Run(Manager);
        return;
    case cmHeaderFooter:
        if (Doc) Doc->ToggleHeaderFooter(nullptr, -1, nullptr);
        return;
    case cmShowHideDocumentText:
        if (!Doc) return;
        if (Doc->Flag(dfHideBodyText))
            Doc->ClearFlag(dfHideBodyText);
        else
            Doc->SetFlag(dfHideBodyText);
        DocLayout(*Doc).RepaintView();
        return;
    case cmSameAsPrevious: {
        if (!Doc) return;
        const TSection* S = SectionOfPage(*Doc, CaretSectionPage(*Doc));
        // The section's own area is removed only after the question.
        if (IsOwnArea(S, Doc->EditedHeaderFooter) &&
            ShowOptionalMsgDlg(SameAsPreviousText, mtConfirmation, SameAsPreviousQuestion) != mrYes)
            return;
        Doc->PerformOperation(opSameAsPrevious, {});
        return;
    }
    case cmSwitchBetweenHeaderAndFooter: {
        if (!Doc) return;
        TDocLayout& L = DocLayout(*Doc);
        const int32_t P = Doc->EditedHeaderFooterPage;
        if (P < 0 || P >= L.PageCount()) return;
        const TPage& Page = *L.Pages[size_t(P)];
        TField* Other = Doc->EditedHeaderFooter == Page.Header ? Page.Footer : Page.Header;
        if (Other) Doc->EditHeaderFooter(Other, P);
        return;
    }
    case cmPreviousHeaderFooter:
    case cmNextHeaderFooter:
        if (Doc) PageHeaderFooter(*Doc, Command == cmNextHeaderFooter);
        return;
    case cmShowMoreSelections:
        if (Doc) ShowMoreSelections(*Doc);
        return;
    case cmDraftView:
    case cmPrintLayoutView:
        // The view mode belongs to the active document, also while another one is pinned.
        if (TDoc* Active = Manager.Host().ActiveDoc())
            DocLayout(*Active).SetViewMode(Command == cmDraftView ? vmDraft : vmPrintLayout);
        return;
    default:
        break;
    }
    if (Command >= cmDocBarAlignFirst && Command <= cmDocBarAlignLast) {
        V.DocBarAlign = Command - cmDocBarAlignFirst;
        MainServices().DocBar->RequestDocBarRebuild();
    } else if (Command >= cmZoomPageWidth && Command <= cmZoom100) {
        static constexpr uint8_t Kinds[] = {1, 2, 3, 4, 0};
        TZoomParam Zoom;
        Zoom.Kind = Kinds[Command - cmZoomPageWidth];
        Zoom.Percent = 100;
        Manager.ExecuteWithParam(cmSetZoom, &Zoom);
    } else if (Command >= cmDocMapLevels1 && Command <= cmDocMapLevelsAll) {
        V.DocMap_Lvls = Command - cmDocMapLevels1;
        MainServices().Panels->DocMapLevelsChanged();
    } else if (Command >= cmDocMapFontLargest && Command <= cmDocMapFontSmallest) {
        V.DocMap_FntSize = Command - cmDocMapFontLargest;
        MainServices().Panels->DocMapUpdateLayout();
    }
}

} // namespace
} // namespace view_commands

bool ToolbarCommandsUsable(TCommandManager& Manager) {
    const TDoc* Active = Manager.Host().ActiveDoc();
    return view_commands::FullScreenKeeps(view_commands::fsgToolbars) &&
           !(Active && view_commands::InPreview(*Active));
}

std::unique_ptr<TCommandHandler> MakeViewCommands() {
    return std::make_unique<view_commands::TViewCommands>();
}

} // namespace mv
