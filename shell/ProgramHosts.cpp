/*
 * Connects the host interfaces of the document windows, commands, hot keys, options, message
 * boxes, loading, saving and links to the program's managers and main window. Much of it forwards
 * a call in one step; the rest converts text, chooses a fallback or keeps an order of calls.
 * Options travel both ways: OptionsLoaded and ApplyOptions hand them out to the managers, and
 * CollectState gathers the live state back into them. The main window may be absent, so each use
 * of GetMainForm tests for null first.
 */
#include "shell/ProgramHosts.h"

#include <algorithm>
#include <filesystem>

#include "document/Doc.h"
#include "docwindow/Clipboard.h"
#include "docwindow/DididoVori.h"
#include "docwindow/DocForm.h"
#include "docwindow/FindReplaceForm.h"
#include "files/RtfReader.h"
#include "files/ui/EncPswdForOpening.h"
#include "files/ui/EncPswdForSaving.h"
#include "foundation/Colors.h"
#include "foundation/Files.h"
#include "foundation/Languages.h"
#include "foundation/Options.h"
#include "foundation/ProgramVersion.h"
#include "foundation/Settings.h"
#include "foundation/TextUtils.h"
#include "layout/DocLayout.h"
#include "layout/Printing.h"
#include "platform/base/Encoding.h"
#include "platform/system/Keyboard.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Forms.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/Keys.h"
#include "proofing/Autocorrect.h"
#include "proofing/OverusedWords.h"
#include "shell/DocDispatcher.h"
#include "shell/MainForm.h"
#include "shell/MainServices.h"
#include "shell/MainTimers.h"
#include "shell/StatusBar.h"
#include "shell/ToolbarImages.h"
#include "shell/ToolbarManager.h"

