// What the shell's units need of the main window (TMainForm): the window itself is built on
// top of them, so they reach it through small role interfaces, one job each, gathered in one
// services object (TMainServices, one pointer per role). The start-up root installs the main
// window's roles once it has built the window; every role not installed is a do-nothing
// instance whose methods have harmless defaults, so the command manager, the hot-key manager
// and the open-document list work in tests without a main window. A new need adds a method to
// the role it belongs to, or a new role.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "platform/base/Types.h"

namespace mv {

namespace platform {
class TCanvas;
class TControl;
} // namespace platform

class TDoc;
class TAutoList;
struct TListLevel;
class TSection;

// Window states of the main window and of the document windows (TWindowModes::MainWindowState,
// TDocWindowArea::DocWindowState).
constexpr int32_t MainWindowNormal = 0, MainWindowMinimized = 1, MainWindowMaximized = 2;

// The interface refresh: requests carried out at idle time and the parts of the refresh.
class TInterfaceRefresh {
public:
    virtual ~TInterfaceRefresh() = default;
    virtual void RequestUpdateUI() {}
    virtual void UpdateUI() {}
    // The refresh a request left waiting for the idle pass runs now (nothing when none waits).
    virtual void UpdateUIIfRequested() {}
    // Holds the interface refresh off (a refresh asked for meanwhile waits for the release) or
    // releases it; returns whether it was held before.
    virtual bool LockUIUpdates(bool /*Locked*/) { return false; }
    virtual void UpdateDocCaptions() {}
    // The main window's caption names the open project or the maximised document as they
    // stand (documents shown and hidden around a command leave it to this refresh).
    virtual void UpdateMainCaption() {}
    // The parts of the interface refresh: the main window's child alignment held off and
    // resumed; menus; toolbars (rebuilt when the shown set changed, then their button
    // states); the active document's mouse tool; the control board; the go-to window's
    // controls.
    virtual void DisableAlign() {}
    virtual void EnableAlign() {}
    virtual void UpdateMenus() {}
    virtual void UpdateToolbars() {}
    virtual void RestoreToolMode(TDoc&) {}
    virtual void UpdateControlBoard() {}
    virtual void UpdateGoToWindow() {}
    // The style list of the main window (toolbar box, control board) is refreshed at the
    // next interface refresh.
    virtual void RequestStyleListRefresh() {}
    // The toolbar buttons and boxes that show the Format Brush's stored formats show them
    // again; the brush's stored character format changed.
    virtual void RepaintToolStates() {}
    virtual void FormatBrushFormatChanged() {}
    // The Format Brush's stored format changed: the menus and toolbars that show it, the
    // colour tool buttons and the control board's format palette are drawn anew.
    virtual void RepaintFormatPalette() {}
    // The regions around the document area (document bar, status bar, control board) are
    // shown or hidden again as the view options now say.
    virtual void ArrangeViewRegions() {}
    // The window under the pointer sets its pointer shape again.
    virtual void RefreshCursorUnderMouse() {}
};

// Holds the main window's interface refresh off for its lifetime and puts back what was before.
class TUIUpdatesLock {
public:
    TUIUpdatesLock();
    ~TUIUpdatesLock();
    TUIUpdatesLock(const TUIUpdatesLock&) = delete;
    TUIUpdatesLock& operator=(const TUIUpdatesLock&) = delete;

private:
    bool Was = false;
};

// The progress display of long operations.
class TProgressDisplay {
public:
    virtual ~TProgressDisplay() = default;
    virtual void BeginProgress(int32_t /*Total*/, const std::string& /*Message*/) {}
    virtual void SetProgress(int32_t /*Done*/) {}
    virtual void EndProgress() {}
    // A progress shown now is kept aside and put back after a nested one.
    virtual void SaveProgressState() {}
    virtual void RestoreProgressState() {}
    virtual bool ProgressShown() { return false; }
    // A progress that an operation left open when it failed no longer counts as shown (the
    // idle pass, whenever the main window is enabled).
    virtual void ClearProgressShown() {}
};

// The status bar: its mode, its single text and its nesting, its panels.
class TStatusLine {
public:
    virtual ~TStatusLine() = default;
    virtual void SetStatusMode(int /*Mode*/) {}
    virtual std::string GetStatusText() { return {}; }
    virtual void SetStatusText(const std::string& /*Text*/) {}
    // The status bar painted now, for work that handles no messages while it runs (the batch
    // conversion's texts).
    virtual void RepaintStatusBar() {}
    // A pair around code that changes the status text for a while (TStatusBarStateScope);
    // background pagination keeps and puts back its texts with it.
    virtual void SaveStatusBarState() {}
    virtual void RestoreStatusBarState() {}
    // The nesting of saved texts starts again from 0 (an operation that failed never put its
    // text back).
    virtual void ResetStatusNesting() {}
    // The status-bar panels shown anew (part of the interface refresh).
    virtual void UpdateStatusPanels() {}
    // A step (0 to 5) of the spellcheck icon's animation.
    virtual void StatusBarBlink(int /*Phase*/) {}
};

// The main window's modes.
class TWindowModes {
public:
    virtual ~TWindowModes() = default;
    // The main window shows a document in full-screen mode (Escape leaves it); on or off (the
    // full-screen command's work).
    virtual bool FullScreenMode() { return false; }
    virtual void SetFullScreenMode(bool /*On*/) {}
    // The main window's mouse tool (0 none, 1 Easy Hand, 2 Format Brush, 3 Magnifying Glass,
    // 4 Highlight, 5 Font Color, 6 pick a format from the document).
    virtual int32_t ToolMode() { return 0; }
    virtual void SetToolMode(int32_t /*Mode*/) {}
    // Typing replaces the character after the caret (command 3720 toggles it).
    virtual bool OverwriteMode() { return false; }
    virtual void SetOverwriteMode(bool /*On*/) {}
    // The main window's window state (MainWindowNormal, MainWindowMinimized,
    // MainWindowMaximized): remembered, minimised while the user is told of an unexpected
    // error, put back after.
    virtual int32_t MainWindowState() { return 0; }
    virtual void SetMainWindowState(int32_t /*State*/) {}
};

// The document bar.
class TDocumentBar {
public:
    virtual ~TDocumentBar() = default;
    // Shown in the current mode (option "DocBar", full-screen layout).
    virtual bool DocBarVisible() { return false; }
    // Whether the document bar has its buttons. Until it has, the bar takes no room and its
    // commands show disabled and unchecked; the options they set are kept as they are.
    virtual bool DocBarBuilt() { return false; }
    // A button added or deleted; the bar rebuilt at the next refresh; the active document's
    // button marked at the next refresh.
    virtual void AddDocBarButton(TDoc&, const std::string& /*Caption*/,
                                 const std::string& /*Hint*/) {}
    virtual void DeleteDocBarButton(TDoc&) {}
    virtual void RequestDocBarRebuild() {}
    virtual void RequestActiveDocButton() {}
    // Rebuilt from the open documents, the active button scrolled into view (part of the
    // interface refresh).
    virtual void UpdateDocBar(bool /*Rebuild*/, bool /*ScrollToActive*/) {}
    // The document under a dragged object on the bar (null: none).
    virtual TDoc* DropHoverDoc() { return nullptr; }
};

// The document windows in the main window's document area.
class TDocWindowArea {
public:
    virtual ~TDocWindowArea() = default;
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
    // Brings the document's window to the front of the document area and makes it active.
    virtual void ActivateDocWindow(TDoc&) {}
    // The document's window, or the active one, takes the keyboard focus.
    virtual void FocusDocWindow(TDoc&) {}
    virtual void FocusActiveDocWindow() {}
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
    // The minimised-by-all mark of a document's window (Minimize All): the state the window
    // had before, -1 without the mark; it lives and dies with the window.
    virtual int32_t MinimizedByAllMark(TDoc&) { return -1; }
    virtual void SetMinimizedByAllMark(TDoc&, int32_t /*State*/) {}
    // The document windows cascaded (Mode 0), tiled one above the other (1) or side by side
    // (2).
    virtual void ArrangeDocWindows(int /*Mode*/) {}
    // The width and height left for document windows.
    virtual void DocumentAreaSize(int32_t& Width, int32_t& Height) { Width = Height = 0; }
    // The two documents shown side by side while that view is on; false when it is off.
    virtual bool SideBySideDocs(TDoc*& /*A*/, TDoc*& /*B*/) { return false; }
    // Deferred requests the idle pass carries out: the side-by-side pair arranged again; the
    // other document of a synchronised pair scrolled to the active one's place.
    virtual void RearrangeSideBySide() {}
    virtual void SyncSideBySideScroll() {}
    // Asks the idle pass for RearrangeSideBySide (the document area changes size first).
    virtual void RequestSideBySideRearrange() {}
};

// Runs the commands of the command manager.
class TMainCommandSink {
public:
    virtual ~TMainCommandSink() = default;
    // False when none ran (no command manager).
    virtual bool ExecuteCommand(int32_t /*Command*/) { return false; }
};

// The program's run: its process-wide states and its end.
class TProgramState {
public:
    virtual ~TProgramState() = default;
    virtual bool IsTerminating() { return false; }
    // Ends the main loop when it next looks (printing from the command line).
    virtual void PostQuit() {}
    // Closes the main window, which ends the program (the Exit command).
    virtual void CloseMainWindow() {}
    // The process-wide states that hold background work off: start-up not finished yet (the
    // after-start message ends it) and an unexpected error being handled.
    virtual bool StartupPending() { return false; }
    virtual bool EmergencyInProgress() { return false; }
    // The main window exists; it is enabled (no modal window over it).
    virtual bool HasMainWindow() { return true; }
    virtual bool MainWindowEnabled() { return true; }
    // One of the program's windows has the focus.
    virtual bool ApplicationActive() { return true; }
    // Opens the files another start handed over while a modal window was shown.
    virtual void ServeDeferredHandOvers() {}
    // The deferred start of the Didido Vori (the idle handler runs it).
    virtual void RequestDididoVoriStart() {}
    // The program comes to the front and its next idle pass moves to the next misspelling
    // after the caret and opens the spelling menu there ("Show next misspelling").
    virtual void RequestNextMisspelling() {}
};

// The program's sounds.
class TSoundControl {
public:
    virtual ~TSoundControl() = default;
    // Sounds off (and on again) around start-up questions and the new document at start-up.
    virtual void MuteSounds(bool /*Mute*/) {}
};

// What the program shares with the desktop.
class TDesktop {
public:
    virtual ~TDesktop() = default;
    // The desktop's recent-documents list takes a file.
    virtual void AddToSystemRecentDocs(const std::string& /*FileName*/) {}
    // The program registers itself again for files of an extension (with its dot).
    virtual void ReassociateExtension(const std::string& /*Ext*/) {}
    // The notification area: the program waits there; the icon is taken away; the program
    // comes back from it.
    virtual bool InTray() { return false; }
    virtual void RemoveTrayIcon() {}
    virtual void RestoreMainFromTray() {}
    virtual void MinimizeMainToTray() {}
    // The main window watches the clipboard again (its watch seemed lost).
    virtual void RejoinClipboardChain() {}
};

// The main window's dialogs and prompts. Each returns false when cancelled (the default,
// without a window).
class TPrompts {
public:
    virtual ~TPrompts() = default;
    // The Open Document dialog: the title, the folder it opens in and the file name (in:
    // proposed, out: the chosen full path); TemplatePreview: the preview follows the option
    // "TemplateDlgPreview" instead of "OpenDlgPreview".
    struct TOpenDocDialog {
        std::string Title, Folder, FileName;
        bool TemplatePreview = false;
    };
    virtual bool OpenDocumentDialog(TOpenDocDialog& /*Dialog*/) { return false; }
    // The Open Document dialog for opening documents: several files may be chosen; the "Open
    // as read-only" box is offered when asked. Folder: where it opens ("": where it was
    // last). FilterIndex comes back 1-based.
    struct TOpenDocsDialog {
        // The dialog's title for this showing (empty: "Open Document").
        std::string Title;
        std::string Folder;
        bool OfferReadOnly = false;
        std::vector<std::string> Files;
        int32_t FilterIndex = 0;
        bool ReadOnly = false;
    };
    virtual bool OpenDocumentsDialog(TOpenDocsDialog& /*Dialog*/) { return false; }
    // The Open Picture dialog. Folder (its file name cleared) when not empty; otherwise
    // DefaultFolder when the dialog has no file name yet. FilterIndex (1-based) is the picture
    // kind plus one.
    struct TOpenPicturesDialog {
        std::string Folder, DefaultFolder;
        std::vector<std::string> Files;
        int32_t FilterIndex = 0;
    };
    virtual bool OpenPicturesDialog(TOpenPicturesDialog& /*Dialog*/) { return false; }
    // A one-line prompt titled Caption editing Text (at most MaxLength characters); OK
    // closes it only when Validate (when given) accepts the text, which tells the user why
    // not.
    virtual bool StringPrompt(const std::string& /*Caption*/, std::string& /*Text*/,
                              int32_t /*MaxLength*/,
                              const std::function<bool(const std::string&)>& /*Validate*/) {
        return false;
    }
    // The open and save dialogs of document projects: FileName proposes a file (the save
    // dialog's folder and name) and receives the choice.
    virtual bool DocProjectDialog(bool /*Save*/, std::string& /*FileName*/) { return false; }
    // The Save-as-Zip dialog: FileName proposes the archive's name and receives the choice.
    virtual bool SaveZipDialog(std::string& /*FileName*/) { return false; }
};

// The list previews (list-format miniatures) that offer a full preview of their items.
// An item of a preview under the mouse: the button's screen point, the item's data and the
// full preview's rectangle (its size; Left and Top: its offset from the button's point).
struct TListPreviewHit {
    TPoint ButtonPos{};
    int32_t ItemData = 0;
    TRect FullRect{};
};

struct TListPreviewEntry {
    platform::TControl* Control = nullptr;
    // The item at a client point of the control; false when the point is on none.
    std::function<bool(TPoint ClientPos, TListPreviewHit& Hit)> HitTest;
    // Draws the full preview of an item with its top-left corner at (0, 0).
    std::function<void(platform::TCanvas& Canvas, const TListPreviewHit& Hit)> Paint;
};

// The tool windows' upkeep: deferred requests the idle pass carries out and the timers' 100 ms
// upkeep.
class TToolWindowUpkeep {
public:
    virtual ~TToolWindowUpkeep() = default;
    // The edited header or footer scrolled into view; the toolbar manager's mark of a just
    // opened overflow window cleared; the list-preview button; the spelling menu at the caret;
    // the overused-words data unpacked ahead of use (false: nothing left to do). (The clip
    // library's panel draws its preview itself when its highlighted clip changes.)
    virtual void ScrollHeaderFooterIntoView() {}
    virtual void UpdateListPreviewButton() {}
    virtual void ShowSpellingMenuAtCaret() {}
    virtual bool PrepareOverusedWordsData() { return false; }
    // A control showing list miniatures registers its entry while it exists; the idle pass
    // offers the "Full preview" button over its cramped items.
    virtual void AddListPreview(TListPreviewEntry& /*Entry*/) {}
    virtual void RemoveListPreview(TListPreviewEntry& /*Entry*/) {}
};

// The panels beside the document area: the document map, the control board's sections tab and
// the list gallery.
class TSidePanels {
public:
    virtual ~TSidePanels() = default;
    // The document map: the heading levels it shows changed (its marks in every open
    // document are cleared and its heading list rebuilt); its font size changed (it is laid
    // out again).
    virtual void DocMapLevelsChanged() {}
    virtual void DocMapUpdateLayout() {}
    // The section highlighted on the control board's sections tab for the document; null
    // when none is (or the board is not shown).
    virtual TSection* HighlightedSection(TDoc&) { return nullptr; }
    // A bookmark just made becomes the document's highlighted bookmark on the bookmarks tab.
    virtual void HighlightBookmark(TDoc&, const std::string& /*Name*/) {}
    // The list gallery's definitions of one kind (0 bulleted, 1 numbered, 2 outline), built
    // on first use; empty while there is no gallery.
    virtual std::vector<const TAutoList*> ListGallery(int /*Kind*/) { return {}; }
    // The list gallery as RTF for the settings; false when it was not built in this run.
    virtual bool ListGalleryRtf(std::string& /*Text*/) { return false; }
    // The bullet choosers: a character with the symbol picker, a picture file loaded into Doc
    // as the level's picture bullet; false when nothing was chosen.
    virtual bool ChooseBulletSymbol(TListLevel& /*Level*/) { return false; }
    virtual bool ChooseBulletPicture(TListLevel& /*Level*/, TDoc& /*Doc*/) { return false; }
    // New options or colours were applied (or the options reloaded): the side panels that
    // draw with them are drawn again.
    virtual void RefreshControlBoardPanels() {}
};

// The dialogs above the shell that its own commands ask for (the start-up root installs the
// panels' answers). Each returns false when cancelled (the default, without the dialogs).
class TDialogRequests {
public:
    virtual ~TDialogRequests() = default;
    // The Add to Favorites dialog: Folders are the favourites' folders relative to its root
    // ("" the root itself), Chosen proposes one and receives the choice.
    virtual bool ShowAddToFavoritesDialog(const std::vector<std::string>& /*Folders*/,
                                          std::string& /*Chosen*/) {
        return false;
    }
    // The chooser among the open documents (Exclude left out) titled Caption; null when
    // cancelled. View Side by Side asks it with more than two documents open.
    virtual TDoc* ChooseOpenDocument(const std::string& /*Caption*/, TDoc* /*Exclude*/,
                                     int32_t /*HelpTopic*/) {
        return nullptr;
    }
    // The list formatting of a style of the document (the Bullets and Numbering dialog on the
    // style's list); on OK the style sheet changes as one undoable step.
    virtual void EditStyleListFormat(TDoc&, int32_t /*Style*/) {}
    // The New Commands dialog, listing the command manager's NewCommands.
    virtual void ShowNewCommandsDialog() {}
    // The last document closed: the tool windows that work on a document (Insert Symbol,
    // Go To, Overused Words) go out of sight.
    virtual void HideDocumentToolWindows() {}
};

// The main-window services: one role each. An unset (null) role is served by a do-nothing
// instance once installed.
struct TMainServices {
    TInterfaceRefresh* Refresh = nullptr;
    TProgressDisplay* Progress = nullptr;
    TStatusLine* Status = nullptr;
    TWindowModes* Modes = nullptr;
    TDocumentBar* DocBar = nullptr;
    TDocWindowArea* Windows = nullptr;
    TMainCommandSink* Commands = nullptr;
    TProgramState* Program = nullptr;
    TSoundControl* Sounds = nullptr;
    TDesktop* Desktop = nullptr;
    TPrompts* Prompts = nullptr;
    TToolWindowUpkeep* Upkeep = nullptr;
    TSidePanels* Panels = nullptr;
    TDialogRequests* Dialogs = nullptr;
};

// The installed services, every role set. SetMainServices replaces them all; each null role
// becomes its do-nothing instance, so SetMainServices({}) puts every default back.
const TMainServices& MainServices();
void SetMainServices(const TMainServices& Services);

// Every role slot of the services, for code that treats them all alike.
inline constexpr auto MainServiceSlots =
    std::make_tuple(&TMainServices::Refresh, &TMainServices::Progress, &TMainServices::Status,
                    &TMainServices::Modes, &TMainServices::DocBar, &TMainServices::Windows,
                    &TMainServices::Commands, &TMainServices::Program, &TMainServices::Sounds,
                    &TMainServices::Desktop, &TMainServices::Prompts, &TMainServices::Upkeep,
                    &TMainServices::Panels, &TMainServices::Dialogs);

// The services an object answers: every role it implements points at it, the others stay
// unset.
template <class T> constexpr TMainServices RolesOf(T& Object) {
    TMainServices S;
    std::apply(
        [&](auto... Slot) {
            auto Answer = [&]<class TRole>(TRole*& Role) {
                if constexpr (std::is_base_of_v<TRole, T>) Role = &Object;
            };
            (Answer(S.*Slot), ...);
        },
        MainServiceSlots);
    return S;
}

} // namespace mv
