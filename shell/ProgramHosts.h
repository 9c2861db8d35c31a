// The shell's answers to what the lower libraries and the shell's own managers ask of the
// program around them: the document window's keys and commands, the hot-key and command
// managers' documents, the text routines' tool mode and brush, and the message boxes' main
// window. The start-up root installs one of each for the run.
#pragma once

#include "document/Selection.h"
#include "foundation/Links.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "shell/DocDispatcher.h"
#include "shell/HotKeys.h"
#include "shell/MainFormHosts.h"
#include "shell/commands/CommandManager.h"

namespace mv {

// The document window's roles that the shell answers: the main window's (TMainFormWindowHost)
// plus the keys through the hot-key manager, the commands through the command manager and the
// sounds through the sound manager.
class TProgramWindowHost : public TMainFormWindowHost,
                           public TDocWindowKeys,
                           public TDocWindowCommands,
                           public TDocWindowSounds {
public:
    int HandleKey(uint8_t Shift, uint16_t Key) override;
    bool SysKeyDown(TDocForm&, uint16_t Key) override;
    bool SysKeyUp(TDocForm&, uint16_t Key) override;
    bool SysChar(TDocForm&, uint16_t Ch) override;
    bool InAltCodeState() override;
    bool KeyStrokeHandled() override;
    void ClearKeyStrokeHandled() override;
    // The document window's keys feed the toolbars' double-Ctrl switch.
    void ToolbarKey(uint16_t Key, bool Down) override;
    bool Execute(int32_t Command) override;
    bool ExecuteWithParam(int32_t Command, const void* Param) override;
    bool IsCommandEnabled(int32_t Command) override;
    std::string CommandHint(int32_t Command) override;
    // A command's 16 x 16 toolbar image on an olive background (false: it has none).
    bool CommandImage(int32_t Command, platform::TBitmapPixels& Image) override;
    // The 16 x 16 image of an image identifier, from the toolbars' images.
    bool ToolbarImage(int32_t ImageId, platform::TBitmapPixels& Image) override;
    // The command manager hands Click to the commands the context menu runs or asks.
    void WithContextClick(const TContextClick& Click, const std::function<void()>& Show) override;
    WideString CommandMenuCaption(int32_t Command) override;
    void PlayEvent(int32_t Event) override;
    TDoc* ActiveDocument() override;
    TRect MainWindowBounds() override;
    // While a print job runs: the picture of the main window taken as it began.
    const platform::TBitmapPixels* PrintSnapshot(TPoint& ScreenOrigin) override;
    bool StartUpPending() override;
    bool OpenDroppedFiles(TDoc& Doc, const std::vector<std::string>& Files, int Mode) override;
    // Pasted files go in as dropped ones do without Ctrl: pictures as pictures, other files'
    // contents.
    bool InsertDroppedFiles(TDoc& Doc, const std::vector<std::string>& Files) override;
    // The open-document list and the Find / Replace window follow the active document.
    void ActiveDocChanged(TDoc* Doc) override;
};

// The document's view of the shell: the open-document list's answers, the standing Didido
// Vori known as such and pasted, and the main window's typing mode.
class TProgramShellServices : public TDocDispatcherShell,
                              public TClipboardExchange,
                              public TDesktopQueries,
                              public TCommandSink,
                              public TProgressReport {
public:
    void PasteDididoVori(TDoc& Doc) override;
    // A calculation result goes on the clipboard as text with the empty "non-whole words"
    // block, so that pasting it adds no spaces around it.
    void PutCalculationResult(const std::string& Text) override;
    bool OvertypeMode() override;
    // A document on a removable drive can always be saved (the drive may have been changed).
    bool IsRemovableDrive(const std::string& FileName) override;
    // Typed text takes the language of the active keyboard layout, or of the user's locale.
    uint32_t KeyboardLanguage() override;
    uint32_t UserDefaultLocale() override;
    // The document's commands (leaving header and footer editing, print preview) run through
    // the command manager; its long work shows in the main window's progress bar.
    void ExecuteCommand(int32_t Command) override;
    bool ProgressRunning() override;
    void BeginProgress(int32_t Total, const std::string& Message) override;
    void SetProgress(int32_t Done) override;
    void EndProgress(bool Complete) override;
    void SaveProgress() override;
    void RestoreProgress() override;
    void ShowStatusText(const std::string& Text) override;
    // Lets pending events run (Escape among them) and tells whether Escape asked the running
    // cancellable work to stop.
    bool PollCancelRequest() override;
};

// Loading: the open-document list's answers, pasted HTML's source address for the links it
// holds, and the password of an encrypted document: the one kept for the file last previewed,
// else the password dialog.
class TProgramLoadHost : public TDocDispatcherLoadHost {
public:
    std::string ClipboardBaseAddress() override;
    bool QueryOpenPassword(const std::string& FileName, std::string& Password) override;
    // The name in a progress text: shortened to the width the main window gives it.
    std::string ShortenFileName(const std::string& Name) override;
};

// Saving: the main window's answers, and the password dialog of a document saved encrypted.
class TProgramSaveHost : public TMainFormSaveHost {
public:
    bool QueryPasswordForSaving(std::string& Password) override;
};

// The hot-key manager runs commands through the command manager and finds the document in
// the open-document list.
class TProgramHotKeyHost : public THotKeyHost {
public:
    void Execute(int32_t Command) override;
    void ExecuteWithParam(int32_t Command, const void* Param) override;
    bool IsCommandEnabled(int32_t Command) override;
    // A font or highlight colour key changed the tool's colour: the buttons show it.
    void RepaintToolStates() override;
    TDoc* ActiveDoc() override;
    // The document's window takes input (not while a damaged document is reported or the
    // program ends).
    bool CanProcess(TDoc& Doc) override;
    void InsertCharByCode(TDoc& Doc, const std::string& CodeText) override;
    void DblCtrlKeyDown(uint16_t Key) override;
    void DblCtrlKeyUp(uint16_t Key) override;
};

// The command manager finds its document in the open-document list and the key texts in the
// hot-key manager.
class TProgramCommandHost : public TCommandHost {
public:
    TDoc* ActiveDoc() override;
    std::string FirstKeyText(int32_t Command) override;
    void RegisterEscHotKey() override;
    void UnregisterEscHotKey() override;
    std::optional<bool> ReadCanPaste() override;
    bool DididoVoriCollects() override;
    // The toolbar manager and its settings.
    void CloseOverflowWindows() override;
    bool DoubleCtrlSwitch() override;
    bool ToolbarVisible(int Toolbar) override;
    bool LargeButtons() override;
    bool DropDownMenus() override;
    bool ComboBoxHints() override;
    // The New Commands dialog, through the main window's dialog requests.
    void ShowNewCommands(const std::vector<int32_t>& Commands) override;
};

// What the text routines ask of the shell: the main window's tool mode, the Format Brush's
// stored format, the popups and whether the caret went below the window's view.
class TProgramEditHooks : public TEditHooks {
public:
    int ToolMode() override;
    bool GetBrushFormat(TCharFormat& F) override;
    // The colours chosen for the highlighter and the font-colour brush.
    int32_t HighlighterColor() override;
    int32_t FontBrushColor() override;
    void HidePopupWindows() override;
    // A word of the autocorrect options' list of words after which no sentence begins.
    bool IsAbbreviation(uint32_t Lcid, const std::string& Word) override;
};

// The main window's stored state ("State" of "Internal\\MainWnd": 0 normal, 1 minimised,
// 2 maximised) before a start that prints minimised it; -1 for any other start. The options
// keep this state rather than the minimised one.
inline int32_t PrintStartWindowState = -1;

// What the options holder asks of the program: the live state of the managers and windows
// copied into the record before it is written, and taken from it after it was read.
class TProgramOptionsHost : public TOptionsHost {
public:
    TOptionsEnvironment Environment() override;
    void OptionsLoaded(TOptions& O) override;
    // The main window's mouse tool follows the view flags made current.
    void ApplyViewFlags(const TViewFlags& Flags) override;
    // After the options dialog: the colour scheme, the clipboard history's size, the safe-copy
    // interval, the captions, the toolbars and the interface.
    void ApplyOptions(TOptions& O) override;
    void CollectState(TOptions& O, bool WritingIni) override;
    void WriteOtherManagers(TSettingsStorage& S, bool WritingIni) override;
    void WriteAutocorrectManager(TSettingsStorage& S) override;
    // The overused-words finder's stored block, rebuilt from its data once it holds them.
    std::vector<uint8_t> RebuildLangCustomData() override;
    // The language manager's history of the languages used last.
    void ReadLanguageHistory(TSettingsStorage& S) override;
    void WriteLanguageHistory(TSettingsStorage& S) override;
    bool GetListGalleryRtf(std::string& Text) override;
    bool TemplateExists(const std::string& Name) override;
};

// Following a hyperlink: an open document's window comes to the front; with the option on, a
// linked document or picture opens in the program; an address the browser could not take goes
// to the clipboard as text; portable paths are made real.
class TProgramLinkHost : public TLinkHost {
public:
    bool ActivateOpenDoc(const std::string& FileName) override;
    bool OpenHLinksInPlace() override;
    void OpenFileInProgram(const std::string& FileName) override;
    void PutTextOnClipboard(const std::string& Text) override;
    std::string ExpandPortablePath(const std::string& Path) override;
};

// The main window around a message box.
class TProgramMsgDlgHost : public TMsgDlgHost {
public:
    bool ApplicationTerminating() override;
    std::string ApplicationTitle() override;
    void BringLastActivePopupToFront() override;
    bool ApplicationWindowVisible() override;
    void HideApplicationWindow() override;
    void AfterMsgDlg() override;
    // No background spellcheck step runs while a box shows (its modal loop runs the timers);
    // the marks found stay drawn. Boxes inside boxes hold it until the outermost one ends.
    void HoldSpellcheck() override;
    void ReleaseSpellcheck() override;

private:
    int FSpellcheckHolds = 0;
    bool FWasPaused = false;
};

} // namespace mv