namespace mv {

namespace {

// The shift bits of the hot-key manager for the modifier keys held now.
uint8_t HeldShiftBits() {
    // VK_MENU is the Alt key. The bits combine, so Ctrl and Shift held together give kcCtrl |
    // kcShift.
    return uint8_t((platform::IsKeyDown(platform::VK_SHIFT) ? kcShift : 0) |
                   (platform::IsKeyDown(platform::VK_MENU) ? kcAlt : 0) |
                   (platform::IsKeyDown(platform::VK_CONTROL) ? kcCtrl : 0));
}

// The three system-key handlers take the same message, so the one to call comes as a pointer to
// member. The answer is whatever the handler leaves in Msg.Result; the callers read anything but
// zero as handled.
int32_t SendSysKey(void (THotKeyManager::*Handler)(THotKeyMessage&), uint16_t Key) {
    THotKeyMessage Msg;
    Msg.Key = Key;
    Msg.Shift = HeldShiftBits();
    (GetHotKeyManager().*Handler)(Msg);
    return Msg.Result;
}

} // namespace

// ---- TProgramWindowHost ----------------------------------------------------------------------

int TProgramWindowHost::HandleKey(uint8_t Shift, uint16_t Key) {
    // Ctrl+F6 and Ctrl+Shift+F6 go to the next and the previous document window, as in any
    // frame of several document windows, before the hot keys see the stroke.
    if (Key == platform::VK_F6 && (Shift & (kcCtrl | kcAlt)) == kcCtrl)
        if (TMainForm* M = GetMainForm(); M && M->DocWindowCount() > 1) {
            // The test above leaves Shift out of its mask, so both directions arrive here and
            // Shift picks between them.
            if (Shift & kcShift)
                M->PreviousDocWindow();
            else
                M->NextDocWindow();
            return 1;
        }
    // With Alt held as well, or with a single document window, Ctrl+F6 comes here like any other
    // stroke and can still act as a hot key.
    return GetHotKeyManager().HandleKey(Shift, Key);
}
bool TProgramWindowHost::SysKeyDown(TDocForm&, uint16_t Key) {
    return SendSysKey(&THotKeyManager::WMSysKeyDown, Key) != 0;
}
// Key presses and releases both have to be passed on. TProgramHotKeyHost feeds the same pair of
// toolbar methods from the hot-key side.
void TProgramWindowHost::ToolbarKey(uint16_t Key, bool Down) {
    if (Down)
        GetToolbarManager().DblCtrlKeyDown(Key, HeldShiftBits());
    else
        GetToolbarManager().DblCtrlKeyUp(Key, HeldShiftBits());
}
bool TProgramWindowHost::SysKeyUp(TDocForm&, uint16_t Key) {
    return SendSysKey(&THotKeyManager::WMSysKeyUp, Key) != 0;
}
bool TProgramWindowHost::SysChar(TDocForm&, uint16_t Ch) {
    return SendSysKey(&THotKeyManager::WMSysChar, Ch) != 0;
}
bool TProgramWindowHost::InAltCodeState() {
    return GetHotKeyManager().AltCodeActive;
}
// Reading the flag does not reset it: it stays set in the hot-key manager until
// ClearKeyStrokeHandled or the manager itself changes it.
bool TProgramWindowHost::KeyStrokeHandled() {
    return GetHotKeyManager().KeyHandled;
}
void TProgramWindowHost::ClearKeyStrokeHandled() {
    GetHotKeyManager().KeyHandled = false;
}
bool TProgramWindowHost::Execute(int32_t Command) {
    return GetCommandManager().Execute(Command);
}
bool TProgramWindowHost::ExecuteWithParam(int32_t Command, const void* Param) {
    return GetCommandManager().ExecuteWithParam(Command, Param);
}
bool TProgramWindowHost::IsCommandEnabled(int32_t Command) {
    return GetCommandManager().IsCommandEnabled(Command);
}
std::string TProgramWindowHost::CommandHint(int32_t Command) {
    return GetCommandManager().GetCommandHint(Command, false);
}
bool TProgramWindowHost::CommandImage(int32_t Command, platform::TBitmapPixels& Image) {
    TToolbarButtonImages& Images = GetToolbarManager().GetButtonImages();
    // The images are loaded before the lookup, since the index is searched for among them. Image
    // is left untouched when the command has none.
    Images.LoadImages(false);
    if (Images.ImageIndexOf(Command) < 0) return false;
    Image = Images.CommandImage(Command);
    return true;
}
bool TProgramWindowHost::ToolbarImage(int32_t ImageId, platform::TBitmapPixels& Image) {
    TToolbarButtonImages& Images = GetToolbarManager().GetButtonImages();
    Images.LoadImages(false);
    const int32_t Index = Images.ImageIndexOf(ImageId);
    // The index is checked against the image list as well, because it is used there directly. A
    // picture that is found but empty also counts as none, though Image has been overwritten by
    // then.
    if (Index < 0 || !Images.Images() || Index >= Images.Images()->Count()) return false;
    Image = Images.Images()->Image(Index);
    return !Image.Empty();
}
void TProgramWindowHost::WithContextClick(const TContextClick& Click,
                                          const std::function<void()>& Show) {
    // The click is in force for as long as Scope lives, so Show has to finish its work before it
    // returns. Scope needs its name: an unnamed object would be destroyed before Show runs.
    TContextClickScope Scope(GetCommandManager(), Click);
    Show();
}
WideString TProgramWindowHost::CommandMenuCaption(int32_t Command) {
    // The command manager gives 8-bit text in the system code page, which has to be widened for
    // the menu.
    return platform::AnsiToWideAcp(GetCommandManager().GetCommandMenuText(Command));
}
void TProgramWindowHost::PlayEvent(int32_t Event) {
    // The mv:: is needed: without it the name would find this method, which would call itself
    // without end.
    mv::PlayEvent(Event);
}
TDoc* TProgramWindowHost::ActiveDocument() {
    return GetActiveDoc();
}
TRect TProgramWindowHost::MainWindowBounds() {
    TMainForm* M = GetMainForm();
    // Without a main window the caller gets an empty rectangle, not an error.
    return M ? M->BoundsRect() : TRect{};
}
const platform::TBitmapPixels* TProgramWindowHost::PrintSnapshot(TPoint& ScreenOrigin) {
    // Null outside printing, in which case ScreenOrigin is not set either.
    return PrintingInProgress ? MainFormImage(ScreenOrigin) : nullptr;
}
bool TProgramWindowHost::StartUpPending() {
    TMainForm* M = GetMainForm();
    return M && M->StartupPending();
}
bool TProgramWindowHost::OpenDroppedFiles(TDoc& Doc, const std::vector<std::string>& Files,
                                          int Mode) {
    // The files go in at the caret of the document they were dropped on.
    TDocDispatcher& D = GetDocDispatcher();
    if (GetActiveDoc() != &Doc) D.ActivateDocument(Doc);
    // Activation may not succeed, so the active document is asked for again. Going on regardless
    // would send the files to another document.
    if (GetActiveDoc() != &Doc) return false;
    // Success is judged by the document's operation serial, not by an answer from the dispatcher.
    // If it is 41 before and 42 after, something was done to Doc and the result is true; if it is
    // still 41, the drop left Doc alone and the result is false.
    const uint32_t Before = Doc.GetLastOperationSerial();
    D.OpenDroppedFiles(Files, Mode);
    return Doc.GetLastOperationSerial() != Before;
}

bool TProgramWindowHost::InsertDroppedFiles(TDoc& Doc, const std::vector<std::string>& Files) {
    return OpenDroppedFiles(Doc, Files, 1);
}

void TProgramWindowHost::ActiveDocChanged(TDoc* Doc) {
    // The base class's own handling still has to run; the override only adds the find window,
    // which may not exist.
    TMainFormWindowHost::ActiveDocChanged(Doc);
    if (TFindReplaceForm* Find = FindReplaceForm()) Find->ActiveDocChanged();
}

// ---- TProgramShellServices, TProgramLoadHost --------------------------------------------------

void TProgramShellServices::PasteDididoVori(TDoc& Doc) {
    PasteStandingDididoVori(Doc);
}
void TProgramShellServices::PutCalculationResult(const std::string& Text) {
    // The result is 8-bit text of the user's code page; the clipboard carries UTF-8.
    const std::string Utf8 = platform::WideToUtf8(platform::AnsiToWideAcp(Text));
    // Both formats go in with one call, so they make up a single clipboard content. The
    // parentheses in the second vector matter: (1, 0) is one byte of value 0, while braces would
    // make two bytes.
    platform::SetClipboardItems({{cf::Text, std::vector<uint8_t>(Utf8.begin(), Utf8.end())},
                                 {cf::NonWholeWords, std::vector<uint8_t>(1, 0)}});
}
bool TProgramShellServices::OvertypeMode() {
    return MainServices().Modes->OverwriteMode();
}
bool TProgramShellServices::IsRemovableDrive(const std::string& FileName) {
    return IsRemovableDrivePath(FileName);
}
uint32_t TProgramShellServices::KeyboardLanguage() {
    // The low word of a keyboard layout value is its language identifier: 0x04070409 gives 0x0409.
    return platform::GetActiveKeyboardLayout() & 0xFFFF;
}
uint32_t TProgramShellServices::UserDefaultLocale() {
    return platform::UserDefaultLcid();
}
void TProgramShellServices::ExecuteCommand(int32_t Command) {
    MainServices().Commands->ExecuteCommand(Command);
}
bool TProgramShellServices::ProgressRunning() {
    return MainServices().Progress->ProgressShown();
}
void TProgramShellServices::BeginProgress(int32_t Total, const std::string& Message) {
    MainServices().Progress->BeginProgress(Total, Message);
}
void TProgramShellServices::SetProgress(int32_t Done) {
    MainServices().Progress->SetProgress(Done);
}
// The progress display is closed in the same way whether the work was completed or broken off.
void TProgramShellServices::EndProgress(bool /*Complete*/) {
    MainServices().Progress->EndProgress();
}
void TProgramShellServices::SaveProgress() {
    MainServices().Progress->SaveProgressState();
}
void TProgramShellServices::RestoreProgress() {
    MainServices().Progress->RestoreProgressState();
}
void TProgramShellServices::ShowStatusText(const std::string& Text) {
    // Setting the mode repaints the bar at once, so the text is set first.
    TStatusLine& Status = *MainServices().Status;
    Status.SetStatusText(Text);
    Status.SetStatusMode(smSimpleText);
}
bool TProgramShellServices::PollCancelRequest() {
    // Outside a cancellable run nobody listens for Escape: nothing to poll.
    TCommandManager& Commands = GetCommandManager();
    if (!Commands.CancellableRun()) return false;
    // Lets a waiting Escape key arrive before the question is asked. Other messages are handled
    // too, so the caller must be ready for program code to run inside this call; the main window's
    // timers are held back by TMainTimers::MayAct.
    if (platform::Application) platform::Application->ProcessMessages();
    return Commands.CancelRequested();
}
std::string TProgramLoadHost::ShortenFileName(const std::string& Name) {
    TMainForm* Main = GetMainForm();
    // Without a main window to shorten it, the name is returned whole.
    return Main ? Main->ShortenFileName(Name) : Name;
}
std::string TProgramLoadHost::ClipboardBaseAddress() {
    return ClipboardManager().PasteSourceUrl();
}

bool TProgramLoadHost::QueryOpenPassword(const std::string& /*FileName*/, std::string& Password) {
    return mv::QueryPasswordForOpening(Password);
}

// ---- TProgramLinkHost --------------------------------------------------------------------------

bool TProgramLinkHost::ActivateOpenDoc(const std::string& FileName) {
    TDoc* Doc = GetDocDispatcher().FindDoc(FileName, true);
    // False means that the file is not open and nothing was activated, so the caller still has to
    // open it.
    if (!Doc) return false;
    GetDocDispatcher().ActivateDocument(*Doc);
    return true;
}

bool TProgramLinkHost::OpenHLinksInPlace() {
    return Options.LoadSave.OpenHLinksInPlace;
}

void TProgramLinkHost::OpenFileInProgram(const std::string& FileName) {
    GetDocDispatcher().OpenFile(FileName);
}

void TProgramLinkHost::PutTextOnClipboard(const std::string& Text) {
    // The text is UTF-8 here, unlike that of PutCalculationResult, which comes in the user's code
    // page.
    ClipboardManager().SetText(platform::Utf8ToWide(Text));
}

std::string TProgramLinkHost::ExpandPortablePath(const std::string& Path) {
    // Qualified with mv:: so that the free function is called and not this method again.
    return mv::ExpandPortablePath(Path);
}

// ---- TProgramSaveHost --------------------------------------------------------------------------

bool TProgramSaveHost::QueryPasswordForSaving(std::string& Password) {
    // As in ExpandPortablePath, the mv:: keeps the method from calling itself.
    return mv::QueryPasswordForSaving(Password);
}

// ---- TProgramHotKeyHost ----------------------------------------------------------------------

void TProgramHotKeyHost::Execute(int32_t Command) {
    // The command manager's answer is dropped, since this interface has no way to report it.
    GetCommandManager().Execute(Command);
}
void TProgramHotKeyHost::ExecuteWithParam(int32_t Command, const void* Param) {
    GetCommandManager().ExecuteWithParam(Command, Param);
}
bool TProgramHotKeyHost::IsCommandEnabled(int32_t Command) {
    return GetCommandManager().IsCommandEnabled(Command);
}
void TProgramHotKeyHost::RepaintToolStates() {
    MainServices().Refresh->RepaintToolStates();
}
TDoc* TProgramHotKeyHost::ActiveDoc() {
    return GetActiveDoc();
}
bool TProgramHotKeyHost::CanProcess(TDoc& Doc) {
    // The cast gives null both for a document without a window and for a window of another kind;
    // either way the document cannot process keys.
    const auto* Form = dynamic_cast<const TDocForm*>(Doc.Window());
    return Form && Form->CanProcess();
}
void TProgramHotKeyHost::InsertCharByCode(TDoc& Doc, const std::string& CodeText) {
    if (auto* Form = dynamic_cast<TDocForm*>(Doc.Window())) Form->InsertCharByCode(CodeText);
}

// ---- TProgramCommandHost ---------------------------------------------------------------------

void TProgramHotKeyHost::DblCtrlKeyDown(uint16_t Key) {
    GetToolbarManager().DblCtrlKeyDown(Key, HeldShiftBits());
}
void TProgramHotKeyHost::DblCtrlKeyUp(uint16_t Key) {
    GetToolbarManager().DblCtrlKeyUp(Key, HeldShiftBits());
}

TDoc* TProgramCommandHost::ActiveDoc() {
    return GetActiveDoc();
}
std::string TProgramCommandHost::FirstKeyText(int32_t Command) {
    const std::vector<KeyCode> Keys = GetHotKeyManager().GetCommandKeys(Command);
    // A command may have several keys; only the first is given as text, and a command without keys
    // gives an empty string.
    return Keys.empty() ? std::string() : GetHotKeyManager().KeyCodeToText(Keys.front());
}
void TProgramCommandHost::RegisterEscHotKey() {
    GetHotKeyManager().RegisterEscHotKey();
}
void TProgramCommandHost::UnregisterEscHotKey() {
    GetHotKeyManager().UnregisterEscHotKey();
}
std::optional<bool> TProgramCommandHost::ReadCanPaste() {
    TClipboardManager& Clipboard = ClipboardManager();
    // An unopened clipboard gives no value instead of false, so the caller can tell "not known
    // now" from "nothing to paste". Once Open has succeeded, Close must follow on each way out.
    if (!Clipboard.Open()) return std::nullopt;
    const bool Can = Clipboard.CanPaste();
    Clipboard.Close();
    return Can;
}
bool TProgramCommandHost::DididoVoriCollects() {
    return Options.View.DididoVori;
}
void TProgramCommandHost::CloseOverflowWindows() {
    // The manager is asked for only if it exists; without one there are no overflow windows to
    // close.
    if (ToolbarManagerExists()) GetToolbarManager().CloseOverflowWindows();
}
bool TProgramCommandHost::DoubleCtrlSwitch() {
    return GetToolbarManager().Settings.DblCtrl;
}
bool TProgramCommandHost::ToolbarVisible(int Toolbar) {
    // The range is tested first because the index goes straight to the stored settings. A number
    // outside it counts as a hidden toolbar.
    return Toolbar >= 0 && Toolbar < StoredToolbarCount &&
           GetToolbarManager().Settings.Toolbar(Toolbar).Visible;
}
bool TProgramCommandHost::LargeButtons() {
    return GetToolbarManager().Settings.LargeButtons;
}
bool TProgramCommandHost::DropDownMenus() {
    return GetToolbarManager().Settings.DropDownMenus;
}
bool TProgramCommandHost::ComboBoxHints() {
    return GetToolbarManager().Settings.ComboBoxHints;
}
void TProgramCommandHost::ShowNewCommands(const std::vector<int32_t>& /*Commands*/) {
    MainServices().Dialogs->ShowNewCommandsDialog();
}

// ---- TProgramEditHooks -----------------------------------------------------------------------

bool TProgramEditHooks::IsAbbreviation(uint32_t Lcid, const std::string& Word) {
    const std::vector<std::string>& List = GetAutocorrectManager().GetLangOptions(Lcid).CapSentEx;
    // Entries are compared under the rules of the word's own locale, not byte by byte. An empty
    // list gives false.
    return std::any_of(List.begin(), List.end(), [&](const std::string& Entry) {
        return SameTextForLocale(Lcid, Entry, Word);
    });
}

int TProgramEditHooks::ToolMode() {
    return MainServices().Modes->ToolMode();
}
bool TProgramEditHooks::GetBrushFormat(TCharFormat& F) {
    // F keeps its old contents when no format has been picked up, so the caller must look at the
    // result before using it.
    if (!FontFormatClipboard.Filled) return false;
    F = FontFormatClipboard.CharFormat;
    return true;
}
int32_t TProgramEditHooks::HighlighterColor() {
    return Options.Internal.HiliteCol;
}
int32_t TProgramEditHooks::FontBrushColor() {
    return Options.Internal.FontCol;
}
void TProgramEditHooks::HidePopupWindows() {
    GetCommandManager().Host().HidePopupWindows();
}

// ---- TProgramOptionsHost ----------------------------------------------------------------------

TOptionsEnvironment TProgramOptionsHost::Environment() {
    // The version that runs: the last-run version when none is stored (a first start is no
    // upgrade), and the one stored at shutdown.
    TOptionsEnvironment Env = TOptionsHost::Environment();
    Env.Version = VersionStringToNumber(ProgramVersionText);
    return Env;
}

// The clipboard history keeps "DocsToKeep" items while "ClprdHstr" is on, none otherwise.
void ApplyClipboardHistorySize(const TOptions& O) {
    ClipboardManager().SetHistorySize(O.Edit.ClprdHstr ? O.General.DocsToKeep : 0);
}

// Passes freshly loaded options on to the managers. It asks for no main window; the window's share
// is done in ApplyOptions.
void TProgramOptionsHost::OptionsLoaded(TOptions& O) {
    GetHotKeyManager().LoadFromTables(O.HotKeys);
    // The documents of the last run (the load left the list empty when "ReloadDocs" is off).
    GetDocDispatcher().TakeReloadListFromOptions();
    // The stored colour scheme draws the documents from the start.
    if (ColorManager) ColorManager->LoadSchemePalette();
    ApplyClipboardHistorySize(O);
    // The toolbars' settings come from the same store (the bare one when none is read).
    if (OptionsHolder)
        GetToolbarManager().LoadSettings(OptionsHolder->GetStorage(), O.Internal.LastRunVer, false);
}
void TProgramOptionsHost::ApplyViewFlags(const TViewFlags& Flags) {
    // The flags are the interface's own state (the rulers, bars and status bar read them where
    // they are placed); the main window's mouse tool follows them. The tool is set, not run as
    // its command: with a selection the command applies the brush or the highlight at once,
    // which a change of view must not do.
    if (!GetMainForm()) return;
    const TMainServices& M = MainServices();
    if (M.Modes->ToolMode() == Flags.MouseMode) return;
    // The mode is set before the refreshes below, since the pointer shape and the tool buttons
    // have to show the new tool. When the mode is unchanged, the return above spares all of them.
    M.Modes->SetToolMode(Flags.MouseMode);
    M.Refresh->RefreshCursorUnderMouse();
    M.Refresh->RepaintToolStates();
    // The menus show the tool's check at the next refresh.
    M.Refresh->RequestUpdateUI();
}
void TProgramOptionsHost::ApplyOptions(TOptions& O) {
    if (ColorManager) ColorManager->LoadSchemePalette();
    ApplyClipboardHistorySize(O);
    // The find window's boxes hold the live histories (they are what is saved at shutdown).
    TrimFindReplaceHistories(O.General.DocsToKeep);
    // The steps before this one work without a window; those after it bring the window into line
    // with the options.
    TMainForm* Main = GetMainForm();
    if (!Main) return;
    // Returns at once when the number of minutes is the same, so applying unrelated options does
    // not restart the wait for the next safe copy.
    Main->Timers().UpdateSafeCopyTimer();
    // Files dropped from the desktop are taken, or no longer, as "Drag&Drop" now says.
    Main->UpdateDropTarget();
    Main->UpdateDocCaptions();
    Main->RepaintToolStates();
    MainServices().Panels->RefreshControlBoardPanels();
    Main->RequestUpdateUI();
}
void TProgramOptionsHost::WriteOtherManagers(TSettingsStorage& S, bool WritingIni) {
    TOptionsHost::WriteOtherManagers(S, WritingIni);
    GetToolbarManager().SaveSettings(S);
}
// The counterpart of OptionsLoaded: what the managers and windows hold now is written back into
// the options before they are stored. Without a main window its placement keeps the value already
// in O.
void TProgramOptionsHost::CollectState(TOptions& O, bool /*WritingIni*/) {
    GetHotKeyManager().SaveToTables(O.HotKeys);
    StoreFindReplaceSettings(O.Internal.FindReplace);
    if (TMainForm* Main = GetMainForm()) Main->SavePlacementTo(O.Internal.MainWnd);
    GetDocDispatcher().PutMaximizeInto(O.NewDoc.Maximize);
    // After the close query the documents are closed: the list it recorded stays.
    if (TMainForm* Main = GetMainForm(); !Main || !Main->ReloadListKept)
        GetDocDispatcher().PutReloadListInto(O.LoadSave);
    // Has to come after SavePlacementTo, which fills the same MainWnd record and would otherwise
    // have the last word on the state. A negative value means that there is no state to put in.
    if (PrintStartWindowState >= 0) O.Internal.MainWnd.State = PrintStartWindowState;
}
// Languages never asked for have nothing to write, except into a new settings file.
void TProgramOptionsHost::WriteAutocorrectManager(TSettingsStorage& S) {
    // Without an options holder this counts as an ordinary save, not as writing a new settings
    // file.
    const bool writingIni = OptionsHolder && OptionsHolder->WritingIni;
    // The pointer is null when no autocorrect manager was ever made, and then nothing is written.
    // A new settings file asks for the manager outright, so its settings are written in any case.
    if (TAutocorrectManager* m =
            writingIni ? &GetAutocorrectManager() : ExistingAutocorrectManager())
        m->SaveSettings(S, writingIni);
}
std::vector<uint8_t> TProgramOptionsHost::RebuildLangCustomData() {
    return OverusedWordsBlock();
}
bool TProgramOptionsHost::GetListGalleryRtf(std::string& Text) {
    return MainServices().Panels->ListGalleryRtf(Text);
}

void TProgramOptionsHost::ReadLanguageHistory(TSettingsStorage& S) {
    // Read without creating the language manager: made now, it would ask the spellcheckers
    // for their languages before their settings are read.
    std::vector<uint32_t> History;
    // When nothing can be read, the history already held stays as it is.
    if (ReadStoredLanguageHistory(S, History)) SetStoredLanguageHistory(std::move(History));
}
void TProgramOptionsHost::WriteLanguageHistory(TSettingsStorage& S) {
    WriteStoredLanguageHistory(S);
}
bool TProgramOptionsHost::TemplateExists(const std::string& Name) {
    const std::string Folder = GetDocDispatcher().TemplatesFolder;
    // An empty folder is ruled out first: joined with it, the path would be the bare name, looked
    // for in the current directory.
    return !Folder.empty() && FileExists((std::filesystem::path(Folder) / Name).string());
}

// ---- TProgramMsgDlgHost ----------------------------------------------------------------------

bool TProgramMsgDlgHost::ApplicationTerminating() {
    // Either sign is enough: the program's own flag or that of the application object, which may
    // be absent. TMainTimers::MayAct tests the same two.
    return MainServices().Program->IsTerminating() ||
           (platform::Application && platform::Application->Terminated());
}
std::string TProgramMsgDlgHost::ApplicationTitle() {
    // An application without a title, or no application object at all, falls back to the base
    // class's title.
    return platform::Application && !platform::Application->Title().empty()
               ? platform::Application->Title()
               : TMsgDlgHost::ApplicationTitle();
}
void TProgramMsgDlgHost::BringLastActivePopupToFront() {
    if (platform::Screen)
        if (platform::TForm* F = platform::Screen->ActiveForm()) F->BringToFront();
}
bool TProgramMsgDlgHost::ApplicationWindowVisible() {
    TMainForm* M = GetMainForm();
    // A main window that does not exist counts as visible; only one that exists and is hidden
    // gives false.
    return !M || M->Visible();
}
void TProgramMsgDlgHost::HideApplicationWindow() {
    if (TMainForm* M = GetMainForm()) M->Hide();
}
void TProgramMsgDlgHost::AfterMsgDlg() {
    MainServices().Refresh->RequestUpdateUI();
}
void TProgramMsgDlgHost::HoldSpellcheck() {
    TMainForm* M = GetMainForm();
    // Holds can nest, and only the first saves the flag. With two message boxes open the count
    // goes 0, 1, 2; if the second hold saved as well, it would record the pause set by the first,
    // and the check would stay paused for good. Without a main window the hold is not counted.
    if (!M || FSpellcheckHolds++ > 0) return;
    FWasPaused = M->Timers().SpellcheckPaused;
    M->Timers().SpellcheckPaused = true;
}
void TProgramMsgDlgHost::ReleaseSpellcheck() {
    // A release without a hold ends at the first test, so the count never drops below zero. From 2
    // the count falls to 1 and the pause stays; from 1 it falls to 0 and the flag saved by the
    // first hold is put back.
    if (FSpellcheckHolds == 0 || --FSpellcheckHolds > 0) return;
    if (TMainForm* M = GetMainForm()) M->Timers().SpellcheckPaused = FWasPaused;
}

} // namespace mv
