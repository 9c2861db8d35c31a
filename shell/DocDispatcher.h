// The open-document list: the one registry of the documents that have a window on the main
// window. It opens files into new documents, makes new documents from templates, activates,
// reloads and closes documents, keeps the recent-file lists and folder histories (held with
// the options), counts sensitive operations and keeps the budget of unpacked pictures. It
// also decides which documents exist after start-up (safe copies, the previous run's
// documents, command-line files) and serves the document templates.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/Services.h"
#include "shell/MainServices.h"

namespace mv {

class TDoc;
class TFileList;
struct TWritingStat;
struct TLoadSaveOptions;

// Temporary mode bits of the open-document list (TDocDispatcher::Flags).
enum TDocDispatcherFlag : uint16_t {
    ddfStartingUp = 0x0001,
    ddfLoading = 0x0002,
    ddfUnpackAlways = 0x0004,
    ddfReopening = 0x0008,
    ddfOpenReadOnly = 0x0010,
    ddfArrangingWindows = 0x0020,
    ddfOpeningTemplate = 0x0040,
    ddfInsertingFile = 0x0080,
    ddfInsertingClip = 0x0100,
    ddfInsertingSymbolClip = 0x0200,
    ddfPlainClipInsertion = 0x0400,
    ddfOpeningProject = 0x0800,
    ddfSideBySide = 0x1000,
    ddfPaintingClipPreview = 0x2000,
};

// Flags of TDocDispatcher::OpenDocument.
constexpr uint32_t odfSafeCopy = 0x2; // the file is a safe copy being restored
constexpr uint32_t odfNoRecent = 0x4; // not added to the recent lists

// The largest number of documents open at once. (Fixed at 50: the larger limit of other
// systems buys nothing here, and every open document keeps its file and window.)
extern int32_t MaxOpenDocs;
// The unpacked-picture budget: pictures and bytes (total physical memory, capped at the
// largest positive 32-bit value); the list's constructor puts them into the documents'
// picture cache, the byte limit also as the threshold of compressing stored pictures.
extern int32_t MaxUnpackedPictures;
extern int64_t MaxUnpackedPictureBytes;

// The safe-copy extension (temporary-file kind 1).
constexpr const char* SafeCopyExtension = "aad";

// The reserved name under which OpenDocument shows the Didido Vori's document in a window
// instead of loading a file: a zero character followed by "dididovori".
inline const std::string DididoVoriPseudoName{"\0dididovori", 11};

// An entry of the open-document list frees its document, unless the document is only lent to
// the list: the Didido Vori's document stays its bank's while its window is shown.
struct TOpenDocDeleter {
    bool Lent = false;
    TOpenDocDeleter() = default;
    explicit TOpenDocDeleter(bool Lent) : Lent(Lent) {}
    // A document made for the list becomes its own.
    TOpenDocDeleter(std::default_delete<TDoc>) {}
    void operator()(TDoc* Doc) const;
};
using TOpenDocPtr = std::unique_ptr<TDoc, TOpenDocDeleter>;

class TDocDispatcher {
public:
    TDocDispatcher();
    // Closes every document, last first.
    ~TDocDispatcher();
    TDocDispatcher(const TDocDispatcher&) = delete;
    TDocDispatcher& operator=(const TDocDispatcher&) = delete;

    int32_t OpenedCount = 0;
    std::vector<std::string> SafeCopies;     // found at start-up, until the start-up documents
    std::vector<TOpenDocPtr> Docs;           // document-bar order
    TDoc* SensitiveDoc = nullptr;
    int32_t SensitiveCount = 0;
    uint16_t Flags = 0;
    std::string DocsToReload; // ";"-separated
    std::string DocToActivate;
    // The unpacked pictures of all open documents are counted by the documents' picture
    // cache (document/PictureImages.h), which also says when they are too many; the list
    // sets its limits.
    // The file last previewed in a file dialog and the (scrambled) password it was opened
    // with: opening that file takes the password once instead of asking again.
    std::string PreviewedFileName, PreviewedPassword;
    void RememberPreviewed(const std::string& FileName, const std::string& ScrambledPassword);
    // Wipes the remembered password (and the name).
    void ForgetPreviewed();

    // The file lists live with the options (which load and save them under "RecentDocs",
    // "OpenDoc_Files", "SaveDocAs_Files", "InsertDoc_Files", "InsertPicture_Folders" and
    // "InsertPicture_Files"); the writing statistics too ("WritingData").
    static TFileList& RecentDocs();
    static TFileList& OpenFolders();
    static TFileList& SaveFolders();
    static TFileList& InsertedDocs();
    static TFileList& PictureFolders();
    static TFileList& InsertedPictures();
    static std::vector<TWritingStat>& WritingStats();

