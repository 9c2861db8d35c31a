// The program's frame window: the document area with the document windows, and the places of
// the menu bar, the toolbars, the document bar, the control board and the status bar around it.
// It owns the status bar, the idle pass (with the request flags it carries out) and the timers,
// answers what the shell's units ask of the main window (its roles of TMainServices), answers the
// requests of other instances (its TInstanceReceiver) from the instance channel it listens on,
// keeps its placement in the options and routes keys to the hot-key manager. There is one.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ui/FormBase.h"
#include "platform/base/Types.h"
#include "shell/Instance.h"
#include "shell/MainServices.h"
#include "shell/TrayArea.h"

namespace mv {

struct TMainWndOptions;
class TIdleProcessing;
class TMainStatusBar;
class TMainTimers;
class TDocBar;

namespace platform {
class TMdiClient;
class TPanel;
class TStatusBar;
class TSocketWatch;
class TMainMenu;
class TInstanceServer;
class TTerminationSignal;
} // namespace platform

// The main window's caption as it stood after start-up; UpdateMainCaption builds on it.
extern std::string BaseCaption;
// The origin of the monitor that holds the main window's centre: popups, dialogs and floating
// windows are placed relative to it.
extern int32_t MonitorLeft, MonitorTop;

// Bits of the option "FS_GUI": what full-screen mode keeps.
enum TFullScreenKeep : uint8_t {
    fsgMenu = 0x01,
    fsgToolbars = 0x02,
    fsgRulers = 0x04,
    fsgScrollBars = 0x08,
    fsgControlBoard = 0x10,
    fsgDocBar = 0x20,
    fsgStatusBar = 0x40,
    fsgWorkArea = 0x80,
};

// The smallest width and height of the main window.
constexpr int32_t MainWindowMinSize = 370;

class TMainForm : public TCommandForm,
                  public TInterfaceRefresh,
                  public TProgressDisplay,
                  public TStatusLine,
                  public TWindowModes,
                  public TDocumentBar,
                  public TDocWindowArea,
                  public TMainCommandSink,
                  public TProgramState,
                  public TSoundControl,
                  public TDesktop,
                  public TPrompts,
                  public TToolWindowUpkeep {
public:
    explicit TMainForm(platform::TComponent* AOwner);
    ~TMainForm() override;

    // ---- The regions (later units fill them) --------------------------------------------
    platform::TPanel* ToolbarArea = nullptr;   // the toolbars, at the top
    TDocBar* DocBar = nullptr;                 // the document bar (placed by its option)
    platform::TPanel* ControlBoard = nullptr;  // the control board's place, at the left
    TMainStatusBar* StatusBar = nullptr;       // the status bar, at the bottom
    platform::TMdiClient* MdiClient = nullptr; // the document windows, in the rest

    // ---- State ------------------------------------------------------------------------------
    bool FullScreen = false;
    // Full-screen mode was entered: its geometry is computed afresh at the next placement.
    bool FullScreenRecompute = false;
    int32_t CurrentToolMode = 0;
    // Where the last document window was placed in the cascade.
    TPoint CascadePoint{};
    bool Closing = false;       // during the close query
    bool EndingSession = false; // from a session-end query until the next close query ends
    // The close query allowed closing and put the documents it closed into the options' reload
    // list: the options written after it keep that list.
    bool ReloadListKept = false;
    // The program waits in the notification area (its icon and hidden windows).
    TTrayMode Tray;
    // Typing inserts (false: overwrites); the status bar's mode panel shows it.
    bool InsertMode = true;
    // An unexpected error is being handled: the idle pass and the timers keep still.
    int SoundsMuted = 0;

    // ---- Placement --------------------------------------------------------------------------
    // Applies "Internal\MainWnd": normal state first, then the rectangle, then the state.
    void RestorePlacement();
    // Writes the window state and the restored rectangle into "Internal\MainWnd" (of the
    // options, or of a record being written).
    void SavePlacement();
    void SavePlacementTo(TMainWndOptions& W);
    // The rectangle of the window in its normal state (also while maximised).
    TRect RestoredRect() const { return FRestoredRect; }
    // Records the origin of the monitor that holds the window's centre (MonitorLeft/Top).
    void UpdateMonitorOrigin();
    // The width and height left for document windows.
    TPoint GetDocumentArea();
    // Shows or hides the regions as the options and full-screen mode keep them.
    void ArrangeRegions();
    // The document bar: made with its handlers; shown when Wanted, at the side its options
    // say, with its rows or width (MainFormDocBar.cpp).
    void CreateDocBar();
    void PlaceDocBar(bool Wanted);

    // ---- Caption ------------------------------------------------------------------------------
    void UpdateMainCaption() override;
    // The caption as it would be shown now (BaseCaption, the project, the maximised document).
    std::string MainCaptionText();
    // The caption of a document's window: its shortened file name, marked as a copy,
    // read-only or restored.
    static std::string DocCaptionText(TDoc& Doc);

    // ---- Helpers of other windows --------------------------------------------------------------
    // A file name shortened to 350 pixels of the window's font.
    std::string ShortenFileName(const std::string& FileName);
    // Places Form centred on the main window with its bottom at the window's bottom (or the
    // status bar's height above it).
    void PlaceFormAtBottom(platform::TForm& Form, bool AboveStatusBar);
    // The active document's caret shown or hidden (the go-to window draws over the page).
    void ShowDocCaret();
    void HideDocCaret();

    // ---- What the window owns ----------------------------------------------------------------
    // The idle pass; its Requests are the window's request flags (the interface refresh, the
    // pointer shape, the document bar, the Didido Vori's deferred start ...).
    TIdleProcessing& Idle() { return *FIdle; }
    // The timers, running while the window exists.
    TMainTimers& Timers() { return *FTimers; }

    // ---- Closing ------------------------------------------------------------------------------
    // The close query: asks the open-document list to close every document (each asks its
    // own question); full-screen mode is left before the window closes.
    bool FormCloseQuery();
    // A session end: the same questions; when allowed, the options' window record is saved
    // and every document closed. True: the session may end.
    bool QueryEndSession();
    // The system ends the session (SIGTERM at log-out or shutdown): nothing can be asked any
    // more. Every modified document leaves a safe copy for the next start, the options are
    // saved, the documents close without questions and the program ends cleanly.
    void EndSessionBySignal();
    // A session end that may ask nothing: safe copies, the options, the documents closed
    // (EndSessionBySignal then ends the program).
    void EndSessionWithoutQuestions();
    // The desktop's colours changed: the colour scheme's palettes are read again and every
    // window drawn anew.
    void SystemColorsChanged();
    // Watches for the signal from the event loop (the signal handler only writes a pipe);
    // StopWatchingSessionEnd gives the system's handling back.
    void WatchSessionEnd();
    void StopWatchingSessionEnd();

    // ---- Messages of the program -------------------------------------------------------------
    // The deferred start-up message: start-up is over (the commands new since the last run's
    // version are announced).
    void AfterStart(int32_t ProgramVersion);
    // The tip of the day shows at the next idle pass.
    void RequestTipOfTheDay();
    bool StartupPending() override { return FStartupPending; }
    // The process-wide flag of the unexpected-error handler (shell/Emergency.h).
    bool EmergencyInProgress() override;
    // A program-wide hot key arrived (50: Escape).
    void HotKeyPressed(int32_t Id);
    // The application became active or inactive.
    void ApplicationActivated(bool Active);
    // The clipboard's content changed (our own Copy or Cut, or another program's): the paste
    // test reads the clipboard again and the idle pass collects the new content.
    void ClipboardContentChanged();
    void ServeDeferredHandOvers() override;
    // A key of a control marked for the hot keys (platform::SetHotKeysActive) goes to the
    // hot-key manager; true when it took the key.
    bool RoutedControlKey(platform::TWinControl* Control, int Kind, uint16_t Key,
                          platform::TShiftState Shift);
    // Files dropped on the window from the desktop.
    void DropFiles(const std::vector<std::string>& Files);
    // Dropped files are taken while the option "Drag&Drop" is on.
    void UpdateDropTarget();

    // ---- The instance channel ----------------------------------------------------------------
    // Starts listening for other instances' requests, served from the event loop; false
    // when the channel cannot be made.
    bool StartInstanceServer();
    void StopInstanceServer();
    // Answers every request waiting now.
    void ServeInstanceRequests();
    const std::string& InstanceEndpoint() const;
    // The answer to one request of another instance (what the channel's server sends back).
    int32_t AnswerInstance(uint32_t Code, const std::string& Text);
    // What the answers do.
    void RestoreFromTray();
    void MinimizeToTray();
    void RestoreApplication();
    // Full screen's window: maximised, and over the whole screen unless "FS_GUI" keeps the
    // desktop panels' work area free.
    void ShowFullScreenWindow();
    void MinimizeApplication();
    bool Minimized() const;

    // ---- Document windows --------------------------------------------------------------------
    // The document of the active document window (null: none).
    TDoc* ActiveChildDoc() const;
    bool IsDocWindowMinimized(TDoc& Doc);
    void RestoreDocWindow(TDoc& Doc);
    void MaximizeDocWindow(TDoc& Doc);
    bool ActiveDocWindowMaximized();
    int32_t DocWindowCount() const;
    // The next and the previous document window becomes the active one (Ctrl+F6,
    // Ctrl+Shift+F6).
    void NextDocWindow();
    void PreviousDocWindow();

    // ---- The main-window roles (shell/MainServices.h) -----------------------------------------
    void RequestUpdateUI() override;
    void UpdateUIIfRequested() override;
    void UpdateUI() override;
    void UpdateDocCaptions() override;
    bool FullScreenMode() override { return FullScreen; }
    int32_t ToolMode() override { return CurrentToolMode; }
    bool DocBarVisible() override;
    bool DocBarBuilt() override { return DocBar != nullptr; }
    void UpdateDocBar(bool Rebuild, bool ScrollToActive) override;
    TDoc* DropHoverDoc() override;
    void ShowDocWindow(TDoc& Doc, bool Maximize) override;
    void HideDocWindow(TDoc& Doc) override;
    bool DocWindowMaximized(TDoc& Doc) override;
    bool IsActiveDocWindow(TDoc& Doc) override;
    void ActivateDocWindow(TDoc& Doc) override;
    void FocusDocWindow(TDoc& Doc) override;
    // The command manager drops the brush's style name when its formats changed.
    void FormatBrushFormatChanged() override;
    // The toolbars' button states are computed again at the next idle pass.
    void RepaintToolStates() override;
    // The toolbar's style box lists the styles anew at the next interface refresh.
    void RequestStyleListRefresh() override;
    void UpdateControlBoard() override;
    // The main menu's states and its generated lists (MainMenu.cpp).
    void UpdateMenus() override;
    bool LockUIUpdates(bool Locked) override;
    void UpdateToolbars() override;
    // The active document's view kind brings back its mouse tool (TDocDispatcher).
    void RestoreToolMode(TDoc& Doc) override;
    void SetFullScreenMode(bool On) override;
    void BeginProgress(int32_t Total, const std::string& Message) override;
    void SetProgress(int32_t Done) override;
    void EndProgress() override;
    void SetStatusMode(int Mode) override;
    std::string GetStatusText() override;
    void SetStatusText(const std::string& Text) override;
    void RepaintStatusBar() override;
    void SaveStatusBarState() override;
    void ResetStatusNesting() override;
    // The window's state as MainWindowNormal, MainWindowMinimized or MainWindowMaximized.
    int32_t MainWindowState() override;
    void SetMainWindowState(int32_t State) override;
    // One of the program's windows has the keyboard.
    bool ApplicationActive() override;
    void RestoreStatusBarState() override;
    void SaveProgressState() override;
    void RestoreProgressState() override;
    bool ProgressShown() override;
    void ClearProgressShown() override;
    void UpdateStatusPanels() override;
    void StatusBarBlink(int Phase) override;
    bool DocProjectDialog(bool Save, std::string& FileName) override;
    bool SaveZipDialog(std::string& FileName) override;
    void AddDocBarButton(TDoc& Doc, const std::string& Caption, const std::string& Hint) override;
    void DeleteDocBarButton(TDoc& Doc) override;
    void RequestDocBarRebuild() override;
    void RequestActiveDocButton() override;
    void AllDocumentsClosed() override;
    // The count is the window's own record; the sound manager does the muting.
    void MuteSounds(bool Mute) override;
    void RequestDididoVoriStart() override;
    void RequestNextMisspelling() override;
    bool OpenDocumentDialog(TOpenDocDialog& Dialog) override;
    // MainFormOpenDialogs.cpp: the Open Document dialog for several files at once and the
    // Open Picture dialog, which keeps its last file for the next run.
    bool OpenDocumentsDialog(TOpenDocsDialog& Dialog) override;
    bool OpenPicturesDialog(TOpenPicturesDialog& Dialog) override;
    std::string PictureDlgFileName;
    bool ExecuteCommand(int32_t Command) override;
    bool IsTerminating() override;
    void PostQuit() override;
    // MainFormPrompt.cpp: the one-line string prompt of the bookmark and clip commands.
    bool StringPrompt(const std::string& Caption, std::string& Text, int32_t MaxLength,
                      const std::function<bool(const std::string&)>& Validate) override;
    // EditCommands.cpp: the insert/overwrite mode the status bar shows.
    bool OverwriteMode() override { return !InsertMode; }
    void SetOverwriteMode(bool On) override { InsertMode = !On; }
    // FileCommands.cpp
    void SetToolMode(int32_t Mode) override { CurrentToolMode = Mode; }
    void CloseMainWindow() override { Close(); }
    // ---- FullScreen.cpp: the document windows' places and states for the view and window
    // commands (full screen, cascade and tile, minimise all, window states) ----
    void FocusActiveDocWindow() override;
    void ArrangeViewRegions() override { ArrangeRegions(); }
    std::vector<TDoc*> DocWindowDocs() override;
    int32_t DocWindowState(TDoc& Doc) override;
    TDocWindowPlacement GetDocWindowPlacement(TDoc& Doc) override;
    void SetDocWindowPlacement(TDoc& Doc, const TDocWindowPlacement& Placement) override;
    void SetDocWindowState(TDoc& Doc, int32_t State) override;
    int32_t MinimizedByAllMark(TDoc& Doc) override;
    void SetMinimizedByAllMark(TDoc& Doc, int32_t State) override;
    void DocumentAreaSize(int32_t& Width, int32_t& Height) override;
    bool SideBySideDocs(TDoc*& A, TDoc*& B) override;
    void RearrangeSideBySide() override;
    void RequestSideBySideRearrange() override;
    void SyncSideBySideScroll() override;
    void ArrangeDocWindows(int Mode) override;
    void RestoreMainFromTray() override { RestoreFromTray(); }
    void MinimizeMainToTray() override { MinimizeToTray(); }
    bool InTray() override { return Tray.InTray; }
    void RemoveTrayIcon() override { Tray.RemoveTrayIcon(); }
    // The desktop's recently-used list (other programs' recent-file menus) takes the file.
    void AddToSystemRecentDocs(const std::string& FileName) override;
    // The program becomes the user's application for the extension's files again.
    void ReassociateExtension(const std::string& Ext) override;
    // The list previews' "Full preview" button follows the mouse.
    void UpdateListPreviewButton() override;
    void AddListPreview(TListPreviewEntry& Entry) override;
    void RemoveListPreview(TListPreviewEntry& Entry) override;
    // The interface refresh places the window's regions once, after all of them changed.
    void DisableAlign() override { platform::TWinControl::DisableAlign(); }
    void EnableAlign() override { platform::TWinControl::EnableAlign(); }
    // ---- MainUpkeep.cpp: the idle pass's deferred requests
    // The document window under the pointer sets its pointer shape again.
    void RefreshCursorUnderMouse() override;
    // The status bar's spelling action: the next misspelt or unchecked word after the caret
    // with its spelling menu.
    void ShowSpellingMenuAtCaret() override;
    // The header or footer being edited, with some room around it, is scrolled into view.
    void ScrollHeaderFooterIntoView() override;
    // The overused-words data is unpacked while the user pauses (false: it already was).
    bool PrepareOverusedWordsData() override;
    // ---- end of FullScreen.cpp ----

protected:
    // Keys the main window itself receives go to the hot-key manager.
    void KeyDown(uint16_t& Key, platform::TShiftState Shift) override;
    void KeyUp(uint16_t& Key, platform::TShiftState Shift) override;
    void Resize() override;
    void Moved() override;
    void Notification(platform::TComponent* AComponent, platform::TOperation Operation) override;

private:
    class TAnswers;
    class TFileDrop;
    class TStatusHost;
    void ActiveChildChanged(platform::TForm* Child);
    void TrackPlacement();

    std::unique_ptr<TAnswers> FAnswers;
    std::unique_ptr<TFileDrop> FFileDrop;
    std::unique_ptr<TStatusHost> FStatusHost;
    std::unique_ptr<TIdleProcessing> FIdle;
    std::unique_ptr<TMainTimers> FTimers;
    std::unique_ptr<platform::TInstanceServer> FServer;
    std::unique_ptr<platform::TSocketWatch> FWatch;
    std::unique_ptr<platform::TTerminationSignal> FTermination;
    std::unique_ptr<platform::TSocketWatch> FTerminationWatch;
    // The main menu while full-screen mode hides it.
    platform::TMainMenu* FHiddenMenu = nullptr;
    TRect FRestoredRect{};
    bool FStartupPending = true;
    bool FPlacing = false;
};

// The one main window; null before it is made and after it is gone.
TMainForm* GetMainForm();

// The main window's client area as a picture, taken when a print job begins and kept until it
// ends: while the job lays the document out at the printer's resolution, document windows
// paint their part of this picture. Nothing is taken without a main window.
void CaptureMainFormImage();
void FreeMainFormImage();
// The picture and the screen point of the client area's corner; null when none is held.
const platform::TBitmapPixels* MainFormImage(TPoint& ScreenOrigin);
// The control board's owner fills the main window's place for the board on every interface
// pass (Wanted: the option and the full-screen rule allow the board). Set by the start-up root.
void SetControlBoardUpdater(std::function<void(platform::TPanel& Place, bool Wanted)> Updater);

// What the main window answers process-wide, installed while this object lives: its roles of
// the main services, its idle pass, the keys of controls marked for the hot keys, the
// program-wide hot keys, the clipboard's change notices, the application's activation, and the
// handler of exceptions that escape an event handler. The start-up root makes one once it has built
// the window and lets it go before the window; the roles and handlers go back to their defaults.
class TMainFormInstall {
public:
    explicit TMainFormInstall(TMainForm& Main);
    ~TMainFormInstall();
    TMainFormInstall(const TMainFormInstall&) = delete;
    TMainFormInstall& operator=(const TMainFormInstall&) = delete;

private:
    TMainForm& FMain;
};

} // namespace mv
