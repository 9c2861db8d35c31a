/*
 * Carries out the file, project, print, tool, spellcheck and writing-statistics commands of the
 * shell. The command manager asks IsEnabled whether a command can run and calls Execute to run it;
 * Execute passes the command document to Run, which does the work or hands it to a private method,
 * and Run's result decides whether the interface is refreshed. The handler keeps no state of its
 * own: it reads and changes the global Options, the document dispatcher, the current project and
 * the format clipboards. Printing, the backup options dialog and opening a folder go through a
 * replaceable services object.
 */
#include "shell/commands/FileCommands.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "document/Doc.h"
#include "document/DocFlags.h"
#include "document/PerformOp.h"
#include "document/SectionCommands.h"
#include "document/Services.h"
#include "docwindow/Clipboard.h"
#include "docwindow/DididoVori.h"
#include "docwindow/DocForm.h"
#include "files/Backups.h"
#include "files/DocFiles.h"
#include "files/SaveCommands.h"
#include "foundation/DateTimeFormats.h"
#include "foundation/Files.h"
#include "foundation/FormatDescr.h"
#include "foundation/Links.h"
#include "foundation/MsgBox.h"
#include "foundation/Options.h"
#include "foundation/Settings.h"
#include "foundation/SoundIds.h"
#include "foundation/SystemRoutines.h"
#include "foundation/ui/BackupFrm.h"
#include "layout/DocLayout.h"
#include "layout/ui/PrintDialog.h"
#include "platform/base/AsciiCase.h"
#include "platform/system/Shell.h"
#include "proofing/SpellcheckManager.h"
#include "shell/DocDispatcher.h"
#include "shell/DocProject.h"
#include "shell/HotKeys.h"
#include "shell/MainServices.h"
#include "shell/SpellingMenuHost.h"
#include "shell/commands/CommandHandlers.h"
#include "shell/commands/CommandParams.h"

