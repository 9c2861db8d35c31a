// What the shell's units need of the main window (TMainForm): the window itself is built on
// top of them, so they reach it through this interface. The main window installs its object
// at start-up; every method has a harmless default, so the command manager, the hot-key
// manager and the open-document list work in tests without a main window.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mv {

class TDoc;
class TAutoList;

// Window states of the main window (TMainServices::MainWindowState).
constexpr int32_t MainWindowNormal = 0, MainWindowMinimized = 1, MainWindowMaximized = 2;

class TMainServices {
public:
    virtual ~TMainServices() = default;

    // ---- Interface refresh (request flags carried out at idle time) -----------------------
    virtual void RequestUpdateUI() {}

    // ---- Progress and status --------------------------------------------------------------
    virtual void BeginProgress(int32_t /*Total*/, const std::string& /*Message*/) {}
    virtual void SetProgress(int32_t /*Done*/) {}
    virtual void EndProgress() {}

    // Each unit adds the members it needs below, in one block named after its file, at the
    // end of the class.

    // ---- HotKeys.cpp, commands/CommandManager.cpp: the main window's modes -----------------
    // The main window shows a document in full-screen mode (Escape leaves it).
    virtual bool FullScreenMode() { return false; }
    // The main window's mouse tool (0 none, 1 Easy Hand, 2 Format Brush, 3 Magnifying Glass,
    // 4 Highlight, 5 Font Color, 6 pick a format from the document).
    virtual int32_t ToolMode() { return 0; }
    // ---- DocDispatcher.cpp, StartupDocs.cpp: the open-document list ----------------------
    virtual void UpdateUI() {}
    virtual void UpdateDocCaptions() {}
    virtual void SetStatusMode(int /*Mode*/) {}
    // The document bar: shown in the current mode (option "DocBar", full-screen layout);
    // a button added or deleted; the bar rebuilt at the next refresh; the active document's
    // button marked at the next refresh.
    virtual bool DocBarVisible() { return false; }
    // Whether the document bar has its buttons. Until it has, the bar takes no room and its
    // commands show disabled and unchecked; the options they set are kept as they are.
    virtual bool DocBarBuilt() { return false; }
    virtual void AddDocBarButton(TDoc&, const std::string& /*Caption*/,
                                 const std::string& /*Hint*/) {}
    virtual void DeleteDocBarButton(TDoc&) {}
    virtual void RequestDocBarRebuild() {}
    virtual void RequestActiveDocButton() {}
    // The document's window becomes an MDI child of the main window (which shows it),
    // maximised when asked; window animation stays off meanwhile.
    virtual void ShowDocWindow(TDoc&, bool /*Maximize*/) {}
    // The Didido Vori's window stops being an MDI child and is hidden.
    virtual void HideDocWindow(TDoc&) {}
    // Whether the document's window is maximised and is the active MDI child.
    virtual bool DocWindowMaximized(TDoc&) { return false; }
    virtual bool IsActiveDocWindow(TDoc&) { return false; }
    // The last document closed: the tool windows (find and replace, insert symbol, go to,
    // overused words) are hidden.
    virtual void AllDocumentsClosed() {}
    // Runs a command of the command manager; false when none ran (no command manager).
    virtual bool ExecuteCommand(int32_t /*Command*/) { return false; }
    virtual bool IsTerminating() { return false; }
    // Ends the main loop when it next looks (printing from the command line).
    virtual void PostQuit() {}
    // Sounds off (and on again) around start-up questions and the new document at start-up.
    virtual void MuteSounds(bool /*Mute*/) {}
    // The deferred start of the Didido Vori (the idle handler runs it).
    virtual void RequestDididoVoriStart() {}
    // The desktop's recent-documents list takes a file.
    virtual void AddToSystemRecentDocs(const std::string& /*FileName*/) {}
    // The program registers itself again for files of an extension (with its dot).
    virtual void ReassociateExtension(const std::string& /*Ext*/) {}
    // The main window's Open Document dialog: the title, the folder it opens in and the file
    // name (in: proposed, out: the chosen full path); TemplatePreview: the preview follows
    // the option "TemplateDlgPreview" instead of "OpenDlgPreview". False: cancelled.
    struct TOpenDocDialog {
        std::string Title, Folder, FileName;
        bool TemplatePreview = false;
    };
    virtual bool OpenDocumentDialog(TOpenDocDialog& /*Dialog*/) { return false; }
    // ---- end of DocDispatcher.cpp, StartupDocs.cpp ----

