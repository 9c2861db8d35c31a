/*
 * Holds the list of open documents and carries out what changes it: opening, creating, activating,
 * moving and closing, along with the file lists and writing statistics kept in Options. A document
 * is built outside the list and pushed into Docs only once it has loaded; ShowNewDocument then
 * gives it a window and a bar button and makes it active. CloseDocument takes it out again, and
 * QueryCloseDocument asks the form first. Docs owns its entries except the lent Didido Vori
 * document. The TDocDispatcherShell methods pass requests on to the single dispatcher and the main
 * window's services.
 */
#include "shell/DocDispatcher.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <limits>

#include "document/Doc.h"
#include "document/DocFlags.h"
#include "document/FieldCodes.h"
#include "document/Operations.h"
#include "document/PerformOp.h"
#include "document/PictureImages.h"
#include "docwindow/DididoVori.h"
#include "docwindow/DocForm.h"
#include "files/DocFiles.h"
#include "files/InsertFile.h"
#include "files/InsertPicture.h"
#include "files/LoadDocument.h"
#include "files/LoadState.h"
#include "files/SaveCommands.h"
#include "files/WriterOutput.h"
#include "foundation/CommandIds.h"
#include "foundation/Files.h"
#include "foundation/Links.h"
#include "foundation/MsgBox.h"
#include "foundation/OptionalMsgs.h"
#include "foundation/Options.h"
#include "foundation/Settings.h"
#include "layout/DocLayout.h"
#include "platform/base/Folders.h"
#include "platform/ui/Forms.h"
#include "shell/DocProject.h"
#include "shell/MainServices.h"
#include "shell/ToolbarManager.h"
#include "shell/commands/CommandManager.h"