    bool HasFlag(uint16_t F) const { return (Flags & F) != 0; }

    // ---- Opening, creating, activating, closing -----------------------------------------
    // Any path: a document, a picture (inserted into a new document) or a document project.
    bool OpenFile(const std::string& FileName);
    // Loads one document into a new window; Format 0-6, or 7 (and above) to detect.
    bool OpenDocument(const std::string& FileName, int32_t Format, uint32_t OpenFlags);
    // A new untitled document from the default template of Format, or from TemplateName.
    bool NewDocument(const std::string& TemplateName, int32_t Format, bool FromTemplate);
    // Takes Doc out of the list and frees it (FromWindowClose: its own window is closing). The
    // Didido Vori's document is not freed: its window is hidden.
    void CloseDocument(TDoc& Doc, bool FromWindowClose);
    // Asks each modified document's close question, last first, and closes those that may
    // close; false when one refused (Cancel, or a save that failed): the rest stay open. The
    // Didido Vori's window goes last, so that a refusal leaves it shown.
    bool CloseAllDocuments();
    // Closes one document after its close question; false when it stays open.
    bool QueryCloseDocument(TDoc& Doc);
    bool CanOpenMore();
    TDoc* FindDoc(const std::string& FileName, bool Expand);
    bool IsDocOpen(const std::string& FileName) { return FindDoc(FileName, true) != nullptr; }
    bool IsOpenDocument(const TDoc& Doc) const;
    int32_t IndexOfDoc(const TDoc& Doc) const;
    // Moves the document at From to index To of the list (the document bar's drag).
    void MoveDocument(int32_t From, int32_t To);
    // Brings a document's window to the front (TDoc.ActivateWindow) and makes it active.
    void ActivateDocument(TDoc& Doc);
    // The active document changed (the window's activation, or a document activated).
    void SetActiveDoc(TDoc* Doc);
    TDoc* ActiveDoc() const { return Active; }
    // A document is being destroyed: it stops being the active one.
    void DocumentDestroyed(TDoc& Doc);

    // Files dropped from the desktop: Mode 0 opens them, 1 inserts them into the command
    // document, 2 inserts hyperlinks to them (separated by spaces). One Undo takes back what
    // one drop inserted.
    void OpenDroppedFiles(const std::vector<std::string>& Drop, int Mode);
    // Lays every document window out again (client area, view, zoom, caret, rulers).
    void RefreshAllDocWindows();
    // The mouse tool the user last chose for the document's view kind (print preview or
    // editing) becomes the main window's again; nothing for a document that is not open.
    void RestoreToolMode(TDoc& Doc);
    void ReformatAllDocs();
    void SaveSafeCopies();

    // ---- Sensitive operations and pictures -------------------------------------------------
    void EnterSensitiveOp(TDoc& Doc);
    void LeaveSensitiveOp();
    bool InSensitiveOp() const { return SensitiveCount > 0; }

    // ---- Recent lists and the writing statistics ----------------------------------------
    void AddToRecentLists(const std::string& FileName);
    // The ";"-joined portable names of the documents to reopen next time, as the options
    // save writes "DocsToReload": no new documents, no restored safe copies whose file is
    // gone.
    std::string DocsToReloadText();
    // The writing statistics record of a file name (made when missing).
    void StoreEditingTime(const std::string& FileName, int32_t Seconds, int32_t Revisions,
                          int32_t DayNumber);

    // The options' part of the reload list: taken after the options were loaded (the list of
    // the previous run's documents and the one to activate), and put back before they are
    // saved (the open documents, and the active one unless it is new).
    void TakeReloadListFromOptions();
    void PutReloadListIntoOptions();
    // The same into a record being written (a copy of the options, as a settings file is).
    void PutReloadListInto(TLoadSaveOptions& Into);

    // ---- Start-up (StartupDocs.cpp) --------------------------------------------------------
    // Fills SafeCopies with the safe copies no running program holds; wipes empty ones.
    bool FindSafeCopies();
    // StartKind: 0 no files, 1 files, 2 files to print. CommandLineFiles as given.
    void OpenStartupDocuments(uint8_t StartKind, const std::vector<std::string>& CommandLineFiles);
    // A command-line argument as a full path (a shortcut replaced by its target; a relative
    // path taken from the current folder).
    static std::string ResolveCommandLineFile(const std::string& Arg);
    void ReopenLastDocuments();
    TDoc* NewDocAtStartUp();

