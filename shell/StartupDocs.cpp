// The documents that exist once the program has started (safe copies left by a crash, the
// previous run's documents, the command-line files, a new document) and the template
// services: the templates folder, the built-in templates, template documents.
#include <algorithm>
#include <array>
#include <filesystem>
#include <span>

#include "document/Doc.h"
#include "document/DocFlags.h"
#include "files/DocFiles.h"
#include "files/LoadDocument.h"
#include "files/LoadState.h"
#include "files/SaveCommands.h"
#include "foundation/CommandIds.h"
#include "foundation/Files.h"
#include "foundation/Links.h"
#include "foundation/MsgBox.h"
#include "foundation/OptionalMsgs.h"
#include "foundation/Options.h"
#include "foundation/Resources.h"
#include "foundation/Settings.h"
#include "platform/base/FileHandles.h"
#include "platform/base/FileSystem.h"
#include "shell/CommandLine.h"
#include "shell/DocDispatcher.h"
#include "shell/MainServices.h"

namespace mv {

namespace fs = std::filesystem;

namespace {

constexpr uint8_t OptionalSafeCopyQuestion = 4;
constexpr int32_t SoundSafeCopiesFound = 2070;
constexpr int32_t SoundSafeCopiesRestored = 2075;
constexpr const char* NormalTemplate = "Normal.rtf";
constexpr const char* PlainTemplate = "Plain.rtf";
constexpr const char* DididoVoriTemplate = "Didido Vori.rtf";
constexpr const char* TemplateResourceType = "DOCTEMPLATE";
// ListTemplates searches one extension at a time in this order, so the rtf files it finds come
// before the doc ones. The entries are lower case and have no dot because they are compared with
// the result of LowerExtension.
constexpr std::array<const char*, 6> TemplateExtensions = {"rtf", "doc", "docx",
                                                           "cod", "wri", "txt"};

// "Letters/Memo.rtf" gives "Memo.rtf", a name without a slash comes back whole, and a path that
// ends in a slash gives an empty name.
std::string TemplateFileNameOnly(const std::string& FileName) {
    const size_t Slash = FileName.find_last_of('/');
    return Slash == std::string::npos ? FileName : FileName.substr(Slash + 1);
}

// The built-in resource that stands for a template file name ("" when none).
std::string BuiltinResourceName(const std::string& Path) {
    const std::string Name = TemplateFileNameOnly(Path);
    // The folder and the case of the name do not matter: "/any/NORMAL.RTF" gives NORMAL. Didido
    // Vori.rtf has no entry, so LoadBuiltinTemplate returns false for it, although its file is
    // first written from the NORMAL resource.
    if (SameTextIgnoreCase(Name, NormalTemplate)) return "NORMAL";
    if (SameTextIgnoreCase(Name, PlainTemplate)) return "PLAIN";
    return {};
}

// Sounds stay off for the life of a local object and come back on however the scope is left, by an
// early return or an exception too.
struct TStartupSoundsMuted {
    TStartupSoundsMuted() { MainServices().Sounds->MuteSounds(true); }
    ~TStartupSoundsMuted() { MainServices().Sounds->MuteSounds(false); }
};

// Holds a dispatcher flag on for one scope. The destructor clears the bits and does not put back
// an earlier value, so the flag has to be off on entry and two guards for the same flag must not
// overlap.
struct TStartupFlagGuard {
    TDocDispatcher& D;
    uint16_t F;
    TStartupFlagGuard(TDocDispatcher& D, uint16_t F) : D(D), F(F) { D.Flags |= F; }
    ~TStartupFlagGuard() { D.Flags &= uint16_t(~F); }
};

} // namespace

// The fallback gives a bare file name; OpenTemplateDoc later puts the templates folder in front of
// a relative name. A format without its own case, such as dfmtRtf, takes the RTF template.
void GetDefDocTemplate(int32_t Format, std::string& FileName) {
    const TDefDocTemplates& T = Options.General.DefDocTemplates;
    switch (Format) {
    case dfmtWord97:
        FileName = T.Template_DOC;
        break;
    case dfmtDocx:
        FileName = T.Template_DOCX;
        break;
    case dfmtEncrypted:
        FileName = T.Template_COD;
        break;
    case dfmtText:
        FileName = T.Template_TXT;
        break;
    default:
        FileName = T.Template_RTF;
        break;
    }
    // Options never loaded (tests, conversions) give the built-in defaults.
    if (FileName.empty()) FileName = Format == dfmtText ? PlainTemplate : NormalTemplate;
}

// ---- Safe copies -------------------------------------------------------------------------

std::string SafeCopyQuestion(size_t Count) {
    std::string Text = OptionalMsgTexts[OptionalSafeCopyQuestion];
    // The message text must contain "%d": replace throws std::out_of_range when find returns npos.
    Text.replace(Text.find("%d"), 2, std::to_string(Count));
    std::string Folder;
    GetSafeCopyFolder(Folder);
    // For display "/tmp/copies/" becomes "/tmp/copies"; the length test keeps a lone "/" from
    // becoming empty.
    if (Folder.size() > 1 && Folder.back() == '/') Folder.pop_back();
    return Text + "\r\rThey hold work that was not saved when Mervolin last ended unexpectedly. "
                  "Press \"No\" to keep them for later: they stay in \"" +
           Folder + "\" and are offered again at the next start.";
}

// Both folders are read to the end before a file is opened or wiped, so nothing is removed from a
// folder while it is being listed. SafeCopies then waits for OpenStartupDocuments, which offers
// the files and empties the list.
bool TDocDispatcher::FindSafeCopies() {
    SafeCopies.clear();
    // The safe-copy folder, and the temporary folder where earlier versions kept them.
    std::string Folders[2];
    GetSafeCopyFolder(Folders[0]);
    GetTempFolder(Folders[1]);
    std::vector<std::string> Found;
    for (const std::string& Folder : Folders) {
        std::error_code Ec;
        if (Folder.empty()) continue;
        // A missing or unreadable folder sets Ec and ends this loop without an exception, and the
        // next folder is still tried. The entry tests may set Ec as well, but a successful
        // increment clears it, so one bad entry does not end the listing.
        for (fs::directory_iterator It(Folder, Ec), End; !Ec && It != End; It.increment(Ec)) {
            const fs::directory_entry& E = *It;
            // is_regular_file follows links, so a link to a file would pass it; the second test is
            // what leaves links out.
            if (!E.is_regular_file(Ec) || E.is_symlink(Ec)) continue;
            const std::string Name = E.path().filename().string();
            if (Name.empty() || Name[0] == '.') continue;
            if (LowerExtension(Name) != SafeCopyExtension) continue;
            Found.push_back(E.path().string());
        }
    }
    // Directory order is unspecified. Sorting by full path gives the same order of opening on each
    // run.
    std::sort(Found.begin(), Found.end());
    for (const std::string& Path : Found) {
        // A running program keeps its safe copies open for writing: a file that cannot be
        // opened so belongs to another instance and is left alone.
        platform::TOpenFileResult R;
        const int Fd = platform::OpenSharedFile(Path, true, R);
        if (Fd < 0) continue;
        const int64_t Size = platform::FileHandleSize(Fd);
        platform::CloseFileHandle(Fd);
        // An empty copy holds no work to restore, so it is wiped instead of offered. Its handle is
        // already closed by then.
        if (Size == 0)
            WipeFile(Path);
        else
            SafeCopies.push_back(Path);
    }
    return !SafeCopies.empty();
}

// ---- Start-up documents --------------------------------------------------------------------

std::string TDocDispatcher::ResolveCommandLineFile(const std::string& Arg) {
    std::string Path = Arg;
    if (IsShortcutFile(Path)) {
        std::string Target;
        // One link is followed. Target starts empty, so if ResolveShortcut writes nothing,
        // CommandLineFile gets an empty string.
        ResolveShortcut(Path, Target);
        Path = Target;
    }
    return CommandLineFile(Path);
}

// StartKind selects the steps: 0 reopens the previous documents, 1 does that and then opens the
// command-line files, 2 opens the command-line files, prints and quits. Safe copies are offered
// first whatever the kind. FindSafeCopies must have run before, since this method only reads the
// list it fills.
void TDocDispatcher::OpenStartupDocuments(uint8_t StartKind,
                                          const std::vector<std::string>& CommandLineFiles) {
    const TMainServices& M = MainServices();
    // Stays set until the new document has been made, so code called by the steps in between can
    // tell that the program is still starting.
    Flags |= ddfStartingUp;

    // The built-in templates exist as files (unless settings are not to be written).
    if (!HasCommandLineSwitch(swDontSaveSettings) && CreateTemplatesFolder()) {
        std::error_code Ec;
        const std::pair<const char*, const char*> Files[] = {
            {NormalTemplate, "NORMAL"}, {PlainTemplate, "PLAIN"}, {DididoVoriTemplate, "NORMAL"}};
        // A file that exists is left alone, so a template the user has changed is not overwritten
        // at the next start.
        for (const auto& [Name, Res] : Files)
            if (!fs::exists(TemplatesFolder + Name, Ec))
                SaveResourceToFile(Res, TemplateResourceType, TemplatesFolder + Name);
    }

    if (!SafeCopies.empty()) {
        PlayEvent(SoundSafeCopiesFound);
        TModalResult Answer;
        {
            // The inner block ends the muting once the answer is known; otherwise the sound for
            // restored copies would be muted too.
            TStartupSoundsMuted Muted;
            M.Refresh->UpdateUI();
            Answer = ShowOptionalMsgDlg(SafeCopyQuestion(SafeCopies.size()), mtConfirmation,
                                        OptionalSafeCopyQuestion);
        }
        // Any answer but Yes (No, or a remembered No) keeps the copies for the next start:
        // copies of a crashed run's work are never deleted unseen. A restored copy goes only
        // once its document is saved or closed, both of which the user sees.
        if (Answer == mrYes) {
            bool Last = false;
            for (const std::string& Copy : SafeCopies)
                Last = OpenDocument(Copy, dfmtDetect, odfSafeCopy);
            if (Last) PlayEvent(SoundSafeCopiesRestored);
        }
        // This empties the list, not the folder. After a No the files are still there for
        // FindSafeCopies to find at the next start.
        SafeCopies.clear();
    }

    // Comes before the command-line files because it reads DocToActivate, which the next loop
    // overwrites.
    if (StartKind < 2) ReopenLastDocuments();

    if (StartKind == 1 || StartKind == 2) {
        for (const std::string& Arg : CommandLineFiles) {
            const std::string Path = ResolveCommandLineFile(Arg);
            // The first file that does not open ends the loop, and later arguments are not tried.
            // DocToActivate is left at the last path that did open.
            if (!OpenFile(Path)) break;
            DocToActivate = Path;
        }
    }

    // A document path with a blank, passed by a broken association without quotes, arrives
    // as two arguments: offer to register the program for the extension again.
    if (CommandLineFiles.size() == 2) {
        std::error_code Ec;
        // For example "/docs/My Letter.doc" arrives as "/docs/My" and "Letter.doc": neither
        // exists, the first has no extension and the second has a document extension. If either
        // argument is an existing file, the question is not asked.
        const std::string& A = CommandLineFiles[0];
        const std::string& B = CommandLineFiles[1];
        const std::string ExtB = LowerExtension(B);
        if (!fs::exists(A, Ec) && !fs::exists(B, Ec) && LowerExtension(A).empty() &&
            IsDocumentExtension(ExtB) && !RunsFromRemovableMedia()) {
            const size_t Dot = B.find_last_of('.');
            const std::string Ext = B.substr(Dot);
            const std::string Text = FillPattern(
                "Mervolin was not able to open documents from the command-line.\r\rIf you "
                "double-clicked a document in Windows Explorer or on the Desktop, it is "
                "probably that \"%s\" documents were not properly associated with "
                "Mervolin.\r\rMervolin can fix this problem.\r\rPress \"Yes\" to reassociate "
                "Mervolin with \"%s\" documents. Press \"No\" to make no changes.",
                {Ext, Ext});
            if (ShowMsgDlg(Text, mtConfirmation, ButtonSet(mbYes) | ButtonSet(mbNo)) == mrYes)
                M.Desktop->ReassociateExtension(Ext);
        }
    }

    if (StartKind == 2) {
        // Activating and printing may change Docs, so the loop runs over a copy of the pointers.
        // It takes all open documents, restored safe copies included, not just the command-line
        // files.
        std::vector<TDoc*> ToPrint;
        for (auto& D : Docs)
            ToPrint.push_back(D.get());
        for (TDoc* D : ToPrint) {
            if (!IsOpenDocument(*D)) continue;
            ActivateDocument(*D);
            M.Commands->ExecuteCommand(cmPrintDocument);
        }
        M.Program->PostQuit();
    }

    // A new document is made only if the steps above left nothing open, and not for a print start,
    // which is about to quit.
    if (Docs.empty() && StartKind < 2 && Options.General.NewDocAtStartUp &&
        !HasCommandLineSwitch(swDontCreateNewDoc))
        NewDocAtStartUp();

    Flags &= uint16_t(~ddfStartingUp);
    if (Options.View.DididoVori) M.Program->RequestDididoVoriStart();
}

// DocsToReload is a semicolon-separated list that is used up as it is read: "a.rtf;;b.doc" opens
// a.rtf, skips the empty entry, opens b.doc and leaves the list empty. Unlike with command-line
// files, a file that fails to open does not stop the rest.
void TDocDispatcher::ReopenLastDocuments() {
    TStartupFlagGuard Reopening(*this, ddfReopening);
    while (!DocsToReload.empty()) {
        const size_t Semi = DocsToReload.find(';');
        std::string Entry = DocsToReload.substr(0, Semi);
        DocsToReload = Semi == std::string::npos ? std::string() : DocsToReload.substr(Semi + 1);
        if (Entry.empty()) continue;
        Entry = ExpandPortablePath(Entry);
        std::error_code Ec;
        fs::path P(Entry);
        // A relative entry counts from the current folder: "../a.rtf" in "/w/docs" becomes
        // "/w/a.rtf" once lexically_normal has resolved the dots as text, without looking at the
        // disk.
        if (P.is_relative()) P = fs::current_path(Ec) / P;
        OpenFile(P.lexically_normal().string());
    }
    if (TDoc* D = FindDoc(DocToActivate, true)) {
        TStartupSoundsMuted Muted;
        ActivateDocument(*D);
    } else {
        DocToActivate.clear();
    }
    MainServices().Status->SetStatusMode(0);
}

// AlwaysShowTemplWnd is switched off around the command and then put back, so the user's setting
// does not affect the start-up document. The result is the last document in Docs, or null if there
// is none.
TDoc* TDocDispatcher::NewDocAtStartUp() {
    TStartupSoundsMuted Muted;
    const bool Kept = Options.General.AlwaysShowTemplWnd;
    Options.General.AlwaysShowTemplWnd = false;
    // The New command; without a command manager the new document of the default format.
    if (!MainServices().Commands->ExecuteCommand(cmNewDocument))
        NewDocument({}, DefaultDocFormat(), false);
    Options.General.AlwaysShowTemplWnd = Kept;
    return Docs.empty() ? nullptr : Docs.back().get();
}

// ---- Templates ---------------------------------------------------------------------------

bool TDocDispatcher::CreateTemplatesFolder() {
    std::error_code Ec;
    if (!fs::is_directory(TemplatesFolder, Ec)) fs::create_directories(TemplatesFolder, Ec);
    // The folder is tested again because create_directories also returns false when there was
    // nothing to create.
    return fs::is_directory(TemplatesFolder, Ec);
}

void TDocDispatcher::ListTemplates(std::vector<std::string>& List) {
    List.clear();
    std::string Folder = TemplatesFolder;
    for (const char* Ext : TemplateExtensions) {
        std::vector<std::string> Found;
        FindFilesRecursive(Folder, std::string("*.") + Ext, Found, false);
        for (std::string& F : Found)
            // The mask matches without regard to case, "*.rtf" not "*.rtfx".
            if (LowerExtension(F) == Ext) List.push_back(std::move(F));
    }
    // Both names are listed even when their files are missing, because OpenTemplateDoc can load
    // them from the resources.
    for (const char* Name : {NormalTemplate, PlainTemplate}) {
        const std::string Path = Folder + Name;
        if (std::find(List.begin(), List.end(), Path) == List.end()) List.push_back(Path);
    }
}

void TDocDispatcher::ListTemplatesAndOpenDocs(std::vector<std::string>& List) {
    ListTemplates(List);
    for (auto& D : Docs)
        if (std::find(List.begin(), List.end(), D->FileName) == List.end())
            List.push_back(D->FileName);
}

bool TDocDispatcher::IsBuiltinTemplatePath(const std::string& Path) const {
    return SameTextIgnoreCase(Path, TemplatesFolder + NormalTemplate) ||
           SameTextIgnoreCase(Path, TemplatesFolder + PlainTemplate);
}

// Compares text only, so the file need not exist. TemplatesFolder must end in a slash: with
// "/u/Templates/", the path "/u/Templates/Letters/a.rtf" matches, while "/u/Templates2/a.rtf"
// differs at the thirteenth character, "2" against "/".
bool TDocDispatcher::IsInTemplatesFolder(const std::string& FileName) const {
    const size_t Slash = FileName.find_last_of('/');
    if (Slash == std::string::npos) return false;
    const std::string Folder = FileName.substr(0, Slash + 1);
    return Folder.size() >= TemplatesFolder.size() &&
           SameTextIgnoreCase(Folder.substr(0, TemplatesFolder.size()), TemplatesFolder);
}

bool TDocDispatcher::LoadBuiltinTemplate(const std::string& Path, TDoc& Doc) {
    const std::string Res = BuiltinResourceName(Path);
    if (Res.empty()) return false;
    const std::span<const uint8_t> Data = GetResourceData(Res, TemplateResourceType);
    if (Data.empty()) return false;
    // A copy: the loader may read a few bytes past the data it is given.
    std::vector<uint8_t> Buffer(Data.begin(), Data.end());
    TDocOpeningOptions O;
    // Source 1 goes with Buffer and Size; OpenTemplateDoc uses 0 together with FileName.
    O.Source = 1;
    O.Format = dfmtRtf;
    O.Buffer = Buffer.data();
    O.Size = int32_t(Buffer.size());
    const bool Ok = LoadDocument(Doc, O);
    Doc.FileName = Path;
    return Ok;
}

// Returns a document on every path. If the template is already open, that document is returned and
// Owned is not touched; otherwise Owned holds the new document and the pointer is good only while
// Owned keeps it. Callers can test Owned to tell the two cases apart.
TDoc* TDocDispatcher::OpenTemplateDoc(const std::string& NameIn, std::unique_ptr<TDoc>& Owned) {
    TStartupFlagGuard Opening(*this, ddfOpeningTemplate);
    std::string Name = NameIn.empty() ? std::string(NormalTemplate) : NameIn;
    if (TDoc* Open = FindDoc(Name, false)) return Open;
    if (fs::path(Name).is_relative()) Name = TemplatesFolder + Name;
    if (TDoc* Open = FindDoc(Name, false)) return Open;

    std::error_code Ec;
    if (fs::exists(Name, Ec)) {
        auto Doc = std::make_unique<TDoc>(true);
        TDocFiles& F = DocFiles(*Doc);
        F.NoQuestions = F.NoProgress = F.NoLayout = F.CompleteLastPar = true;
        TDocOpeningOptions O;
        O.Source = 0;
        O.Format = dfmtDetect;
        O.FileName = Name;
        TNestedReadBuffer Nested;
        // If the file exists but does not load, this document is destroyed at the end of the block
        // and the built-in template is used instead.
        if (LoadDocument(*Doc, O)) {
            F.CloseFile();
            Owned = std::move(Doc);
            return Owned.get();
        }
    } else if (!IsBuiltinTemplatePath(Name)) {
        ShowErrorMsg(FillPattern("Cannot open file \"%s\"", {Name}));
    }
    // The built-in template of that name, or Normal.
    auto Doc = std::make_unique<TDoc>(true);
    TDocFiles& F = DocFiles(*Doc);
    F.NoQuestions = F.NoProgress = F.NoLayout = F.CompleteLastPar = true;
    TNestedReadBuffer Nested;
    // A name other than the two built-in ones gets Normal, and the document then carries the path
    // of Normal.rtf. The result is not tested, so the caller gets a document even if the resource
    // could not be loaded.
    LoadBuiltinTemplate(IsBuiltinTemplatePath(Name) ? Name : TemplatesFolder + NormalTemplate,
                        *Doc);
    Owned = std::move(Doc);
    return Owned.get();
}

// Name is relative to the templates folder, both on entry and on return. The dialog comes back
// until the user picks a file inside that folder or cancels.
bool ChooseTemplateFile(std::string& Name, const std::string& Title) {
    TDocDispatcher& D = GetDocDispatcher();
    if (!D.CreateTemplatesFolder()) {
        ShowErrorMsg(FillPattern("Cannot create folder \"%s\"", {D.TemplatesFolder}));
        return false;
    }
    PushCurrentFolder();
    bool Chosen = false;
    for (;;) {
        TPrompts::TOpenDocDialog Dialog;
        Dialog.Title = Title;
        Dialog.TemplatePreview = true;
        std::error_code Ec;
        if (!Name.empty()) {
            Dialog.FileName = D.TemplatesFolder + Name;
            // A name whose file is gone is dropped and the dialog opens at the templates folder.
            // Name then stays empty even if the user cancels.
            if (!fs::exists(Dialog.FileName, Ec)) {
                Dialog.FileName.clear();
                Name.clear();
            }
        }
        Dialog.Folder = Name.empty() ? D.TemplatesFolder
                                     : fs::path(Dialog.FileName).parent_path().string() + "/";
        if (!MainServices().Prompts->OpenDocumentDialog(Dialog)) break;
        if (D.IsInTemplatesFolder(Dialog.FileName)) {
            // "/u/Templates/Letters/a.rtf" gives "Letters/a.rtf". Cutting by length is right even
            // where the case differs, because the folder test has already matched that many
            // characters.
            Name = Dialog.FileName.substr(D.TemplatesFolder.size());
            Chosen = true;
            break;
        }
        ShowInfoMsg(FillPattern("Document templates should be stored under this folder (or any "
                                "of its subfolders):\r\r\"%s\"",
                                {D.TemplatesFolder}));
    }
    PopCurrentFolder();
    return Chosen;
}

void TDocDispatcher::ChangeDefaultTemplate(const std::string& Message,
                                           const std::function<void(TDoc&)>& Apply) {
    std::string Template;
    GetDefDocTemplate(DefaultDocFormat(), Template);
    const std::string Text = FillPattern(
        "%s\r\rThis change will affect all new documents created from the \"%s\" template.",
        {Message, TemplateFileNameOnly(Template)});
    if (ShowMsgDlg(Text, mtConfirmation, ButtonSet(mbYes) | ButtonSet(mbNo)) != mrYes) return;
    std::unique_ptr<TDoc> Owned;
    TDoc* Doc = OpenTemplateDoc(Template, Owned);
    Apply(*Doc);
    // Only a template loaded for this change is saved here. One the user already has open keeps
    // the change in its window, and saving it is left to the user.
    if (Owned) DocFiles(*Owned).Save();
}

} // namespace mv
