#include "shell/DocProject.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <unistd.h>
#include <vector>

#include "document/Doc.h"
#include "document/DocFlags.h"
#include "docwindow/DididoVori.h"
#include "docwindow/DocForm.h"
#include "files/DocFiles.h"
#include "foundation/MsgBox.h"
#include "platform/base/AsciiCase.h"
#include "platform/base/SafeSave.h"
#include "shell/DocDispatcher.h"
#include "shell/DocProjectFile.h"
#include "shell/MainServices.h"

namespace mv {

namespace fs = std::filesystem;

namespace {

std::unique_ptr<TDocProject>& ProjectSlot() {
    static std::unique_ptr<TDocProject> Project;
    return Project;
}

// A project file larger than this is no project (MaxOpenDocs paths of a few kilobytes each).
constexpr uint64_t MaxProjectFileSize = 4u << 20;

// "Cancel" or "Retry" (with "Ignore" when asked) after a failed read or write.
TModalResult AskRetry(const char* Pattern, const std::string& FileName, bool WithIgnore) {
    TMessageButtons Buttons = ButtonSet(mbCancel) | ButtonSet(mbRetry);
    if (WithIgnore) Buttons |= ButtonSet(mbIgnore);
    return ShowMsgDlg(FillPattern(Pattern, {FileName}), mtError, Buttons);
}

void RefreshCaption() {
    const TMainServices& M = MainServices();
    M.Refresh->UpdateDocCaptions();
    M.Refresh->RequestUpdateUI();
}

// The documents other than the Didido Vori, in the list's order.
std::vector<TDoc*> ProjectDocs(TDocDispatcher& List) {
    std::vector<TDoc*> Docs;
    for (const auto& D : List.Docs)
        if (!IsStandingDididoVoriDoc(*D)) Docs.push_back(D.get());
    return Docs;
}

// Asks each window whether it may close; false at the first refusal.
bool AllMayClose(const std::vector<TDoc*>& Docs) {
    for (TDoc* Doc : Docs)
        if (TDocForm* Form = DocFormOf(*Doc); Form && !Form->FormCloseQuery()) return false;
    return true;
}

void CloseDocs(TDocDispatcher& List, const std::vector<TDoc*>& Docs) {
    for (size_t i = Docs.size(); i-- > 0;)
        if (List.IsOpenDocument(*Docs[i])) List.CloseDocument(*Docs[i], false);
}

} // namespace

TDocProject* CurrentDocProject() {
    return ProjectSlot().get();
}

void SetCurrentDocProject(std::unique_ptr<TDocProject> Project) {
    ProjectSlot() = std::move(Project);
}

bool TDocProject::LoadFromFile(const std::string& Name, std::string& Text) {
    std::vector<uint8_t> Data;
    for (;;) {
        std::error_code Ec;
        // A file this user may not read cannot be opened either.
        if (!fs::is_regular_file(Name, Ec) || ::access(Name.c_str(), R_OK) != 0) {
            if (AskRetry("Cannot open file \"%s\"", Name, false) == mrRetry) continue;
            return false;
        }
        if (platform::ReadWholeFile(Name, Data, MaxProjectFileSize)) break;
        if (AskRetry("Error reading file \"%s\"", Name, false) != mrRetry) return false;
    }
    Text.assign(Data.begin(), Data.end());
    FileName = Name;
    return true;
}

std::string CurrentDocProjectText(TDocDispatcher& List) {
    std::vector<std::string> Paths;
    int Active = -1;
    for (TDoc* D : ProjectDocs(List)) {
        if (D->Flag(dfNewDocument) || D->FileName.empty()) continue;
        std::error_code Ec;
        if (DocFiles(*D).RestoredSafeCopy && !fs::exists(D->FileName, Ec)) continue;
        if (D == List.ActiveDoc()) Active = int(Paths.size());
        Paths.push_back(D->FileName);
    }
    return ComposeDocProjectText(Paths, Active);
}

bool TDocProject::SaveToFile(const std::string& Name) {
    const std::string Text = CurrentDocProjectText(GetDocDispatcher());
    // An unchanged project keeps its file and time stamp.
    std::vector<uint8_t> Present;
    if (platform::ReadWholeFile(Name, Present, MaxProjectFileSize) &&
        std::string_view(reinterpret_cast<const char*>(Present.data()), Present.size()) == Text)
        return true;
    // The whole file is replaced at once: a failure leaves the old project as it was.
    platform::TSafeFile File;
    for (;;) {
        // A file that cannot be made may be passed over (Ignore); one that cannot be written
        // may not. Retry starts the save over.
        if (File.Open(Name) != 0) {
            switch (AskRetry("Error writing file \"%s\"", Name, true)) {
            case mrRetry:
                continue;
            case mrIgnore:
                return true;
            default:
                return false;
            }
        }
        if (File.Write(Text.data(), Text.size()) == 0 && File.Commit() == 0) return true;
        if (AskRetry("Error writing file \"%s\"", Name, false) != mrRetry) return false;
    }
}

namespace {

bool RegularFileExists(const std::string& Path) {
    std::error_code Ec;
    return fs::is_regular_file(fs::path(Path), Ec);
}

} // namespace

bool OpenDocProject(TDocDispatcher& List, const std::string& FileName) {
    // A project never opens another; at start-up a project opens only into an empty program.
    if (List.HasFlag(ddfOpeningProject)) return false;
    if (List.HasFlag(ddfStartingUp) && (CurrentDocProject() || !ProjectDocs(List).empty()))
        return false;
    if (CurrentDocProject() && platform::SameTextAscii(CurrentDocProject()->FileName, FileName))
        return false;

    auto Project = std::make_unique<TDocProject>();
    std::string Bytes;
    if (!Project->LoadFromFile(FileName, Bytes)) return false;
    TDocProjectEntries Entries;
    const std::string Folder = fs::path(FileName).parent_path().string() + "/";
    // A hand-edited file with a tab or another control byte is ignored without a word.
    if (!ParseDocProjectText(Bytes, Folder, size_t(MaxOpenDocs), Entries)) return false;
    // The project and its documents moved together (another mount name, a copied or renamed
    // folder): every entry is opened from where it stands now.
    TMovedProjectRoot Moved;
    if (FindMovedProjectRoot(Entries.Paths, Folder, RegularFileExists, Moved))
        for (std::string& Path : Entries.Paths)
            Path = ReplaceDrive(Path, Moved);

    const std::vector<TDoc*> Open = ProjectDocs(List);
    if (!AllMayClose(Open)) return false;
    if (TDocProject* Old = CurrentDocProject()) {
        if (!Old->SaveToFile(Old->FileName)) return false;
        SetCurrentDocProject(nullptr);
        RefreshCaption();
    }
    CloseDocs(List, Open);

    SetCurrentDocProject(std::move(Project));
    {
        List.Flags |= ddfOpeningProject;
        struct TClear {
            TDocDispatcher& L;
            ~TClear() { L.Flags &= uint16_t(~ddfOpeningProject); }
        } Clear{List};
        for (const std::string& Path : Entries.Paths)
            List.OpenFile(Path);
    }
    const std::string Active = Entries.Active >= 0 ? Entries.Paths[size_t(Entries.Active)] : "";
    bool Result = true;
    if (!List.HasFlag(ddfStartingUp)) {
        if (TDoc* Doc = Active.empty() ? nullptr : List.FindDoc(Active, false))
            List.ActivateDocument(*Doc);
    } else if (!ProjectDocs(List).empty()) {
        List.DocToActivate = Active;
    } else {
        SetCurrentDocProject(nullptr);
        Result = false;
    }
    RefreshCaption();
    return Result;
}

bool SaveCurrentDocProject() {
    TDocProject* Project = CurrentDocProject();
    if (!Project) return false;
    TDocDispatcher& List = GetDocDispatcher();
    for (TDoc* Doc : ProjectDocs(List)) {
        if (!List.IsOpenDocument(*Doc) || !Doc->CanSave()) continue;
        if (DocFiles(*Doc).Save() != 0) {
            MainServices().Refresh->RequestUpdateUI();
            return false;
        }
    }
    return Project->SaveToFile(Project->FileName);
}

bool CloseCurrentDocProject() {
    TDocProject* Project = CurrentDocProject();
    if (!Project) return true;
    TDocDispatcher& List = GetDocDispatcher();
    const std::vector<TDoc*> Docs = ProjectDocs(List);
    if (!AllMayClose(Docs)) return false;
    if (!Project->SaveToFile(Project->FileName)) return false;
    SetCurrentDocProject(nullptr);
    CloseDocs(List, Docs);
    RefreshCaption();
    return true;
}

} // namespace mv