    // ---- Templates (StartupDocs.cpp) -----------------------------------------------------
    // The templates folder with a trailing "/" (the user's data folder's "Templates"; tests
    // and the start-up may point it elsewhere).
    std::string TemplatesFolder;
    const std::string& GetTemplatesFolder() const { return TemplatesFolder; }
    bool CreateTemplatesFolder();
    void ListTemplates(std::vector<std::string>& List);
    void ListTemplatesAndOpenDocs(std::vector<std::string>& List);
    bool IsBuiltinTemplatePath(const std::string& Path) const;
    bool IsInTemplatesFolder(const std::string& FileName) const;
    // Loads Doc from the built-in resource of "Normal.rtf" or "Plain.rtf"; Doc takes Path
    // as its name.
    bool LoadBuiltinTemplate(const std::string& Path, TDoc& Doc);
    // The document of a template: an open document of that name, else a windowless one
    // that Owned receives. Never null.
    TDoc* OpenTemplateDoc(const std::string& Name, std::unique_ptr<TDoc>& Owned);
    // Asks whether a formatting dialog's change goes into the default template too; on Yes
    // Apply changes the template document, which is saved unless it is open.
    void ChangeDefaultTemplate(const std::string& Message, const std::function<void(TDoc&)>& Apply);

    // ---- Side by side (SideBySide.cpp) -----------------------------------------------------
    // Two documents in the two halves of the document area with one zoom, scrolling in step
    // when the option asks; (null, null) ends the view and gives both windows back what they
    // had. ddfSideBySide is on while the view is.
    struct TSideBySideSaved {
        TDocWindowArea::TDocWindowPlacement Placement;
        int32_t Zoom = 100;
        uint8_t ZoomKind = 0;
        int32_t ScrollOffset = 0; // added to the other's vertical scroll position
    };
    TDoc* SideBySideDocA = nullptr;
    TDoc* SideBySideDocB = nullptr;
    bool SideBySideSaved = false;
    TSideBySideSaved SideBySideStateA, SideBySideStateB;
    // The pair that entering full screen took out of the view, so that it is shown side by
    // side again in the full-screen area and after full screen; a closed document drops out.
    TDoc* SideBySideResumeA = nullptr;
    TDoc* SideBySideResumeB = nullptr;
    void ViewSideBySide(TDoc* DocA, TDoc* DocB);
    // "Maximize" as the options write it: while two documents are shown side by side, the
    // state the first one had before the view; else whether the active document's window is
    // maximised; unchanged without a document.
    void PutMaximizeInto(bool& Maximize);
    // The two exchange places, windows and saved states.
    void SwapSideBySide();
    // The two keep their present vertical distance while they scroll in step.
    void KeepSideBySideDistance();
    // A document scrolled: the other of a synchronised pair follows.
    void SideBySideScrolled(TDoc& Doc);