namespace mv {

// ---- Services ------------------------------------------------------------------------------

void TFileCommandServices::PrintDocument(TDoc& Doc) {
    // The qualifier is needed: inside this method the bare name finds the method itself, which
    // would call itself without end.
    mv::PrintDocument(Doc);
}

void TFileCommandServices::BackupOptionsDialog() {
    ExecuteBackupFilesDialog(Options.LoadSave);
}

namespace {
// The desktop answered the folder with no application: what failed, and what the user can do.
const char* const FolderNotOpenedFmt =
    "The folder \"%s\" could not be opened: the desktop has no application that shows "
    "folders (xdg-open found none).\r\rOpen it in a file manager, or install one and make "
    "it the desktop's application for folders.";
} // namespace

void TFileCommandServices::OpenFolder(const std::string& Folder) {
    if (platform::ShellOpen(Folder) == platform::TShellOpenResult::Ok) return;
    ShowErrorMsg(FillPattern(FolderNotOpenedFmt, {Folder}));
}

namespace {

TFileCommandServices RealFileCommandServices;
// Null means that the real services are used. The pointer does not own its object.
TFileCommandServices* InstalledFileCommandServices = nullptr;

// Sound events of the range.

// Spellcheck option bits of "Flags2".
constexpr uint16_t SpellAsYouTypeBit = 0x80, UnderlineMisspellingsBit = 0x100;

constexpr int32_t VkControl = 0x11;

// The optional questions of the spellcheck-as-you-type switch.
constexpr uint8_t QuestionDisableSpellAsYouType = 40, QuestionEnableViduzIrir = 41;

// Operation kinds the highlight and font-colour buttons give their operation.
constexpr uint8_t HighlightOpKind = 11, FontColorOpKind = 12;

// Read before and after the bit is flipped in SpellAsYouTypeCommand, so it must look at the
// options each time and not at a stored copy.
bool SpellAsYouType() {
    return (Options.Spellcheck.Flags2 & SpellAsYouTypeBit) != 0;
}

// Lets the "remove obsolete" and "remove all" commands share one body each in Run. The two
// folder-history commands have no case here and reach their list through the default, so a new
// list command needs its own case or it would change the folder history.
TFileList& FileListOf(int32_t Command) {
    switch (Command) {
    case cmRecentDocsRemoveObsolete:
    case cmRecentDocsRemoveAll:
        return TDocDispatcher::RecentDocs();
    case cmInsertedFilesRemoveObsolete:
    case cmInsertedFilesRemoveAll:
        return TDocDispatcher::InsertedDocs();
    case cmInsertedPicsRemoveObsolete:
    case cmInsertedPicsRemoveAll:
        return TDocDispatcher::InsertedPictures();
    default:
        return TDocDispatcher::OpenFolders();
    }
}

// Commands whose worker is not part of the program yet: they show, disabled, and do nothing.
bool IsUnavailable(int32_t Command) {
    // Both IsEnabled and Execute ask this first, so one case here greys a command out and also
    // stops it when it arrives another way, such as by a key. A case has to go before any handling
    // of that command in Run can be reached.
    switch (Command) {
    case cmCreatePersonalSettings: // personal settings (the panels' table carries it)
    case cmSpellMoreAutocorrect:   // the spellcheck manager and its dialogs
    case cmAutoCorrect:            // autocorrect (the panels' table carries it)
    case cmAutocorrectOptions:     //
    case cmViduzIrir:              // completion word lists (the panels' table carries them)
    case cmAddToViduzIrir:         //
    case cmThesaurus:              // thesaurus (the panels' table carries it)
    case cmOrganizeFavorites:      // favourites organiser (the panels' table carries it)
        return true;
    default:
        return false;
    }
}

// The five writing-statistics counters of a document back to 0.
void ResetWritingCounters(TDoc& Doc) {
    Doc.ResetWritingStats();
    // The typed-character count is held by the window and not by the document, so a document
    // without a window has only its own counters to reset.
    if (TDocForm* Form = DocFormOf(Doc)) Form->ResetTypedCharCount();
}

// Has no data members, so one instance can serve any command in any order. Methods that take a
// TDoc reference need a document; those that take a pointer accept null, and Run tests for null
// before it calls the former.
class TFileCommands : public TCommandHandler {
public:
    bool Execute(TCommandManager& Manager, int32_t Command, const void* Param) override;
    bool IsEnabled(TCommandManager& Manager, int32_t Command) override;

private:
    bool Run(TCommandManager& Manager, int32_t Command, TDoc* Doc);
    void NewDocument(int32_t Format);
    void NewFromTemplate();
    void OpenTemplateForEditing();
    void Close(TDoc& Doc);
    void CloseAll();
    void SaveAll();
    void ProjectCommand(int32_t Command);
    void SendOrZip(int32_t Command, TDoc& Doc);
    void OfferProjectClose();
    void SaveToBackups(TDoc& Doc);
    void ChangeOrientation(TDoc& Doc);
    void TogglePreview(TCommandManager& Manager, TDoc& Doc);
    void ToolModeCommand(TCommandManager& Manager, int32_t Command, TDoc* Doc);
    bool SpellAsYouTypeCommand();
    void ResetWritingStats(TDoc& Doc);
    void ResetAllWritingStats();
    bool AddToFavorites(TCommandManager& Manager, TDoc* Doc);
};

// Answers in three steps: unavailable commands are refused, the listed ones follow their own
// condition, and the rest are left to the base class. Run does not ask again, so its branches
// still have to cope with a null document.
bool TFileCommands::IsEnabled(TCommandManager& Manager, int32_t Command) {
    if (IsUnavailable(Command)) return false;
    TDoc* Doc = Manager.GetCommandDoc();
    switch (Command) {
    case cmNewDocument:
    case cmNewDocumentFromTemplate:
    case cmOpenDocument:
    case cmViewBackups:
    case cmBackupOptions:
    case cmDocumentTemplates:
    case cmRecentDocsRemoveObsolete:
    case cmRecentDocsRemoveAll:
    case cmInsertedFilesRemoveObsolete:
    case cmInsertedFilesRemoveAll:
    case cmFolderHistoryRemoveObsolete:
    case cmFolderHistoryRemoveAll:
    case cmFavoritesSubmenu:
    case cmFavoritesList:
    case cmAddToFavorites:
    case cmDocProjectCommands:
    case cmNewDocProject:
    case cmOpenDocProject:
    case cmCustomizeStatusBar:
        return true;
    case cmSaveDocProject:
    case cmSaveDocProjectAs:
    case cmCloseDocProject:
        return CurrentDocProject() != nullptr;
    case cmSaveDocument:
        // The Didido Vori saves into its own file when it holds unsaved changes.
        return Doc && (Doc->CanSave() || (Doc->Modified && IsStandingDididoVoriDoc(*Doc)));
    case cmWordCount:
        return Doc != nullptr;
    case cmSaveAllDocuments:
        // One document that can be saved is enough; SaveAll passes over the others.
        for (const auto& D : GetDocDispatcher().Docs)
            if (D->CanSave()) return true;
        return false;
    case cmExit:
        return MainServices().Program->MainWindowEnabled();
    case cmToolPickFormat:
        return MainServices().Modes->ToolMode() != 2;
    case cmToolSwitchGlassHand:
        // The glass and hand switch belongs to print preview, while the search for misspellings
        // below is its opposite and works only outside preview.
        return Doc && DocLayout(*Doc).PrintPreview != 0;
    case cmShowNextMisspelling:
        return Doc && DocLayout(*Doc).PrintPreview == 0;
    case cmNoSpellingSuggestions:
    case cmNoSpellchecker:
        return false;
    case cmUnderlineMisspellings:
        return SpellAsYouType();
    case cmResetWritingStats:
        return Doc && Doc->EditingTime() != 0;
    case cmResetAllWritingStats: {
        // There is something to reset if statistics are on record, or if an open document or the
        // Didido Vori has editing time. The Didido Vori is looked at apart from the dispatcher's
        // list, as it is in ResetAllWritingStats, and ExistingDididoVori may give null.
        if (!TDocDispatcher::WritingStats().empty()) return true;
        for (const auto& D : GetDocDispatcher().Docs)
            if (D->EditingTime() != 0) return true;
        const TDididoVori* Vori = ExistingDididoVori();
        return Vori && Vori->BankDoc() && Vori->BankDoc()->EditingTime() != 0;
    }
    default:
        // The same range is tested at the top of Run; the two must stay alike, or a format would
        // be offered and not handled, or the reverse.
        if (Command >= cmNewRtfDocument && Command <= 1099) return true;
        return TCommandHandler::IsEnabled(Manager, Command);
    }
}

// Returns true in either case, so the command counts as handled even when it is unavailable or did
// nothing. Only the refresh depends on what Run answers.
bool TFileCommands::Execute(TCommandManager& Manager, int32_t Command, const void*) {
    if (IsUnavailable(Command)) return true;
    if (Run(Manager, Command, Manager.GetCommandDoc())) MainServices().Refresh->RequestUpdateUI();
    return true;
}

// Carries out one command; false when the interface needs no refresh afterwards.
bool TFileCommands::Run(TCommandManager& Manager, int32_t Command, TDoc* Doc) {
    if (Command >= cmNewRtfDocument && Command <= 1099) {
        // The format is the distance from the first command of the range: cmNewRtfDocument itself
        // gives 0, the command after it 1.
        NewDocument(Command - cmNewRtfDocument);
        return true;
    }
    // The tool commands are taken as a range because ToolModeCommand derives the mode from the
    // command's distance to cmToolNone. cmToolSwitchGlassHand has its own case below and reaches
    // the same method.
    if (Command >= cmToolNone && Command <= cmToolPickFormat) {
        ToolModeCommand(Manager, Command, Doc);
        return true;
    }
    switch (Command) {
    case cmNewDocument:
        if (Options.General.AlwaysShowTemplWnd)
            NewFromTemplate();
        else
            NewDocument(DefaultDocFormat());
        return true;
    case cmNewDocumentFromTemplate:
        NewFromTemplate();
        return true;
    case cmOpenDocument: {
        const std::string NoFolder;
        // The handler gets the address of a local string, so it has to be done with it before this
        // call returns.
        Manager.ExecuteWithParam(cmOpenDocuments, &NoFolder);
        return true;
    }
    case cmViewBackups: {
        // The backup folder is private to the user, as the backups make it.
        const std::string Folder = BackupFolderPath();
        // The folder is made before it is shown, so the command also works for a user who has no
        // backup yet.
        ForceDirectoriesWithMode(Folder, 0700);
        FileCommandServices().OpenFolder(Folder);
        return true;
    }
    case cmBackupOptions:
        FileCommandServices().BackupOptionsDialog();
        return true;
    case cmDocumentTemplates:
        OpenTemplateForEditing();
        return true;
    case cmClose:
        if (Doc) Close(*Doc);
        return true;
    case cmWordCount:
        if (Doc) Doc->ShowStatistics();
        return false;
    case cmCloseAll:
        CloseAll();
        return true;
    case cmSaveDocument:
        // Here and in the save commands below, 0 is the result that counts as saved; with any
        // other result the command ends without the sound.
        if (Doc && DocFiles(*Doc).Save() == 0) PlayEvent(seSaveDocument);
        return true;
    case cmSaveDocumentAs:
        if (Doc && DocFiles(*Doc).SaveAs(Doc->FileName, 1) == 0) PlayEvent(seSaveDocument);
        return true;
    case cmSaveCopyAs:
        if (Doc && DocFiles(*Doc).SaveCopyAs() == 0) {
            // A copy that was written marks the recent-documents menu as out of date, so that it
            // is built again.
            Manager.SetStateFlag(TCommandStateFlags::RecentDocsStale, true);
            PlayEvent(seSaveDocument);
        }
        return true;
    case cmSaveDocumentAsTemplate:
        if (Doc && DocFiles(*Doc).SaveAsTemplate() == 0) PlayEvent(seSaveDocument);
        return true;
    case cmSaveAllDocuments:
        SaveAll();
        return true;
    case cmNewDocProject:
    case cmOpenDocProject:
    case cmSaveDocProject:
    case cmSaveDocProjectAs:
    case cmCloseDocProject:
        ProjectCommand(Command);
        return true;
    case cmSaveDocumentAsZip:
    case cmSaveAllDocumentsAsZip:
    case cmSendDocumentByEmail:
    case cmSendDocumentByEmailZipped:
    case cmSendAllDocumentsByEmail:
    case cmSendAllDocumentsByEmailZipped:
        if (Doc) SendOrZip(Command, *Doc);
        return true;
    case cmSaveToBackups:
        if (Doc) SaveToBackups(*Doc);
        return true;
    case cmChangePageOrientation:
        if (Doc) ChangeOrientation(*Doc);
        return true;
    case cmPrintDocument:
        if (Doc) {
            PlayEvent(sePrintDocument);
            FileCommandServices().PrintDocument(*Doc);
        }
        return true;
    case cmPrintPreview:
        if (Doc) TogglePreview(Manager, *Doc);
        return true;
    case cmRecentDocsRemoveObsolete:
    case cmInsertedFilesRemoveObsolete:
    case cmInsertedPicsRemoveObsolete:
    case cmFolderHistoryRemoveObsolete:
        FileListOf(Command).RemoveMissing();
        // Only the recent documents have a stale flag to raise; the other three lists are changed
        // without one.
        if (Command == cmRecentDocsRemoveObsolete)
            Manager.SetStateFlag(TCommandStateFlags::RecentDocsStale, true);
        return true;
    case cmRecentDocsRemoveAll:
    case cmInsertedFilesRemoveAll:
    case cmInsertedPicsRemoveAll:
    case cmFolderHistoryRemoveAll:
        // Trimming to 0 entries empties the list.
        FileListOf(Command).Trim(0);
        if (Command == cmRecentDocsRemoveAll)
            Manager.SetStateFlag(TCommandStateFlags::RecentDocsStale, true);
        return true;
    case cmClearClipboardHistory:
        ClipboardManager().ClearHistory();
        return true;
    case cmExit:
        MainServices().Program->CloseMainWindow();
        return true;
    case cmToolSwitchGlassHand:
        ToolModeCommand(Manager, Command, Doc);
        return true;
    case cmShowNextMisspelling:
        MainServices().Program->RequestNextMisspelling();
        // The desktop may have dropped the program's keys while another program was in front.
        GetHotKeyManager().UnregisterSystemHotKeys();
        GetHotKeyManager().RegisterSystemHotKeys(SystemHotKeyCommands);
        return true;
    case cmSpellcheckAsYouType:
        return SpellAsYouTypeCommand();
    case cmSpellIgnoreAll:
    case cmSpellClearIgnored:
    case cmSpellAddToDictionary:
    case cmSpellEditDictionary:
        // The result doubles as the refresh flag: without a document, or when the spelling command
        // reports false, the interface is left as it is.
        return Doc && RunSpellingCommand(Command, Doc);
    case cmDeleteDoubledWord:
        // The deletion acts on the selection that SelectDoubledWord has just made, so it must not
        // run when that returns false: it would then delete at whatever the user had selected.
        if (Doc && SelectDoubledWord(*Doc)) Manager.Execute(cmDelete);
        return true;
    case cmSpellcheckFromWord:
        return Doc && SpellcheckFromWord(Manager, *Doc);
    case cmUnderlineMisspellings:
        // Exclusive-or flips this one bit and leaves the other options in the word alone: 0x180
        // becomes 0x080, and the next time 0x180 again.
        Options.Spellcheck.Flags2 ^= UnderlineMisspellingsBit;
        GetDocDispatcher().RefreshAllDocWindows();
        return true;
    case cmAutomaticHyphenation:
        if (Doc) {
            // Only the automatic-hyphenation bit changes: the capitals bit shares its byte.
            std::array<int32_t, 3> Settings = Doc->HyphenationSettings;
            Settings[0] ^= TDoc::HyphAutomatic;
            // The changed copy is handed over as an operation instead of being written into the
            // document's field, so the change takes the same path as other document operations.
            Doc->PerformOperation(opHyphenationOptions, TOpArgs{std::any(Settings)});
        }
        return true;
    case cmAddToFavorites:
        return AddToFavorites(Manager, Doc);
    case cmResetWritingStats:
        if (Doc) ResetWritingStats(*Doc);
        return true;
    case cmResetAllWritingStats:
        ResetAllWritingStats();
        return true;
    default:
        // Placeholders and display items of generated menus: nothing to do.
        return true;
    }
}

void TFileCommands::NewDocument(int32_t Format) {
    // The sound is played only if the dispatcher really made a document.
    if (GetDocDispatcher().NewDocument({}, Format, false)) PlayEvent(seNewDocument);
}

void TFileCommands::NewFromTemplate() {
    // A reference into the options and not a copy: a name that the chooser writes into it is at
    // once the one remembered for next time. OpenTemplateForEditing uses the same entry, so both
    // commands start from the last template used by either.
    std::string& Name = Options.Internal.LastUsedDocTemplate;
    if (!ChooseTemplateFile(Name, "Create Document From Template")) return;
    TDocDispatcher& D = GetDocDispatcher();
    if (D.NewDocument(Name, 7, true)) PlayEvent(seNewDocument);
    D.ForgetPreviewed();
}

void TFileCommands::OpenTemplateForEditing() {
    std::string& Name = Options.Internal.LastUsedDocTemplate;
    if (!ChooseTemplateFile(Name, "Choose Document Template")) return;
    TDocDispatcher& D = GetDocDispatcher();
    // The folder and the name are simply joined, so TemplatesFolder has to end with a separator.
    // The flag keeps a template opened for editing out of the recent documents.
    if (D.OpenDocument(D.TemplatesFolder + Name, 7, odfNoRecent)) PlayEvent(seDocumentOpened);
}

void TFileCommands::Close(TDoc& Doc) {
    TDocDispatcher& D = GetDocDispatcher();
    if (!D.IsOpenDocument(Doc)) return;
    // Once this has returned true the document may be gone, so Doc must not be used below it.
    if (!D.QueryCloseDocument(Doc)) return;
    PlayEvent(seDocumentClosed);
    OfferProjectClose();
}

// The zip and e-mail commands: the command document alone, or all open documents (the
// document alone is all when it is the only one).
void TFileCommands::SendOrZip(int32_t Command, TDoc& Doc) {
    // Works out which documents are meant and what the archive is called, then lets the dispatcher
    // do the packing or sending. Only the zip commands ask for a file name; the e-mail commands go
    // straight on.
    TDocDispatcher& D = GetDocDispatcher();
    const int32_t Count = int32_t(D.Docs.size());
    const bool One = Count == 1 || Command == cmSaveDocumentAsZip ||
                     Command == cmSendDocumentByEmail || Command == cmSendDocumentByEmailZipped;
    const std::vector<int32_t> Indexes =
        One ? std::vector<int32_t>{D.IndexOfDoc(Doc)} : D.AllDocIndexes();
    std::string DocName = Doc.FileName;
    // A document that was never saved gets a made-up name for this command. It goes into the local
    // copy, so the document's own FileName is not set here.
    if (DocName.empty() || Doc.Flag(dfNewDocument)) Doc.MakeNewDocName(DocName);
    const std::filesystem::path Named(DocName);
    const std::string ZipName = Named.stem().string() + ".zip";
    switch (Command) {
    case cmSaveDocumentAsZip:
    case cmSaveAllDocumentsAsZip: {
        // The archive is proposed in the folder of the command document. For "/home/u/report.rtf"
        // alone that is "/home/u/report.zip"; for three open documents it is
        // "/home/u/3_Documents.zip". The dialog receives the string itself, and what it leaves
        // there is the name used.
        std::string Archive =
            (Named.parent_path() / (One ? ZipName : std::to_string(Count) + "_Documents.zip"))
                .string();
        if (!MainServices().Prompts->SaveZipDialog(Archive)) return;
        D.SaveDocsAsZip(Indexes, Archive);
        return;
    }
    case cmSendDocumentByEmail:
    case cmSendAllDocumentsByEmail:
        PlayEvent(seSendByEmail);
        D.SendDocsByEmail(Indexes);
        return;
    default:
        PlayEvent(seSendByEmail);
        D.SendDocsZippedByEmail(Indexes, One ? ZipName : std::to_string(Count) + "_docs.zip");
        return;
    }
}

// The last document went while a project is open: the project is offered for closing.
void TFileCommands::OfferProjectClose() {
    // Called after a document or all documents were closed. It does nothing while any document is
    // still open, so closing all but the active one with Ctrl brings no question.
    const TDocProject* Project = CurrentDocProject();
    if (!Project || !GetDocDispatcher().Docs.empty()) return;
    const std::string Name = std::filesystem::path(Project->FileName).stem().string();
    if (ShowMsgDlg(
            FillPattern("Would you like to close the active document project \"%s\"?", {Name}),
            mtConfirmation, mbYesNo) == mrYes)
        ProjectCommand(cmCloseDocProject);
}

// Commands that change which project is current, or its name, in this method leave the switch by
// break and have the window captions updated at the end. The other branches return directly, as do
// cancelled dialogs.
void TFileCommands::ProjectCommand(int32_t Command) {
    TPrompts& Prompts = *MainServices().Prompts;
    TDocProject* Project = CurrentDocProject();
    switch (Command) {
    case cmNewDocProject: {
        std::string Name = GetDefaultDocFolder() + "New project";
        if (!Prompts.DocProjectDialog(true, Name)) return;
        // The old project is closed only after the dialog was accepted, so cancelling the dialog
        // leaves it untouched.
        CloseCurrentDocProject();
        if (CurrentDocProject()) return; // its closing was refused
        auto New = std::make_unique<TDocProject>();
        New->FileName = Name;
        // Ownership passes to the project module here, so New is empty afterwards. The new project
        // is not written to disk by this branch.
        SetCurrentDocProject(std::move(New));
        break;
    }
    case cmOpenDocProject: {
        std::string Name = Project ? Project->FileName : GetDefaultDocFolder();
        if (Prompts.DocProjectDialog(false, Name)) GetDocDispatcher().OpenFile(Name);
        return;
    }
    case cmSaveDocProject:
        SaveCurrentDocProject();
        return;
    case cmSaveDocProjectAs: {
        if (!Project) return;
        std::string Name = Project->FileName;
        if (!Prompts.DocProjectDialog(true, Name)) return;
        if (platform::SameTextAscii(Name, Project->FileName)) return;
        // The name has to be changed before the save, because SaveCurrentDocProject takes no name
        // and works on the current project.
        Project->FileName = Name;
        SaveCurrentDocProject();
        break;
    }
    case cmCloseDocProject:
        CloseCurrentDocProject();
        return;
    }
    MainServices().Refresh->UpdateDocCaptions();
}

// Runs in two passes, first asking and then closing, over a copied list of pointers, since closing
// changes the dispatcher's own list while the loop runs.
void TFileCommands::CloseAll() {
    TDocDispatcher& D = GetDocDispatcher();
    // Ctrl held on a click keeps the active document; a hot key with Ctrl does not.
    TDoc* Keep = nullptr;
    if (IsKeyDown(VkControl) && !GetHotKeyManager().Dispatching) Keep = D.ActiveDoc();
    std::vector<TDoc*> ToClose;
    for (const auto& Doc : D.Docs)
        if (Doc.get() != Keep) ToClose.push_back(Doc.get());
    // Every window is asked first: one refusal leaves every document open.
    for (TDoc* Doc : ToClose)
        if (TDocForm* Form = DocFormOf(*Doc))
            if (!Form->FormCloseQuery()) return;
    for (size_t i = ToClose.size(); i-- > 0;)
        if (D.IsOpenDocument(*ToClose[i])) D.CloseDocument(*ToClose[i], false);
    PlayEvent(seDocumentClosed);
    MainServices().Refresh->UpdateUI();
    OfferProjectClose();
}

void TFileCommands::SaveAll() {
    TDocDispatcher& D = GetDocDispatcher();
    std::vector<TDoc*> Docs;
    for (const auto& Doc : D.Docs)
        Docs.push_back(Doc.get());
    bool Saved = false;
    for (TDoc* Doc : Docs)
        if (D.IsOpenDocument(*Doc) && Doc->CanSave() && DocFiles(*Doc).Save() == 0) Saved = true;
    // One sound for the whole run, however many documents were saved. The project below is written
    // even if no document needed saving.
    if (Saved) PlayEvent(seSaveDocument);
    if (TDocProject* Project = CurrentDocProject()) Project->SaveToFile(Project->FileName);
}

// Writes the document to a temporary file and makes the backup from that, so the document's own
// file is not written by this method. The temporary file holds the user's text and is therefore
// wiped on every way out after it was named, also when the write throws.
void TFileCommands::SaveToBackups(TDoc& Doc) {
    const std::string Temp = GetTempFileNameOfKind(0);
    if (Temp.empty()) return;
    TDocFiles& Files = DocFiles(Doc);
    uint8_t Result = 2;
    {
        // The write is a backup copy: the progress and the writers know it by the flag.
        Files.MakingBackup = true;
        try {
            Result = Files.WriteToFile(Temp, 0);
        } catch (...) {
            // The flag must be cleared before the exception travels on; left set, it would make
            // the next ordinary save look like a backup.
            Files.MakingBackup = false;
            WipeFile(Temp);
            throw;
        }
        Files.MakingBackup = false;
    }
    // The user asked for this copy: it is made whatever the backup options say.
    if (Result == 0) MakeBackup(Doc, Doc.FileName, Temp, true);
    WipeFile(Temp);
}

void TFileCommands::ChangeOrientation(TDoc& Doc) {
    std::vector<TApplyToItem> Items;
    uint8_t Choice = 255;
    FillApplyToList(Doc, amPageSettings, Items, Choice);
    auto Offered = [&](uint8_t Code) {
        return std::any_of(Items.begin(), Items.end(),
                           [&](const TApplyToItem& I) { return I.Code == Code; });
    };
    // Takes the narrowest scope on offer: the selected sections, else the section at the caret,
    // else the whole document.
    const uint8_t Scope = Offered(atSelectedSections) ? atSelectedSections
                          : Offered(atThisSection)    ? atThisSection
                                                      : atWholeDocument;
    TSectionSettingsRequest Request;
    int32_t* Fields = reinterpret_cast<int32_t*>(&Request.PageSetup);
    // Fills the whole structure with NotSet so that only a field assigned afterwards takes part in
    // the request. The fill treats TPageSetup as a row of int32_t values, so a field of another
    // type added there would be filled wrongly.
    std::fill(Fields, Fields + sizeof(TPageSetup) / sizeof(int32_t), NotSet);
    TPageSetup Caret;
    Doc.GetCaretPageSetup(Caret);
    Request.PageSetup.Orientation = int32_t(uint32_t(Caret.Orientation) & 0xFFu);

    TDocRange Range;
    // Stays null for the whole document, and also when the selection yields no first or last
    // range.
    const TDocRange* Given = nullptr;
    if (Scope == atThisSection) {
        TDocRange At;
        // Starts from an empty range at the caret, which is then widened to the page-setup runs
        // around it.
        MakeRange(Doc.Caret.Par, Doc.Caret.Char, Doc.Caret.Par, Doc.Caret.Char, At);
        ExpandToPageSetupRuns(Doc, At, Range);
        Given = &Range;
    } else if (Scope == atSelectedSections) {
        const TDocRange* First = Doc.Selection->First();
        const TDocRange* Last = Doc.Selection->Last();
        if (First && Last) {
            // One range from the start of the first selected piece to the end of the last, so text
            // between separate pieces is included.
            MakeRange(First->From.Par, First->From.Char, Last->To.Par, Last->To.Char, Range);
            Given = &Range;
        }
    }
    ApplySectionSettings(Doc, Scope, Given, Request, ssPageSetup);
}

void TFileCommands::TogglePreview(TCommandManager& Manager, TDoc& Doc) {
    const bool On = DocLayout(Doc).PrintPreview != 0;
    // Header and footer editing is switched off before preview comes on. On was read before this
    // command runs, so the switch below still goes the intended way.
    if (!On && Doc.EditedHeaderFooter) Manager.Execute(cmHeaderFooter);
    DocLayout(Doc).SetPrintPreview(!On);
    PlayEvent(sePrintPreview);
}

// Finds the new mode from the command and the old mode, stores it for the current kind of view,
// and then handles the two cases where a selection lets the tool act at once. Doc may be null, in
// which case a tool is only armed.
void TFileCommands::ToolModeCommand(TCommandManager& Manager, int32_t Command, TDoc* Doc) {
    const TMainServices& M = MainServices();
    const int32_t Old = M.Modes->ToolMode();
    // With the Format Brush on, Highlight and Font Color take their colour out of the brush.
    if (Old == 2 && (Command == cmToolHighlight || Command == cmToolFontColor)) {
        TCharFormat& F = FontFormatClipboard.CharFormat;
        int32_t& Value = Command == cmToolHighlight ? F.Highlight : F.Color;
        if (Value != NotSet) Value = NotSet;
        M.Refresh->UpdateUI();
        M.Refresh->RepaintToolStates();
        // Returns before any mode is set, so the brush stays on and merely loses that one colour.
        return;
    }
    int32_t New;
    if (Command == cmToolSwitchGlassHand) {
        // Switches between modes 3 and 1; coming from any other mode it goes to 3.
        New = Old == 3 ? 1 : 3;
    } else {
        const int32_t Kind = Command - cmToolNone;
        // Choosing the tool that is already on turns it off: with mode 4 active, the command at
        // distance 4 gives 0, and the one at distance 5 gives 5.
        New = Kind == Old ? 0 : Kind;
    }
    M.Modes->SetToolMode(New);
    // The view kind remembers the tool (RestoreToolMode brings it back), also when the brush
    // goes at once to a selection below.
    const bool Preview = Doc && DocLayout(*Doc).PrintPreview != 0;
    (Preview ? Options.Preview.Flags : Options.View.Flags).MouseMode = uint8_t(New);
    if (New == 2) {
        // An unfilled brush starts from reset character and paragraph formats, and is not applied
        // to the selection on this occasion. Both clipboards are marked as filled together, so the
        // next use takes the other branch.
        if (!FontFormatClipboard.Filled) {
            ResetCharFormat(FontFormatClipboard.CharFormat);
            ResetParFormat(ParFormatClipboard.ParFormat);
            ParFormatClipboard.StyleName.clear();
            FontFormatClipboard.Filled = true;
            ParFormatClipboard.Filled = true;
        } else if (Doc && Doc->HasSelection()) {
            // The state flag is tied to this scope object, so it covers just the command on the
            // next line.
            TStateFlagScope Applying(Manager, TCommandStateFlags::BrushApplying);
            Manager.Execute(cmApplyBrushFormat);
            return;
        }
    }
    // With a selection Highlight and Font Color act at once instead of arming a tool.
    if ((New == 4 || New == 5) && Doc && Doc->HasSelection()) {
        // The mode is cleared before the command, so the colour is applied with no tool armed, and
        // cleared again after it in case the command changed the mode.
        M.Modes->SetToolMode(0);
        {
            // The braces limit the operation kind to this one command; later operations on the
            // document are not named after it.
            TOpKindScope Named(*Doc, New == 4 ? HighlightOpKind : FontColorOpKind);
            Manager.Execute(New == 4 ? cmApplyHighlight : cmApplyFontColor);
        }
        Doc = Manager.GetCommandDoc();
        M.Modes->SetToolMode(0);
        M.Refresh->RepaintToolStates();
        // Makes the line after this block store 0 over the 4 or 5 remembered further up, so the
        // tool does not come back when the view is restored.
        New = 0;
    }
    M.Refresh->RefreshCursorUnderMouse();
    (Preview ? Options.Preview.Flags : Options.View.Flags).MouseMode = uint8_t(New);
    if (Old == 2 || New == 2) M.Refresh->RepaintToolStates();
}

// False when the user kept spellcheck as you type on (no refresh then).
bool TFileCommands::SpellAsYouTypeCommand() {
    TEditOptions& Edit = Options.Edit;
    // The question comes before anything is changed, so a refusal leaves both settings as they
    // were.
    if (SpellAsYouType() && Edit.ViduzIrir) {
        const std::string Question =
            "Spellcheck-As-You-Type is required by the Mervolin Viduz Irir feature (Tools | "
            "Viduz Irir). Disabling Spellcheck-As-You-Type will also disable Viduz "
            "Irir.\r\rDo you still want to disable Spellcheck-As-You-Type?";
        if (ShowOptionalMsgDlg(Question, mtConfirmation, QuestionDisableSpellAsYouType) != mrYes)
            return false;
        Edit.ViduzIrir = false;
        // Remembers that the feature went off only because of this switch, which is what makes the
        // offer below appear when the spellcheck is turned on again.
        Edit.ViduzIrir_AutoDisabled = true;
    }
    Options.Spellcheck.Flags2 ^= SpellAsYouTypeBit;
    // The marks found so far were found under the other setting: they are looked for again.
    if (SpellcheckManagerExists()) GetSpellcheckManager().InvalidateResults();
    GetDocDispatcher().RefreshAllDocWindows();
    // The bit has been flipped by now, so this is true only when the spellcheck was just turned
    // on. Answering no keeps ViduzIrir_AutoDisabled set, and the offer is made again the next
    // time.
    if (SpellAsYouType() && Edit.ViduzIrir_AutoDisabled) {
        const std::string Question =
            "Spellcheck-As-You-Type is now enabled. Would you like to also enable the Mervolin "
            "Viduz Irir feature (Tools | Viduz Irir)?";
        if (ShowOptionalMsgDlg(Question, mtConfirmation, QuestionEnableViduzIrir) == mrYes) {
            Edit.ViduzIrir = true;
            Edit.ViduzIrir_AutoDisabled = false;
        }
    }
    return true;
}

void TFileCommands::ResetWritingStats(TDoc& Doc) {
    ResetWritingCounters(Doc);
    std::vector<TWritingStat>& Stats = TDocDispatcher::WritingStats();
    // Besides the live counters the stored entries have to go, or the old figures would remain on
    // record. Entries are matched by file name without regard to case.
    std::erase_if(
        Stats, [&](const TWritingStat& S) { return SameTextIgnoreCase(S.FileName, Doc.FileName); });
}

void TFileCommands::ResetAllWritingStats() {
    for (const auto& Doc : GetDocDispatcher().Docs)
        ResetWritingCounters(*Doc);
    if (TDididoVori* Vori = ExistingDididoVori())
        if (Vori->BankDoc()) ResetWritingCounters(Vori->Doc());
    TDocDispatcher::WritingStats().clear();
}

// False when nothing was added.
bool TFileCommands::AddToFavorites(TCommandManager& Manager, TDoc* Doc) {
    if (!Doc) return false;
    // With a project open, the project or the document alone.
    std::string FileName = Doc->FileName;
    bool AddsProject = false;
    if (const TDocProject* Project = CurrentDocProject()) {
        const TModalResult Answer = ShowMsgDlg(
            FillPattern("Would you like to add the active document project \"%s\" to your "
                        "Mervolin Favorites?\r\rIf you click \"No\", only the active document "
                        "(\"%s\") will be added to your Mervolin Favorites.",
                        {std::filesystem::path(Project->FileName).stem().string(), Doc->FileName}),
            mtConfirmation, mbYesNoCancel);
        if (Answer == mrCancel) return false;
        AddsProject = Answer == mrYes;
        if (AddsProject) FileName = Project->FileName;
    }
    // This test waits for the answer above because it matters only if the document is added: with
    // the Didido Vori active, the project can still become a favourite.
    if (!AddsProject && OpenDocList().IsDididoVoriDoc(*Doc)) {
        ShowInfoMsg("Sorry, but the Didido Vori cannot be added to Favorites.");
        return false;
    }
    // The folders of the favourites, relative to its root ("" is the root itself).
    namespace fs = std::filesystem;
    const fs::path Root = Manager.FavoritesFolder();
    std::vector<std::string> Folders{""};
    std::error_code Ec;
    // Errors end the walk instead of throwing, so a missing or unreadable folder just leaves the
    // folders found so far. An entry "fav/work/letters" under the root "fav" is listed as
    // "work/letters".
    for (fs::recursive_directory_iterator It(Root, Ec), End; !Ec && It != End; It.increment(Ec))
        if (It->is_directory(Ec)) Folders.push_back(fs::relative(It->path(), Root, Ec).string());
    TAddToFavorites_Options Param{FileName, {}};
    // The root is in the list from the start, so more than one entry means there is at least one
    // subfolder to choose from. With the root alone no dialog is shown and Param.Folder stays
    // empty.
    if (Folders.size() > 1) {
        std::sort(Folders.begin(), Folders.end());
        // The dialog works on a copy, so cancelling it keeps the folder remembered from last time.
        std::string Chosen = Options.Internal.LastFavSubfolder;
        if (!MainServices().Dialogs->ShowAddToFavoritesDialog(Folders, Chosen)) return false;
        Options.Internal.LastFavSubfolder = Chosen;
        Param.Folder = Chosen;
    }
    Manager.ExecuteWithParam(cmAddFavorite, &Param);
    return true;
}

} // namespace

TFileCommandServices& FileCommandServices() {
    return InstalledFileCommandServices ? *InstalledFileCommandServices : RealFileCommandServices;
}

// Null brings the real services back. The caller keeps ownership, and the object has to live until
// it is replaced here, since only its address is kept.
void SetFileCommandServices(TFileCommandServices* Services) {
    InstalledFileCommandServices = Services;
}

// The class is private to this code, so this is the way to obtain the handler; the caller owns the
// result.
std::unique_ptr<TCommandHandler> MakeFileCommands() {
    return std::make_unique<TFileCommands>();
}

} // namespace mv