    // ---- StatusBar.cpp: the status bar's single text and its nesting -------------------
    virtual std::string GetStatusText() { return {}; }
    virtual void SetStatusText(const std::string& /*Text*/) {}
    // A pair around code that changes the status text for a while (TStatusBarStateScope).
    virtual void SaveStatusBarState() {}
    virtual void RestoreStatusBarState() {}
    // A progress shown now is kept aside and put back after a nested one.
    virtual void SaveProgressState() {}
    virtual void RestoreProgressState() {}
    virtual bool ProgressShown() { return false; }
    // ---- end of StatusBar.cpp ----
    // ---- IdleProcessing.cpp, MainTimers.cpp: the idle pass, the interface refresh and the
    // main window's timers -----------------------------------------------------------------
    // The process-wide states that hold background work off: start-up not finished yet (the
    // after-start message ends it) and an unexpected error being handled.
    virtual bool StartupPending() { return false; }
    virtual bool EmergencyInProgress() { return false; }
    // The main window exists; it is enabled (no modal window over it).
    virtual bool HasMainWindow() { return true; }
    virtual bool MainWindowEnabled() { return true; }
    // One of the program's windows has the focus.
    virtual bool ApplicationActive() { return true; }
    // The notification area: the program waits there; the icon is taken away.
    virtual bool InTray() { return false; }
    virtual void RemoveTrayIcon() {}
    // The main window watches the clipboard again (its watch seemed lost).
    virtual void RejoinClipboardChain() {}
    // Opens the files another start handed over while a modal window was shown.
    virtual void ServeDeferredHandOvers() {}
    // The window under the pointer sets its pointer shape again.
    virtual void RefreshCursorUnderMouse() {}
    // Deferred requests the idle pass carries out: the side-by-side pair arranged again; the
    // edited header or footer scrolled into view; the toolbar manager's mark of a just
    // opened overflow window cleared; the clip library's preview refreshed (false: its tree
    // is empty, the request waits); the list-preview button; the spelling menu at the caret;
    // the other document of a synchronised side-by-side pair scrolled to the active one's
    // place; the overused-words data unpacked ahead of use (false: nothing left to do).
    virtual void RearrangeSideBySide() {}
    virtual void ScrollHeaderFooterIntoView() {}
    virtual void ClearToolbarOverflowMark() {}
    virtual bool UpdateClipLibPreview() { return false; }
    virtual void UpdateListPreviewButton() {}
    virtual void ShowSpellingMenuAtCaret() {}
    virtual void SyncSideBySideScroll() {}
    virtual bool PrepareOverusedWordsData() { return false; }
    // The parts of the interface refresh: the main window's child alignment held off and
    // resumed; menus; toolbars (rebuilt when the shown set changed, then their button
    // states); the active document's mouse tool; the control board; the status-bar panels;
    // the document bar (rebuilt from the open documents, the active button scrolled into
    // view); the go-to window's controls.
    virtual void DisableAlign() {}
    virtual void EnableAlign() {}
    virtual void UpdateMenus() {}
    virtual void UpdateToolbars() {}
    virtual void RestoreToolMode(TDoc&) {}
    virtual void UpdateControlBoard() {}
    virtual void UpdateStatusPanels() {}
    virtual void UpdateDocBar(bool /*Rebuild*/, bool /*ScrollToActive*/) {}
    virtual void UpdateGoToWindow() {}
    // The status bar keeps and puts back its texts around background pagination
    // (SaveStatusBarState and RestoreStatusBarState, above), and shows a step (0 to 5) of the
    // spellcheck icon's animation.
    virtual void StatusBarBlink(int /*Phase*/) {}
    // The 100 ms upkeep: the print dialog's Collate box, the help window, the thesaurus
    // window kept in front of the main window.
    virtual void UpdatePrintDlgCollate() {}
    virtual void HelpWindowUpkeep() {}
    virtual void ThesaurusUpkeep() {}
    // The document under a dragged object on the document bar (null: none).
    virtual TDoc* DropHoverDoc() { return nullptr; }
    // ---- end of IdleProcessing.cpp, MainTimers.cpp ----
    // ---- MainForm.cpp: the main window's document area and modes --------------------------
    // Brings the document's window to the front of the document area and makes it active.
    virtual void ActivateDocWindow(TDoc&) {}
    // Full-screen mode on or off (the full-screen command's work).
    virtual void SetFullScreenMode(bool /*On*/) {}
    // ---- end of MainForm.cpp ----