    // ---- Sending and zip archives (Sending.cpp) ---------------------------------------------
    // The files of documents to send: a document's own file when it is saved and current,
    // else a copy written for sending (Temporary), under the document's file name in a private
    // folder of its own, so that copies never meet other files or each other.
    struct TSendFile {
        std::string Path;
        std::string Name; // the document's file name, without folder
        bool Temporary = false;
    };
    // Fills Files in the order of Indexes (into Docs); false when a copy could not be written
    // (the files prepared so far stay in Files).
    bool PrepareFilesForSending(const std::vector<int32_t>& Indexes, std::vector<TSendFile>& Files);
    // Wipes the copies and their folders.
    void WipeSendingCopies(std::vector<TSendFile>& Files);
    // Writes the documents into a new zip archive, each under its file name; an archive that
    // could not be completed is removed. False when anything failed.
    bool SaveDocsAsZip(const std::vector<int32_t>& Indexes, const std::string& ZipFileName);
    // Hands the documents to the desktop's mail program as attachments (xdg-email); a failed
    // hand-over is reported. The copies stay until the program ends, since the mail program
    // reads them after the hand-over returns.
    void SendDocsByEmail(const std::vector<int32_t>& Indexes);
    // The documents zipped into an archive named ArchiveName and that archive sent.
    void SendDocsZippedByEmail(const std::vector<int32_t>& Indexes, const std::string& ArchiveName);
    std::vector<int32_t> AllDocIndexes() const;

private:
    TDoc* Active = nullptr;
    bool FSideBySideSyncing = false;
    // Hands Files to the mail program; false (reported) when that failed.
    bool HandFilesToMail(const std::vector<TSendFile>& Files);
    // Adds a loaded or created document to the list, the bar and the main window.
    void ShowNewDocument(TDoc& Doc, TDoc* PreviousActive, bool BarRebuildOnly);
    // OpenDocument of the pseudo name: the standing bank's document joins the list in its
    // window (made on first use).
    bool ShowDididoVori();
    bool CopyTemplateIntoNewDoc(TDoc& Doc, const std::string& TemplateName, int32_t Format,
                                bool FromTemplate);
    std::unique_ptr<TDoc> NewWindowDoc();
};

// The one open-document list (created on first use; DestroyDocDispatcher frees it at
// shutdown, closing the documents) and the document of the active document window.
TDocDispatcher& GetDocDispatcher();
void DestroyDocDispatcher();
TDoc* GetActiveDoc();
// The Didido Vori exists and its window is shown (its document is in the list).
bool DididoVoriWindowShown();

// The default template of a format (a name relative to the templates folder).
void GetDefDocTemplate(int32_t Format, std::string& FileName);

// Lets the user choose a template file of the templates folder (or a subfolder) with the
// Open Document dialog; Name (relative to the templates folder) proposes one and receives
// the choice. A file outside the folder is refused with an explanation and the dialog
// opens again. False when cancelled or the folder cannot be made.
bool ChooseTemplateFile(std::string& Name, const std::string& Title);

// ---- File types ----------------------------------------------------------------------------
// The format code of an extension (without dot, any case); 0x80000000 when none matches.
int32_t FormatFromExtension(const std::string& Ext);
bool IsSaveableFormat(int32_t Format);
int32_t FormatToSaveFilterIndex(int32_t Format);
int32_t SaveFilterIndexToFormat(int32_t Index);
bool IsDocumentExtension(const std::string& Ext);
bool IsDocumentFileName(const std::string& FileName);
bool IsWebOrMediaFileName(const std::string& FileName);
bool IsProjectFile(const std::string& FileName);
// 0 bmp, 1 emf, 2 wmf, 3 jpg/jpeg, 4 gif, 5 png, 6 tif/tiff, 7 pcd, 8 pcx, 9 tga; 255 none.
uint8_t PictureFormatFromFileName(const std::string& FileName);
// The extension of a file name, lower-cased, without its dot ("" when none).
std::string LowerExtension(const std::string& FileName);
// The start-up question about Count safe copies, saying what "No" does and where they stay.
std::string SafeCopyQuestion(size_t Count);
// The file-dialog filters: one row per format code, the Open filter (all rows, then all
// document types and all files) and the Save filter (the saveable formats).
extern const char* const DocumentFilterTexts[7];
std::string OpenDocumentFilter();
std::string SaveDocumentFilter();

// What the document asks of the open-document list, its windows and the main window's
// interface state (the shell's roles of document/Services.h), answered from the list. The
// start-up root's shell services derive from this class and add the other roles.
class TDocDispatcherShell : public TMainWindowRefresh,
                            public TOpenDocList,
                            public TDocWindowFactory {
public:
    // A caret or selection move, a view change: the main window refreshes its commands'
    // states and the status bar (at the next idle pass, or at once).
    void RequestUpdateUI() override;
    void UpdateUI() override;
    // A long document operation keeps the status bar's text and mode and puts them back
    // (what pagination showed meanwhile goes).
    void SaveStatusBarState() override;
    void RestoreStatusBarState() override;
    void CloseToolbarOverflows() override;
    // A document switches into or out of print preview, or full screen switches: the list is
    // marked as arranging windows meanwhile; what the windows held back is painted after.
    void SetViewBusy(bool Busy) override;
    void BeginSensitiveOp(TDoc& Doc) override;
    void EndSensitiveOp(TDoc& Doc) override;
    bool IsOpenDocument(const TDoc& Doc) override;
    bool IsDocOpen(const std::string& FileName) override;
    bool IsInTemplatesFolder(const std::string& FileName) override;
    bool IsDididoVoriDoc(const TDoc& Doc) override;
    void DocumentDestroyed(TDoc& Doc) override;
    std::unique_ptr<TDocWindow> CreateDocWindow(TDoc& Doc) override;
    TDoc* FindOpenDoc(const std::string& FileName) override;
    std::vector<TDoc*> OpenDocuments() override;
    void ActivateDoc(TDoc& Doc) override;
    void StoreEditingTime(const std::string& FileName, int32_t Seconds, int32_t Revisions,
                          int32_t DayNumber) override;
    std::string FormatExtension(int32_t FormatCode) override;
    bool IsTerminating() override;
    // A window whose own close freed its document goes once the current event is handled.
    void ReleaseWindowLater(std::unique_ptr<TDocWindow> Window) override;
    // The other document of a synchronised side-by-side pair follows.
    void DocumentScrolled(TDoc& Doc) override;
};

} // namespace mv