namespace mv {

namespace fs = std::filesystem;

int32_t MaxOpenDocs = 50;
int32_t MaxUnpackedPictures = 16 * 128;
int64_t MaxUnpackedPictureBytes = std::numeric_limits<int32_t>::max();

namespace {

// Runs one step that must not stop the steps after it; the first failure is kept for
// ReportFailure.
template <class TStep> void RunStep(std::exception_ptr& Failure, TStep&& Step) {
    try {
        Step();
    } catch (...) {
        if (!Failure) Failure = std::current_exception();
    }
}

// Hands a kept failure to the application's exception report (as a failing event handler's),
// or to the error output when there is no application.
void ReportFailure(const std::exception_ptr& Failure) {
    if (!Failure) return;
    try {
        // HandleException is not handed the exception, so it is thrown again to be the current one
        // while the catch blocks make that call.
        std::rethrow_exception(Failure);
    } catch (const std::exception& E) {
        if (platform::Application)
            platform::Application->HandleException(nullptr);
        else
            std::fprintf(stderr, "Exception: %s\n", E.what());
    } catch (...) {
        if (platform::Application)
            platform::Application->HandleException(nullptr);
        else
            std::fprintf(stderr, "Unknown exception\n");
    }
}

} // namespace

namespace {
// The machine's physical memory, capped at the largest positive 32-bit value.
int64_t PhysicalMemoryLimit() {
    // Stays the answer when the file cannot be read or its first line is not "MemTotal:". A line
    // of 1048576 kB gives 1073741824 bytes; 8388608 kB would be 8 GB and is cut to 2147483647.
    int64_t Bytes = std::numeric_limits<int32_t>::max();
    std::ifstream In("/proc/meminfo");
    std::string Key;
    int64_t Kb = 0;
    if (In >> Key >> Kb && Key == "MemTotal:" && Kb > 0)
        Bytes = std::min<int64_t>(Kb * 1024, std::numeric_limits<int32_t>::max());
    return Bytes;
}
} // namespace

namespace {

constexpr uint8_t OptionalReloadQuestion = 1;
// CanOpenMore fills in %d by searching for it; a text without it would make that replace throw.
constexpr const char* TooManyDocsText =
    "In order to spare your system resources and to ensure that editing in Mervolin remains "
    "fluid, no more than %d documents can be opened together. Please close some of the "
    "presently opened documents before opening or creating any new document.";

// Null until GetDocDispatcher is first called and again once DestroyDocDispatcher has begun. Code
// that must not create a dispatcher tests this pointer instead of calling GetDocDispatcher.
std::unique_ptr<TDocDispatcher> DispatcherInstance;

// A path made absolute against the current folder and normalised.
std::string ExpandDocPath(const std::string& Path) {
    if (Path.empty()) return Path;
    std::error_code Ec;
    fs::path P(Path);
    // Works on the text of the path only: the file need not exist and links are not followed. In
    // the folder /home/u, "a/../b.rtf" becomes "/home/u/b.rtf".
    if (P.is_relative()) P = fs::current_path(Ec) / P;
    std::string R = P.lexically_normal().string();
    while (R.size() > 1 && R.back() == '/')
        R.pop_back();
    return R;
}

// The slash stays on the folder, so DocFolderOf(X) + DocNameOf(X) gives X back: "/a/b.rtf" splits
// into "/a/" and "b.rtf".
std::string DocFolderOf(const std::string& FileName) {
    const size_t Slash = FileName.find_last_of('/');
    return Slash == std::string::npos ? std::string() : FileName.substr(0, Slash + 1);
}

std::string DocNameOf(const std::string& FileName) {
    const size_t Slash = FileName.find_last_of('/');
    return Slash == std::string::npos ? FileName : FileName.substr(Slash + 1);
}

// A flag of the list set for the life of the guard.
struct TDispatcherFlag {
    TDocDispatcher& D;
    uint16_t F;
    // Remembers that the flag was set before the guard, so that a nested guard does not clear it
    // for the outer one.
    bool WasSet;
    TDispatcherFlag(TDocDispatcher& D, uint16_t F) : D(D), F(F), WasSet(D.HasFlag(F)) {
        D.Flags |= F;
    }
    ~TDispatcherFlag() {
        if (!WasSet) D.Flags &= uint16_t(~F);
    }
};

// Reads one of the three 32-bit numbers in the 12 bytes, low byte first: 10 27 00 00 in
// hexadecimal is 10000. Index must be 0 to 2.
int32_t ReadStatField(const std::array<uint8_t, 12>& Data, int Index) {
    uint32_t V = 0;
    for (int i = 3; i >= 0; --i)
        V = (V << 8) | Data[size_t(Index * 4 + i)];
    return int32_t(V);
}

void WriteStatField(std::array<uint8_t, 12>& Data, int Index, int32_t Value) {
    for (int i = 0; i < 4; ++i)
        Data[size_t(Index * 4 + i)] = uint8_t(uint32_t(Value) >> (8 * i));
}

// The writing statistics kept for the file between runs.
void TakeWritingStats(TDoc& Doc, const std::string& FileName) {
    for (const TWritingStat& S : TDocDispatcher::WritingStats()) {
        if (S.FileName != FileName) continue;
        // StoreEditingTime keeps seconds in field 0, so the time is passed on times 1000; field 2,
        // the day number, is not used here. The search ends at the first entry of that name, and
        // StoreEditingTime adds no second one.
        Doc.SetWritingStats((long double)ReadStatField(S.Data, 0) * 1000, ReadStatField(S.Data, 1));
        break;
    }
}

} // namespace

// ---- The instance ------------------------------------------------------------------------

void TOpenDocDeleter::operator()(TDoc* Doc) const {
    if (!Lent) delete Doc;
}

bool DididoVoriWindowShown() {
    const TDididoVori* Vori = ExistingDididoVori();
    return Vori && Vori->BankDoc() && DispatcherInstance &&
           DispatcherInstance->IsOpenDocument(*Vori->BankDoc());
}

TDocDispatcher& GetDocDispatcher() {
    if (!DispatcherInstance) DispatcherInstance = std::make_unique<TDocDispatcher>();
    return *DispatcherInstance;
}

void DestroyDocDispatcher() {
    // reset empties the pointer before it runs the destructor, so while the last documents close,
    // GetActiveDoc and the shell methods that test DispatcherInstance already answer as if no
    // document were open.
    DispatcherInstance.reset();
}

TDoc* GetActiveDoc() {
    return DispatcherInstance ? DispatcherInstance->ActiveDoc() : nullptr;
}

TDocDispatcher::TDocDispatcher() {
    MaxUnpackedPictureBytes = PhysicalMemoryLimit();
    TPictureCache& Cache = PictureCache();
    Cache.MaxCount = MaxUnpackedPictures;
    Cache.MaxBytes = MaxUnpackedPictureBytes;
    Cache.CompressThreshold = MaxUnpackedPictureBytes;
    // The closing slash matters: CopyTemplateIntoNewDoc joins a template name directly to this
    // folder.
    TemplatesFolder = (platform::UserDataFolder() / "Templates").string() + "/";
}

TDocDispatcher::~TDocDispatcher() {
    while (!Docs.empty()) {
        const TDoc* Last = Docs.back().get();
        try {
            CloseDocument(*Docs.back(), false);
        } catch (...) {
            // Whatever failed, the document goes (unless closing already took it out).
            if (!Docs.empty() && Docs.back().get() == Last) Docs.pop_back();
        }
    }
}

TFileList& TDocDispatcher::RecentDocs() {
    return Options.FileLists[flRecentDocs];
}
TFileList& TDocDispatcher::OpenFolders() {
    return Options.FileLists[flOpenDocFiles];
}
TFileList& TDocDispatcher::SaveFolders() {
    return Options.FileLists[flSaveDocAsFiles];
}
TFileList& TDocDispatcher::InsertedDocs() {
    return Options.FileLists[flInsertDocFiles];
}
TFileList& TDocDispatcher::PictureFolders() {
    return Options.FileLists[flInsertPictureFolders];
}
TFileList& TDocDispatcher::InsertedPictures() {
    return Options.FileLists[flInsertPictureFiles];
}
std::vector<TWritingStat>& TDocDispatcher::WritingStats() {
    return Options.WritingData;
}

// ---- Looking documents up ----------------------------------------------------------------

TDoc* TDocDispatcher::FindDoc(const std::string& FileName, bool Expand) {
    // With Expand the name is first brought into the absolute form the list is searched by;
    // without it the name is compared as it stands. An empty name finds nothing, so documents
    // without a name are not mistaken for one another.
    std::string Name = FileName;
    if (Expand) {
        Name = ExpandDocPath(Name);
        FixPortablePath(Name);
    }
    if (Name.empty()) return nullptr;
    // File names compare as the file system compares them: exactly (two names that differ
    // in case are two files here).
    for (auto It = Docs.rbegin(); It != Docs.rend(); ++It)
        if ((*It)->FileName == Name) return It->get();
    return nullptr;
}

bool TDocDispatcher::IsOpenDocument(const TDoc& Doc) const {
    return IndexOfDoc(Doc) >= 0;
}

// Compares addresses only and does not look into Doc, so it can be asked about a document that has
// left the list, even while that document is being destroyed; the answer is then -1.
int32_t TDocDispatcher::IndexOfDoc(const TDoc& Doc) const {
    for (size_t i = 0; i < Docs.size(); ++i)
        if (Docs[i].get() == &Doc) return int32_t(i);
    return -1;
}

bool TDocDispatcher::CanOpenMore() {
    if (int32_t(Docs.size()) < MaxOpenDocs) return true;
    std::string Text = TooManyDocsText;
    Text.replace(Text.find("%d"), 2, std::to_string(MaxOpenDocs));
    ShowInfoMsg(Text);
    return false;
}

// ---- Activation --------------------------------------------------------------------------

void TDocDispatcher::ActivateDocument(TDoc& Doc) {
    // TDoc.ActivateWindow: restores a minimised window and brings it to the front; the
    // shell's ActivateDoc (answered by SetActiveDoc) makes it the active document.
    DocFiles(Doc).ActivateWindow();
    SetActiveDoc(&Doc);
}

void TDocDispatcher::SetActiveDoc(TDoc* Doc) {
    // Active is set only to a document in Docs, so a new one has to be pushed before this call. A
    // null Doc clears it.
    if (Doc && !IsOpenDocument(*Doc)) return;
    Active = Doc;
}

void TDocDispatcher::DocumentDestroyed(TDoc& Doc) {
    // A lent document (the Didido Vori's) that its owner frees while it is shown leaves the
    // list first, so that no entry outlives its document.
    const int32_t Index = IndexOfDoc(Doc);
    if (Index >= 0 && Docs[size_t(Index)].get_deleter().Lent) CloseDocument(Doc, false);
    // Cleared even if Doc is not in the list: CloseDocument moves an owned document out of Docs
    // before it is destroyed, and EnterSensitiveOp does not check the list.
    if (Active == &Doc) Active = nullptr;
    if (SensitiveDoc == &Doc) SensitiveDoc = nullptr;
}

// ---- Opening -----------------------------------------------------------------------------

std::unique_ptr<TDoc> TDocDispatcher::NewWindowDoc() {
    // The caller owns the document until it goes into Docs, so a failed load or a cancelled
    // question just lets it be deleted, with no trace in the list.
    auto Doc = std::make_unique<TDoc>(false);
    Doc->ViewMode = uint8_t(Options.NewDoc.ViewMode);
    return Doc;
}

void TDocDispatcher::AddToRecentLists(const std::string& FileName) {
    RecentDocs().Add(FileName);
    MainServices().Desktop->AddToSystemRecentDocs(FileName);
    std::string Folder = DocFolderOf(FileName);
    if (Folder.size() > 1 && Folder.back() == '/') Folder.pop_back();
    OpenFolders().Add(Folder);
}

// Doc must be in Docs already, because SetActiveDoc refuses it otherwise. PreviousActive is the
// active document from before the opening; only when it is null does the window take the
// remembered maximised state. During start-up NewDocument asks for a whole bar rebuild rather than
// a single added button.
void TDocDispatcher::ShowNewDocument(TDoc& Doc, TDoc* PreviousActive, bool BarRebuildOnly) {
    const TMainServices& M = MainServices();
    M.Refresh->UpdateDocCaptions();
    if (!BarRebuildOnly && M.DocBar->DocBarVisible())
        M.DocBar->AddDocBarButton(Doc, DocNameOf(Doc.FileName), Doc.FileName);
    else
        M.DocBar->RequestDocBarRebuild();
    M.Windows->ShowDocWindow(Doc, Options.NewDoc.Maximize && PreviousActive == nullptr);
    // The new MDI child is the active window.
    SetActiveDoc(&Doc);
}

// For a file, true means that it was newly loaded and shown. Bringing an open document to the
// front without a reload gives false, as do a failed load and a full list.
bool TDocDispatcher::OpenDocument(const std::string& FileNameIn, int32_t Format,
                                  uint32_t OpenFlags) {
    if (FileNameIn == DididoVoriPseudoName) return ShowDididoVori();
    const TMainServices& M = MainServices();
    TDoc* PreviousActive = GetActiveDoc();
    const std::string FileName = ExpandDocPath(FileNameIn);

    if (TDoc* Existing = FindDoc(FileName, true)) {
        ActivateDocument(*Existing);
        bool Reload = false;
        if (!HasFlag(ddfStartingUp)) {
            const std::string Text =
                FillPattern(OptionalMsgTexts[OptionalReloadQuestion], {FileName, FileName});
            Reload = ShowOptionalMsgDlg(Text, mtConfirmation, OptionalReloadQuestion) == mrYes;
        }
        if (!Reload) {
            if (!(OpenFlags & odfNoRecent)) AddToRecentLists(FileName);
            M.Refresh->UpdateDocCaptions();
            return false;
        }
        // The yes to the question is the only consent asked for: unlike QueryCloseDocument,
        // CloseDocument does not run FormCloseQuery.
        CloseDocument(*Existing, false);
        // The closed document may have been the active one, so the pointer taken earlier must not
        // be used any more.
        PreviousActive = GetActiveDoc();
    }

    // Comes after the close above, so a reload still works with a full list: 50 open documents are
    // 49 by now. A safe copy is opened regardless of the limit.
    if (!(OpenFlags & odfSafeCopy) && !CanOpenMore()) return false;

    std::unique_ptr<TDoc> Doc = NewWindowDoc();
    TDocFiles& Files = DocFiles(*Doc);
    if (OpenFlags & odfSafeCopy) Files.RestoredSafeCopy = true;
    bool Loaded = false;
    {
        TDispatcherFlag Loading(*this, ddfLoading);
        std::error_code Ec;
        // A file on disk wins over a built-in template of the same path; the built-in one is
        // loaded only when no such file is found.
        if (fs::exists(FileName, Ec) || !IsBuiltinTemplatePath(FileName)) {
            TDocOpeningOptions O;
            O.Source = 0;
            O.Format = Format;
            O.FileName = FileName;
            Loaded = LoadDocument(*Doc, O);
        } else {
            Loaded = LoadBuiltinTemplate(FileName, *Doc);
        }
    }
    if (!Loaded) return false;

    TakeWritingStats(*Doc, FileName);
    if (!(OpenFlags & (odfSafeCopy | odfNoRecent))) AddToRecentLists(FileName);

    TDoc& D = *Doc;
    Docs.push_back(std::move(Doc));
    ShowNewDocument(D, PreviousActive, false);

    // The untouched document made at start-up gives way to the first document opened.
    if (OpenedCount == 1 && Options.General.NewDocAtStartUp && Docs.size() > 1) {
        // OpenedCount is raised only further down, so 1 means that a single document was opened
        // before this one. Closing it after the new one is in Docs keeps the list from running
        // empty, which would call AllDocumentsClosed.
        TDoc& First = *Docs.front();
        if (First.Flag(dfNewDocument) && First.UndoList.empty() && &First != &D) {
            CloseDocument(First, false);
        }
    }
    ++OpenedCount;
    if (!HasFlag(ddfReopening)) M.Status->SetStatusMode(0);
    M.DocBar->RequestActiveDocButton();
    return true;
}

// The standing document is lent to the list rather than owned by it. It gets a window and a bar
// button like the others, but it does not enter the recent lists, and the limit of open documents
// is not checked here.
bool TDocDispatcher::ShowDididoVori() {
    const TMainServices& M = MainServices();
    TDoc* PreviousActive = GetActiveDoc();
    TDoc& D = StandingDididoVori().Doc();
    if (IsOpenDocument(D)) {
        ActivateDocument(D);
        return true;
    }
    // The bank's writing time counts on from what was kept, the first time it is shown (a
    // later showing keeps what this run added).
    if (D.EditingTime() == 0) TakeWritingStats(D, DididoVoriName);
    Docs.push_back(TOpenDocPtr(&D, TOpenDocDeleter(true)));
    ShowNewDocument(D, PreviousActive, false);
    ++OpenedCount;
    if (!HasFlag(ddfReopening)) M.Status->SetStatusMode(0);
    M.DocBar->RequestActiveDocButton();
    return true;
}

// Sorts a name by its extension: a picture goes into a new document, a project file to
// OpenDocProject and the rest to OpenDocument. A project file alone skips the limit check at this
// point.
bool TDocDispatcher::OpenFile(const std::string& FileNameIn) {
    if (!IsProjectFile(FileNameIn) && !CanOpenMore()) return false;
    std::string FileName = FileNameIn;
    FixPortablePath(FileName);

    if (PictureFormatFromFileName(FileName) != 255) {
        TDoc* Doc = NewDocAtStartUp();
        if (!Doc) return false;
        const TMainServices& M = MainServices();
        M.Commands->ExecuteCommand(cmCenteredAlign);
        M.Commands->ExecuteCommand(cmCenterDocumentHorizontally);
        std::string Picture = ExpandDocPath(FileName);
        InsertPictureFile(*Doc, Picture, 10, 2);
        Doc->ClearUndoHistory();
        Doc->SetModified(false);
        // Named after the picture: the folder and extension of its generated name.
        std::string Base = DocNameOf(FileName);
        const size_t Dot = Base.find_last_of('.');
        if (Dot != std::string::npos) Base.erase(Dot);
        const std::string Gen = Doc->FileName;
        const size_t GenDot = DocNameOf(Gen).find_last_of('.');
        const std::string Ext =
            GenDot == std::string::npos ? std::string() : DocNameOf(Gen).substr(GenDot);
        // With the generated name "/home/u/Doc1.rtf" and the picture "cat.png" this is
        // "/home/u/cat.rtf". The generated name stays if an open document already has the new one.
        const std::string NewName = DocFolderOf(Gen) + Base + Ext;
        if (!FindDoc(NewName, false)) {
            Doc->FileName = NewName;
            M.Refresh->UpdateDocCaptions();
            M.DocBar->RequestDocBarRebuild();
            M.Refresh->RequestUpdateUI();
        }
        return true;
    }
    if (IsProjectFile(FileName)) return OpenDocProject(*this, FileName);
    return OpenDocument(FileName, dfmtDetect, HasFlag(ddfReopening) ? (0x1 | odfNoRecent) : 0x1);
}

// ---- New documents -----------------------------------------------------------------------

bool TDocDispatcher::CopyTemplateIntoNewDoc(TDoc& Doc, const std::string& TemplateNameIn,
                                            int32_t Format, bool FromTemplate) {
    // The template's text travels through memory as RTF, whatever the formats of the template and
    // the new document: it is saved to Buffer and loaded into Doc from there. Without
    // FromTemplate, GetDefDocTemplate settles which template serves the format.
    std::string TemplateName = TemplateNameIn;
    if (!FromTemplate) GetDefDocTemplate(Format, TemplateName);
    // Template is used down to the naming at the end, so what OpenTemplateDoc puts into Owned has
    // to live as long as the method.
    std::unique_ptr<TDoc> Owned;
    TDoc* Template = OpenTemplateDoc(TemplateName, Owned);
    TMemory Buffer;
    TDocSavingOptions S;
    S.ToMemory = true;
    S.Target = &Buffer;
    S.Format = dfmtRtf;
    Template->GetMainTextRange(S.Range);
    if (DocFiles(*Template).SaveToFile(S) != 0) return false;
    TDocOpeningOptions O;
    O.Source = 1;
    O.Format = dfmtRtf;
    O.Buffer = Buffer.Data;
    O.Size = Buffer.Size;
    DocFiles(Doc).NoQuestions = true;
    if (!LoadDocument(Doc, O)) return false;
    DocFiles(Doc).NoQuestions = false;
    // A document made from a template takes over the template's format only if it can be saved in
    // it; one from an ODT or WRI template becomes RTF.
    if (!FromTemplate)
        Doc.FormatCode = Format;
    else
        Doc.FormatCode = IsSaveableFormat(Template->FormatCode) ? Template->FormatCode : dfmtRtf;
    std::string Name;
    Doc.MakeNewDocName(Name);
    if (FromTemplate && !Template->FileName.empty()) {
        const std::string TExt = LowerExtension(Template->FileName);
        const std::string Full = TemplatesFolder + TemplateName;
        if (!TExt.empty() && (Template->FileName == TemplateName || Template->FileName == Full)) {
            // Swaps the extension of the new name for the template's, in the template's own
            // spelling. "/home/u/Doc1.rtf" has 16 characters, and its file name has 8 with the dot
            // at 4, so 16 - 4 = 12 stay; with "Letter.DOC" the result is "/home/u/Doc1.DOC".
            const size_t Dot = DocNameOf(Name).find_last_of('.');
            if (Dot != std::string::npos)
                Name = Name.substr(0, Name.size() - (DocNameOf(Name).size() - Dot)) + "." +
                       Template->FileName.substr(Template->FileName.size() - TExt.size());
        }
    }
    Doc.FileName = Name;
    return true;
}

// Fills the document first and lists it only when the template and a needed password are settled.
// An exception while it is made or shown comes back as false, and OpenedCount is then left as it
// was.
bool TDocDispatcher::NewDocument(const std::string& TemplateName, int32_t Format,
                                 bool FromTemplate) {
    if (!CanOpenMore()) return false;
    TDoc* PreviousActive = GetActiveDoc();
    try {
        std::unique_ptr<TDoc> Doc = NewWindowDoc();
        if (!CopyTemplateIntoNewDoc(*Doc, TemplateName, Format, FromTemplate)) return false;
        if (Doc->FormatCode == dfmtEncrypted) {
            std::string Scrambled;
            if (!AskSavingPassword(Scrambled)) return false;
            DocFiles(*Doc).EncPassword = Scrambled;
        }
        Doc->InitNewDocument();
        Doc->SetFlag(dfNewDocument);
        TDoc& D = *Doc;
        Docs.push_back(std::move(Doc));
        try {
            ShowNewDocument(D, PreviousActive, HasFlag(ddfStartingUp));
            TDocRange R;
            D.GetMainTextRange(R);
            D.UpdateAllFields(nullptr, &R);
            // Updating the fields may have left undo steps and a modified mark; a new document
            // begins without either, with its present state as the saved one.
            D.ClearUndoHistory();
            D.SavedUndoIndex = D.UndoIndex;
            D.SetModified(false);
        } catch (...) {
            const int32_t I = IndexOfDoc(D);
            if (I >= 0) CloseDocument(D, false);
            return false;
        }
    } catch (...) {
        return false;
    }
    ++OpenedCount;
    MainServices().Status->SetStatusMode(0);
    MainServices().DocBar->RequestActiveDocButton();
    return true;
}

// ---- Closing -----------------------------------------------------------------------------

void TDocDispatcher::CloseDocument(TDoc& Doc, bool FromWindowClose) {
    // Once the entry is out of Docs, a further close of the same document, started by one of the
    // steps below, ends here.
    const int32_t Index = IndexOfDoc(Doc);
    if (Index < 0) return;
    const TMainServices& M = MainServices();
    const bool Terminating = M.Program->IsTerminating();
    // Closing one of a side-by-side pair ends the view (the other gets its place back).
    if (HasFlag(ddfSideBySide) && (&Doc == SideBySideDocA || &Doc == SideBySideDocB))
        ViewSideBySide(nullptr, nullptr);
    if (&Doc == SideBySideResumeA || &Doc == SideBySideResumeB)
        SideBySideResumeA = SideBySideResumeB = nullptr;
    // Every step of the main window is guarded: a failing window never keeps a document in
    // the list. The first failure is reported once the document is gone.
    std::exception_ptr Failure;
    RunStep(Failure, [&] {
        // Kept when the last document closes, for ShowNewDocument, which applies it to the next
        // document that opens with none active.
        if (!Terminating && Docs.size() == 1 && M.Windows->IsActiveDocWindow(Doc))
            Options.NewDoc.Maximize = M.Windows->DocWindowMaximized(Doc);
    });
    // Taken out before the bar is told and the document is freed. A DocumentDestroyed call during
    // the deletion then finds no entry, and IsOpenDocument already answers no.
    TOpenDocPtr Owned = std::move(Docs[size_t(Index)]);
    Docs.erase(Docs.begin() + Index);
    RunStep(Failure, [&] {
        if (M.DocBar->DocBarVisible() && !Terminating)
            M.DocBar->DeleteDocBarButton(Doc);
        else
            M.DocBar->RequestDocBarRebuild();
    });
    if (Active == &Doc) Active = nullptr;
    if (SensitiveDoc == &Doc) SensitiveDoc = nullptr;
    if (Owned.get_deleter().Lent) {
        // The Didido Vori's document stays its bank's: only its window goes out of sight.
        RunStep(Failure, [&] { M.Windows->HideDocWindow(Doc); });
        Owned.release();
    } else {
        if (!FromWindowClose) Owned->SetFlag(dfFreeWindowNow);
        // From here on an owned Doc is gone and the reference must not be used; the steps below
        // look only at Docs and the main window.
        Owned.reset();
    }
    if (Docs.empty()) Active = nullptr;
    RunStep(Failure, [&] {
        if (Docs.empty()) {
            M.Refresh->UpdateUI();
            M.Windows->AllDocumentsClosed();
        }
    });
    M.DocBar->RequestActiveDocButton();
    M.Refresh->RequestUpdateUI();
    ReportFailure(Failure);
}

// The close that can be refused: false means that the form said no and the document stays. A
// document without a form is closed without being asked about.
bool TDocDispatcher::QueryCloseDocument(TDoc& Doc) {
    if (!IsOpenDocument(Doc)) return true;
    if (TDocForm* Form = DocFormOf(Doc))
        if (!Form->FormCloseQuery()) return false;
    CloseDocument(Doc, false);
    return true;
}

// To counts with the moved entry already out, as TDocBarDrop::To does: moving 1 to 3 in A B C D E
// gives A C D B E. Indices outside the list change nothing.
void TDocDispatcher::MoveDocument(int32_t From, int32_t To) {
    const int32_t N = int32_t(Docs.size());
    if (From < 0 || From >= N || To < 0 || To >= N || From == To) return;
    // Moving the pointer takes its deleter along, so a lent document stays lent.
    auto Doc = std::move(Docs[size_t(From)]);
    Docs.erase(Docs.begin() + From);
    Docs.insert(Docs.begin() + To, std::move(Doc));
}

// Asks the owned documents from the last to the first and turns to the lent one only when no other
// is left. The first refusal ends the round; documents closed up to then stay closed.
bool TDocDispatcher::CloseAllDocuments() {
    while (!Docs.empty()) {
        TDoc* Next = Docs.back().get();
        for (auto It = Docs.rbegin(); It != Docs.rend(); ++It)
            if (!It->get_deleter().Lent) {
                Next = It->get();
                break;
            }
        if (!QueryCloseDocument(*Next)) return false;
    }
    return true;
}

// ---- All documents -----------------------------------------------------------------------

void TDocDispatcher::OpenDroppedFiles(const std::vector<std::string>& Drop, int Mode) {
    // Mode 0 opens each file, mode 1 inserts its contents into the active document, and other
    // modes insert links to it.
    const TMainServices& M = MainServices();
    if (Mode != 0 && !GetActiveDoc()) {
        if (!M.Commands->ExecuteCommand(cmNewDocument)) NewDocument({}, DefaultDocFormat(), false);
        if (!GetActiveDoc()) return;
    }
    int Count = 0;
    for (std::string Name : Drop) {
        if (IsShortcutFile(Name)) {
            std::string Target;
            ResolveShortcut(Name, Target);
            Name = Target;
        } else if (Mode == 1 && LowerExtension(Name) == "url") {
            // An internet shortcut goes in as a file that holds only its address.
            std::string URL, Temp;
            ReadInternetShortcut(Name, nullptr, URL);
            GetUniqueTempFileName(".URL", Temp);
            if (Temp.empty() || !SaveStringToFile(Temp, URL)) continue;
            Name = Temp;
        }
        if (Name.empty()) continue;
        if (Mode == 0) {
            // Stopping here shows the message about the limit once rather than for each remaining
            // file.
            if (!CanOpenMore()) break;
            OpenFile(Name);
            continue;
        }
        TDoc* Doc = GetActiveDoc();
        if (!Doc) break;
        // The serial tells afterwards whether the insertion recorded an operation; a file that did
        // not go in is neither counted nor tied to the one before.
        const uint32_t Before = Doc->GetLastOperationSerial();
        if (Mode == 1) {
            if (PictureFormatFromFileName(Name) != 255)
                InsertPictureFile(*Doc, Name, 10, 2);
            else
                InsertFile(*Doc, Name, dfmtDetect);
        } else {
            if (Count > 0) {
                TMemory Space;
                Space.AppendByte(' ');
                TFlagScope Typing(*Doc);
                Typing.On(dfKeepTypingFont);
                if (Doc->PerformOperation(opTypeFormattedText, {&Space, uint16_t(0)}).Recorded())
                    if (TOperation* Op = Doc->LastOperation()) Op->UndoWithPrevious = 1;
            }
            const std::string Code = BuildHyperlinkCode(Name, {}, {});
            Doc->PerformOperation(opInsertHyperlink, TOpArgs{Code, Name});
        }
        if (Doc->GetLastOperationSerial() != Before) {
            // From the second file on, the operation is marked to be undone with the one before,
            // so a drop of three files goes back in one undo. The first stays separate from the
            // user's earlier work.
            if (Count > 0)
                if (TOperation* Op = Doc->LastOperation()) Op->UndoWithPrevious = 1;
            ++Count;
        }
    }
}

void TDocDispatcher::RestoreToolMode(TDoc& Doc) {
    if (!IsOpenDocument(Doc) || !OptionsHolder) return;
    // The view kind's settings (print preview's own, or the normal ones) become current.
    TTargetDocScope Pin(GetCommandManager(), &Doc);
    OptionsHolder->ApplyViewFlags(DocLayout(Doc).PrintPreview ? Options.Preview.Flags
                                                              : Options.View.Flags);
}

void TDocDispatcher::RefreshAllDocWindows() {
    for (auto& D : Docs)
        if (TDocWindow* W = D->Window()) W->RefreshLayout();
    MainServices().Refresh->UpdateUI();
}

void TDocDispatcher::ReformatAllDocs() {
    for (auto& D : Docs)
        LineBuilding().ReformatAll(*D);
}

void TDocDispatcher::SaveSafeCopies() {
    for (size_t i = 0; i < Docs.size(); ++i)
        DocFiles(*Docs[i]).SaveSafeCopy();
    // The bank has no safe copy: while it collects the clipboard its own file is kept current.
    if (Options.View.DididoVori) SaveStandingDididoVori();
}

// ---- Sensitive operations and pictures -----------------------------------------------------

void TDocDispatcher::EnterSensitiveOp(TDoc& Doc) {
    // The calls may nest, and each needs its LeaveSensitiveOp. SensitiveDoc is the document
    // entered last and stays set when the count is back at 0, so it is the count that tells
    // whether an operation is running.
    SensitiveDoc = &Doc;
    ++SensitiveCount;
}

void TDocDispatcher::LeaveSensitiveOp() {
    --SensitiveCount;
}

// ---- Reload list and writing statistics --------------------------------------------------

std::string TDocDispatcher::DocsToReloadText() {
    std::string Text;
    for (auto& D : Docs) {
        // The Didido Vori comes back by its own start, not as a file to reload.
        if (D->Flag(dfNewDocument) || D->FileName.empty() || D.get_deleter().Lent) continue;
        std::error_code Ec;
        // A restored safe copy whose original file is not on disk could not be loaded again under
        // that name, so it is left out.
        if (DocFiles(*D).RestoredSafeCopy && !fs::exists(D->FileName, Ec)) continue;
        if (!Text.empty()) Text += ";";
        Text += MakePortablePath(D->FileName);
    }
    return Text;
}

void TDocDispatcher::TakeReloadListFromOptions() {
    // The options load leaves the list empty when "ReloadDocs" is off.
    DocsToReload = Options.LoadSave.DocsToReload;
    DocToActivate = Options.LoadSave.ReloadDoc_ToActivate;
}

void TDocDispatcher::PutReloadListIntoOptions() {
    PutReloadListInto(Options.LoadSave);
}

void TDocDispatcher::PutReloadListInto(TLoadSaveOptions& Into) {
    // With the option off the stored list is emptied too, so that an older one does not come back
    // at the next start.
    if (!Into.ReloadDocs) {
        Into.DocsToReload.clear();
        Into.ReloadDoc_ToActivate.clear();
        return;
    }
    Into.DocsToReload = DocsToReloadText();
    // With a project open, the project stands for its documents.
    if (const TDocProject* Project = CurrentDocProject(); Project && !Into.DocsToReload.empty())
        Into.DocsToReload = MakePortablePath(Project->FileName);
    Into.ReloadDoc_ToActivate =
        Active && !Active->Flag(dfNewDocument) ? Active->FileName : std::string();
}

void TDocDispatcher::StoreEditingTime(const std::string& FileName, int32_t Seconds,
                                      int32_t Revisions, int32_t DayNumber) {
    if (FileName.empty()) return;
    auto& List = WritingStats();
    auto It = std::find_if(List.begin(), List.end(),
                           [&](const TWritingStat& S) { return S.FileName == FileName; });
    // There is one entry a file name: an existing one is overwritten, otherwise one is added. The
    // three writes below fill the 12 bytes completely, in the order TakeWritingStats reads them.
    if (It == List.end()) {
        TWritingStat S;
        S.FileName = FileName;
        It = List.insert(List.end(), S);
    }
    WriteStatField(It->Data, 0, Seconds);
    WriteStatField(It->Data, 1, Revisions);
    WriteStatField(It->Data, 2, DayNumber);
}

// ---- File types --------------------------------------------------------------------------

namespace {
// The position of a name is its format code, which FormatFromExtension returns.
// DocumentFilterTexts below follows the same order, so both tables have to change together.
const std::array<const char*, 7> ExtensionFormatNames = {"RTF", "DOC", "DOCX", "ODT",
                                                         "COD", "WRI", "TXT"};
} // namespace

const char* const DocumentFilterTexts[7] = {
    "Rich Text Format (*.rtf)|*.rtf",    "MS Word DOC (*.doc)|*.doc",
    "MS Word DOCX (*.docx)|*.docx",      "OpenDocument ODF (*.odt)|*.odt",
    "Encrypted Documents (*.cod)|*.cod", "Windows Write (*.wri)|*.wri",
    "Text Files (*.txt)|*.txt"};

std::string LowerExtension(const std::string& FileName) {
    // Cut to the file name first, so that a dot in a folder is not taken for the extension's:
    // "/a.b/c" gives an empty text, "/a/X.Tar.RTF" gives "rtf". Only A to Z are lowered.
    const std::string Name = DocNameOf(FileName);
    const size_t Dot = Name.find_last_of('.');
    if (Dot == std::string::npos) return {};
    std::string Ext = Name.substr(Dot + 1);
    for (char& C : Ext)
        if (C >= 'A' && C <= 'Z') C = char(C - 'A' + 'a');
    return Ext;
}

int32_t FormatFromExtension(const std::string& ExtIn) {
    // Extensions match without regard to case (a file "REPORT.RTF" is RTF).
    std::string Ext = ExtIn;
    if (!Ext.empty() && Ext[0] == '.') Ext.erase(0, 1);
    for (char& C : Ext)
        if (C >= 'a' && C <= 'z') C = char(C - 'a' + 'A');
    for (int32_t i = int32_t(ExtensionFormatNames.size()) - 1; i >= 0; --i)
        if (Ext == ExtensionFormatNames[size_t(i)]) return i;
    // A DOCX template reads as a DOCX document.
    if (Ext == "DOTX") return dfmtDocx;
    // The smallest 32-bit number stands for no known format. Positions in the table are 0 to 6, so
    // it cannot be confused with one of them.
    return int32_t(0x80000000u);
}

// The save filter, its two index conversions and the format a template hands on to a new document
// depend on this answer, so a format made saveable here changes them together.
bool IsSaveableFormat(int32_t Format) {
    return Format != dfmtOdt && Format != dfmtWrite;
}

// Gives the row of a format in SaveDocumentFilter, counted from 1, where unsaveable formats have
// no row: RTF (0) is row 1, COD (4) is 4 + 1 - 1 = 4 and TXT (6) is 6 + 1 - 2 = 5.
int32_t FormatToSaveFilterIndex(int32_t Format) {
    int32_t Unsaveable = 0;
    for (int32_t F = 0; F < Format; ++F)
        if (!IsSaveableFormat(F)) ++Unsaveable;
    return Format + 1 - Unsaveable;
}

int32_t SaveFilterIndexToFormat(int32_t Index) {
    // The saveable test is needed because a format without a row computes to a number too: ODT (3)
    // gives 4, which is COD's row. An index without a match falls back to RTF.
    for (int32_t F = 0; F < 7; ++F)
        if (IsSaveableFormat(F) && FormatToSaveFilterIndex(F) == Index) return F;
    return dfmtRtf;
}

bool IsDocumentExtension(const std::string& Ext) {
    return FormatFromExtension(Ext) != int32_t(0x80000000u);
}

bool IsDocumentFileName(const std::string& FileName) {
    const std::string Ext = LowerExtension(FileName);
    return !Ext.empty() && IsDocumentExtension(Ext);
}

bool IsWebOrMediaFileName(const std::string& FileName) {
    static const std::array<const char*, 15> Exts = {"htm", "html", "shtml", "xml", "cgi",
                                                     "pl",  "php",  "asp",   "wav", "midi",
                                                     "wmv", "avi",  "mp3",   "mpg", "mpeg"};
    const std::string Ext = LowerExtension(FileName);
    return std::any_of(Exts.begin(), Exts.end(), [&](const char* E) { return Ext == E; });
}

bool IsProjectFile(const std::string& FileName) {
    return LowerExtension(FileName) == "mvdp";
}

// Two spellings may share a kind, as "jpg" and "jpeg" share 3. The answer 255 means that the
// extension is not a picture's, and OpenFile and OpenDroppedFiles choose their way by it.
uint8_t PictureFormatFromFileName(const std::string& FileName) {
    static const std::array<std::pair<const char*, uint8_t>, 12> Kinds = {{{"bmp", 0},
                                                                           {"emf", 1},
                                                                           {"wmf", 2},
                                                                           {"jpg", 3},
                                                                           {"gif", 4},
                                                                           {"png", 5},
                                                                           {"tif", 6},
                                                                           {"pcd", 7},
                                                                           {"pcx", 8},
                                                                           {"tga", 9},
                                                                           {"jpeg", 3},
                                                                           {"tiff", 6}}};
    const std::string Ext = LowerExtension(FileName);
    for (const auto& [E, K] : Kinds)
        if (Ext == E) return K;
    return 255;
}

std::string OpenDocumentFilter() {
    std::string F;
    for (const char* Row : DocumentFilterTexts)
        F += std::string(Row) + "|";
    // Every mask carries its dot. DOCX templates (read as documents, never saved as
    // templates) are among all document types.
    F += "All Document Types|*.rtf;*.doc;*.docx;*.dotx;*.dot;*.odt;*.cod;*.wri;*.txt|All Files "
         "(*.*)|*.*";
    return F;
}

std::string SaveDocumentFilter() {
    std::string F;
    // The rows must follow the format codes in rising order, because FormatToSaveFilterIndex
    // counts them that way.
    for (int32_t i = 0; i < 7; ++i) {
        if (!IsSaveableFormat(i)) continue;
        if (!F.empty()) F += "|";
        F += DocumentFilterTexts[i];
    }
    return F;
}

// ---- The document's shell services ---------------------------------------------------------

void TDocDispatcherShell::CloseToolbarOverflows() {
    if (ToolbarManagerExists()) GetToolbarManager().CloseOverflowWindows();
}

void TDocDispatcherShell::RequestUpdateUI() {
    MainServices().Refresh->RequestUpdateUI();
}

void TDocDispatcherShell::SetViewBusy(bool Busy) {
    TDocDispatcher& D = GetDocDispatcher();
    // The flag is not counted: the first call with false ends the busy time, and another false
    // then changes nothing.
    if (Busy) {
        D.Flags |= ddfArrangingWindows;
    } else if (D.HasFlag(ddfArrangingWindows)) {
        D.Flags &= uint16_t(~ddfArrangingWindows);
        // What the windows were asked to paint meanwhile is painted now.
        for (auto& Doc : D.Docs)
            if (TDocForm* Form = Doc ? DocFormOf(*Doc) : nullptr)
                if (Form->View()) Form->View()->Invalidate();
    }
}

void TDocDispatcherShell::SaveStatusBarState() {
    MainServices().Status->SaveStatusBarState();
}

void TDocDispatcherShell::RestoreStatusBarState() {
    MainServices().Status->RestoreStatusBarState();
}
void TDocDispatcherShell::UpdateUI() {
    // Before start-up is over the refresh waits for the first idle pass.
    const TMainServices& Main = MainServices();
    if (Main.Program->StartupPending())
        Main.Refresh->RequestUpdateUI();
    else
        Main.Refresh->UpdateUI();
}
void TDocDispatcherShell::BeginSensitiveOp(TDoc& Doc) {
    GetDocDispatcher().EnterSensitiveOp(Doc);
}
void TDocDispatcherShell::EndSensitiveOp(TDoc&) {
    GetDocDispatcher().LeaveSensitiveOp();
}
std::vector<TDoc*> TDocDispatcherShell::OpenDocuments() {
    std::vector<TDoc*> Result;
    if (DispatcherInstance)
        for (const auto& D : DispatcherInstance->Docs)
            Result.push_back(D.get());
    return Result;
}

bool TDocDispatcherShell::IsOpenDocument(const TDoc& Doc) {
    // Asked while the program ends too (the bank freed after the list): no list, no document.
    return DispatcherInstance && DispatcherInstance->IsOpenDocument(Doc);
}
bool TDocDispatcherShell::IsDocOpen(const std::string& FileName) {
    return GetDocDispatcher().IsDocOpen(FileName);
}
bool TDocDispatcherShell::IsInTemplatesFolder(const std::string& FileName) {
    return GetDocDispatcher().IsInTemplatesFolder(FileName);
}
bool TDocDispatcherShell::IsDididoVoriDoc(const TDoc& Doc) {
    return IsStandingDididoVoriDoc(Doc);
}
void TDocDispatcherShell::DocumentDestroyed(TDoc& Doc) {
    // Tested rather than fetched with GetDocDispatcher, which would create a new dispatcher for a
    // document that is freed after the list.
    if (DispatcherInstance) DispatcherInstance->DocumentDestroyed(Doc);
}
std::unique_ptr<TDocWindow> TDocDispatcherShell::CreateDocWindow(TDoc& Doc) {
    return CreateDocForm(Doc);
}
TDoc* TDocDispatcherShell::FindOpenDoc(const std::string& FileName) {
    return GetDocDispatcher().FindDoc(FileName, true);
}
void TDocDispatcherShell::DocumentScrolled(TDoc& Doc) {
    GetDocDispatcher().SideBySideScrolled(Doc);
}

void TDocDispatcherShell::ActivateDoc(TDoc& Doc) {
    MainServices().Windows->ActivateDocWindow(Doc);
    GetDocDispatcher().SetActiveDoc(&Doc);
}
void TDocDispatcherShell::StoreEditingTime(const std::string& FileName, int32_t Seconds,
                                           int32_t Revisions, int32_t DayNumber) {
    GetDocDispatcher().StoreEditingTime(FileName, Seconds, Revisions, DayNumber);
}
bool TDocDispatcherShell::IsTerminating() {
    return MainServices().Program->IsTerminating();
}

void TDocDispatcherShell::ReleaseWindowLater(std::unique_ptr<TDocWindow> Window) {
    // A form goes to its own Release when there is an application, and Window has to give it up
    // first or it would be deleted again on return. In the other cases Window still owns the
    // window and deletes it at once.
    auto* Form = dynamic_cast<TDocForm*>(Window.get());
    if (Form && platform::Application) {
        Window.release();
        Form->Release();
    }
}

std::string TDocDispatcherShell::FormatExtension(int32_t FormatCode) {
    std::string E = FormatShortName(FormatCode);
    for (char& C : E)
        if (C >= 'A' && C <= 'Z') C = char(C - 'A' + 'a');
    return E;
}

} // namespace mv