    // ---- Emergency.cpp: the main window while an unexpected error is handled -------------
    // The main window's window state (MainWindowNormal, MainWindowMinimized,
    // MainWindowMaximized): remembered, minimised while the user is told, put back after.
    virtual int32_t MainWindowState() { return 0; }
    virtual void SetMainWindowState(int32_t /*State*/) {}
    // The status bar's nesting of saved texts starts again from 0 (the failed operation
    // never put its text back).
    virtual void ResetStatusNesting() {}
    // ---- end of Emergency.cpp ----

    // ---- ParagraphCommands.cpp: the list gallery and style list formatting -------------
    // The list gallery's definitions of one kind (0 bulleted, 1 numbered, 2 outline), built
    // on first use; empty while there is no gallery.
    virtual std::vector<const TAutoList*> ListGallery(int /*Kind*/) { return {}; }
    // Opens the list formatting of a style of the document (the style dialog's list page).
    virtual void EditStyleListFormat(TDoc&, int32_t /*Style*/) {}
    // ---- end of ParagraphCommands.cpp ----
    // ---- commands/ParamCommands.cpp: the commands with a parameter -----------------------
    // The main window's Open Document dialog for opening documents: several files may be
    // chosen; the "Open as read-only" box is offered when asked. Folder: where it opens ("":
    // where it was last). FilterIndex comes back 1-based. False: cancelled.
    struct TOpenDocsDialog {
        std::string Folder;
        bool OfferReadOnly = false;
        std::vector<std::string> Files;
        int32_t FilterIndex = 0;
        bool ReadOnly = false;
    };
    virtual bool OpenDocumentsDialog(TOpenDocsDialog& /*Dialog*/) { return false; }
    // The main window's Open Picture dialog. Folder (its file name cleared) when not empty;
    // otherwise DefaultFolder when the dialog has no file name yet. FilterIndex (1-based) is
    // the picture kind plus one. False: cancelled.
    struct TOpenPicturesDialog {
        std::string Folder, DefaultFolder;
        std::vector<std::string> Files;
        int32_t FilterIndex = 0;
    };
    virtual bool OpenPicturesDialog(TOpenPicturesDialog& /*Dialog*/) { return false; }
    // The two documents shown side by side while that view is on; false when it is off.
    virtual bool SideBySideDocs(TDoc*& /*A*/, TDoc*& /*B*/) { return false; }
    // The style list of the main window (toolbar box, control board) is refreshed at the
    // next interface refresh.
    virtual void RequestStyleListRefresh() {}
    // The toolbar buttons and boxes that show the Format Brush's stored formats show them
    // again; the brush's stored character format changed.
    virtual void RepaintToolStates() {}
    virtual void FormatBrushFormatChanged() {}
    // ---- end of commands/ParamCommands.cpp ----
    // ---- commands/GotoCommands.cpp: the one-line string prompt -------------------------------
    // Shows a prompt titled Caption editing Text (at most MaxLength characters); OK closes it
    // only when Validate (when given) accepts the text, which tells the user why not. False:
    // cancelled (the default, without a prompt window).
    virtual bool StringPrompt(const std::string& /*Caption*/, std::string& /*Text*/,
                              int32_t /*MaxLength*/,
                              const std::function<bool(const std::string&)>& /*Validate*/) {
        return false;
    }
    // ---- end of commands/GotoCommands.cpp ----
    // ---- EditCommands.cpp: the main window's insert/overwrite mode -----------------------
    // Typing replaces the character after the caret (command 3720 toggles it).
    virtual bool OverwriteMode() { return false; }
    virtual void SetOverwriteMode(bool /*On*/) {}
    // ---- end of EditCommands.cpp ----
    // ---- commands/FontCommands.cpp, commands/SectionCommands.cpp -------------------------
    // The Format Brush's stored format changed: the menus and toolbars that show it, the
    // colour tool buttons and the control board's format palette are drawn anew.
    virtual void RepaintFormatPalette() {}
    // The section highlighted on the control board's sections tab for the document; null
    // when none is (or the board is not shown).
    virtual class TSection* HighlightedSection(TDoc&) { return nullptr; }
    // The document's window takes the keyboard focus.
    virtual void FocusDocWindow(TDoc&) {}
    // ---- end of FontCommands.cpp, SectionCommands.cpp ----
    // ---- FileCommands.cpp: the mouse tool, the program's end and the favourites --------
    // Sets the main window's mouse tool (see ToolMode).
    virtual void SetToolMode(int32_t /*Mode*/) {}
    // Closes the main window, which ends the program (the Exit command).
    virtual void CloseMainWindow() {}
    // The Add to Favorites dialog: Folders are the favourites' folders relative to its root
    // ("" the root itself), Chosen proposes one and receives the choice. False: cancelled.
    virtual bool ShowAddToFavoritesDialog(const std::vector<std::string>& /*Folders*/,
                                          std::string& /*Chosen*/) {
        return false;
    }
    // ---- end of FileCommands.cpp ----
    // ---- commands/ViewCommands.cpp, commands/WindowCommands.cpp: views and windows --------
    // The document map: the heading levels it shows changed (its marks in every open
    // document are cleared and its heading list rebuilt); its font size changed (it is laid
    // out again).
    virtual void DocMapLevelsChanged() {}
    virtual void DocMapUpdateLayout() {}
    // The active document window takes the keyboard focus.
    virtual void FocusActiveDocWindow() {}
    // The regions around the document area (document bar, status bar, control board) are
    // shown or hidden again as the view options now say.
    virtual void ArrangeViewRegions() {}
    // The documents whose windows are in the document area, in the order they were added.
    virtual std::vector<TDoc*> DocWindowDocs() { return {}; }
    // A document window's state (MainWindowNormal, MainWindowMinimized, MainWindowMaximized)
    // and its rectangle in the document area while it is in the normal state.
    struct TDocWindowPlacement {
        int32_t State = MainWindowNormal;
        int32_t Left = 0, Top = 0, Width = 0, Height = 0;
    };
    virtual int32_t DocWindowState(TDoc&) { return MainWindowNormal; }
    virtual TDocWindowPlacement GetDocWindowPlacement(TDoc&) { return {}; }
    virtual void SetDocWindowPlacement(TDoc&, const TDocWindowPlacement&) {}
    virtual void SetDocWindowState(TDoc&, int32_t /*State*/) {}
    // The document windows cascaded (Mode 0), tiled one above the other (1) or side by side
    // (2).
    virtual void ArrangeDocWindows(int /*Mode*/) {}
    // The program comes back from the notification area.
    virtual void RestoreMainFromTray() {}
    // ---- end of commands/ViewCommands.cpp, commands/WindowCommands.cpp ----

    // ----
};

// The installed main-window services; a harmless default object until the main window
// installs its own. SetMainServices(nullptr) puts the default back.
TMainServices& MainServices();
void SetMainServices(TMainServices* Services);

} // namespace mv
