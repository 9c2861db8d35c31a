#include "formats/epub/BatConv.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <strings.h>

#include "document/Doc.h"
#include "files/DocFiles.h"
#include "files/Encryption.h"
#include "files/Hooks.h"
#include "files/LoadDocument.h"
#include "files/LoadState.h"
#include "files/WriterOutput.h"
#include "formats/epub/Ebook.h"
#include "foundation/Files.h"
#include "foundation/MsgBox.h"
#include "foundation/SystemRoutines.h"
#include "platform/base/Encoding.h"

namespace mv {

namespace fs = std::filesystem;

const std::array<TBatchTarget, 6> BatchTargets = {{
    {"RTF", dfmtRtf, ".rtf"},
    {"DOC", dfmtWord97, ".doc"},
    {"DOCX", dfmtDocx, ".docx"},
    {"COD", dfmtEncrypted, ".cod"},
    {"TXT", dfmtText, ".txt"},
    {"EPUB", -1, ".epub"},
}};
const std::array<std::string_view, 6> BatchSourceTypes = {".rtf", ".doc", ".docx",
                                                          ".odt", ".cod", ".txt"};

int32_t BatchTargetIndex(const std::string& Name) {
    for (size_t I = 0; I < BatchTargets.size(); ++I)
        if (BatchTargets[I].Name == Name) return int32_t(I);
    return 0;
}

void CollectBatchFiles(const std::string& Folder, std::string_view Extension, bool Subfolders,
                       std::vector<std::string>& Files) {
    std::error_code Ec;
    std::vector<fs::path> Entries;
    for (fs::directory_iterator It(Folder, Ec), End; !Ec && It != End; It.increment(Ec))
        Entries.push_back(It->path());
    std::sort(Entries.begin(), Entries.end());
    if (Subfolders)
        for (const fs::path& P : Entries)
            if (fs::is_directory(fs::symlink_status(P, Ec)))
                CollectBatchFiles(P.string(), Extension, true, Files);
    for (const fs::path& P : Entries) {
        if (fs::is_directory(P, Ec)) continue;
        const std::string Ext = P.extension().string();
        if (Ext.size() == Extension.size() &&
            strncasecmp(Ext.c_str(), Extension.data(), Extension.size()) == 0)
            Files.push_back(P.string());
    }
}

bool TBatchHost::QueryPassword(std::string& Password) {
    return SaveHost().QueryPasswordForSaving(Password);
}

namespace {

// Overwrites a secret before its memory is given back.
void WipeString(std::string& S) {
    volatile char* P = S.data();
    for (size_t I = 0; I < S.size(); ++I)
        P[I] = 0;
    S.clear();
}

// The batch's password, scrambled as remembered passwords are; wiped however the batch ends.
struct TBatchPassword {
    std::string Scrambled;
    bool Asked = false;
    ~TBatchPassword() { WipeString(Scrambled); }
};

std::string WithSlash(std::string Folder) {
    if (!Folder.empty() && Folder.back() != '/') Folder += '/';
    return Folder;
}

} // namespace

TBatchResult RunBatchConversion(const TBatchJob& Job, TBatchHost& Host) {
    TBatchResult Result;
    const TBatchTarget& Target = BatchTargets[size_t(std::clamp<int32_t>(Job.Target, 0, 5))];
    const fs::path Source = fs::path(WithSlash(Job.SourceFolder)).lexically_normal();
    const fs::path Dest = fs::path(WithSlash(Job.TargetFolder));
    TBatchPassword Password;
    struct TStatusEnd {
        TBatchHost& Host;
        ~TStatusEnd() { Host.Status({}); }
    } StatusEnd{Host};
    const int32_t Count = int32_t(Job.Files.size());
    for (int32_t N = 0; N < Count; ++N) {
        const std::string& File = Job.Files[size_t(N)];
        std::error_code Ec;
        if (!fs::exists(File, Ec)) continue;
        Host.Status("Converting document " + std::to_string(N + 1) + " of " +
                    std::to_string(Count) + " (" + fs::path(File).filename().string() + ") ...");
        auto Doc = std::make_unique<TDoc>(true);
        TDocFiles& Files = DocFiles(*Doc);
        Files.NoProgress = true;
        Files.NoQuestions = true;
        TDocOpeningOptions Open;
        Open.FileName = File;
        Open.Format = dfmtDetect;
        if (!LoadDocument(*Doc, Open)) {
            Result.Stopped = true;
            return Result;
        }
        Files.CloseFile();
        Doc->UpdateListNumbers();

        fs::path Relative = fs::path(File).lexically_normal().lexically_relative(Source);
        if (Relative.empty() || *Relative.begin() == "..") Relative = fs::path(File).filename();
        fs::path Out = Dest / Relative;
        Out.replace_extension(std::string(Target.Extension));
        fs::create_directories(Out.parent_path(), Ec);

        if (Target.Format < 0) {
            try {
                ExportEbook(*Doc, Out.string(), EbookMetaOfDocument(*Doc, File),
                            EbookSettingsFromOptions());
            } catch (const EEbookError& E) {
                ShowErrorMsg(E.what());
                Result.Stopped = true;
                return Result;
            }
            ++Result.Converted;
            continue;
        }
        if (Target.Format == dfmtEncrypted) {
            if (!Password.Asked) {
                std::string Plain;
                const bool Given = Host.QueryPassword(Plain);
                if (Given) Password.Scrambled = GetEncryptionManager().ScrambleString(Plain);
                WipeString(Plain);
                if (!Given) {
                    Result.Stopped = true;
                    return Result;
                }
                Password.Asked = true;
            }
            Files.EncPassword = Password.Scrambled;
        }
        // Written as a save writes (a complete new file replaces an old one), without the
        // save command's dialogs and lists: the converted files are not the user's documents.
        Doc->FormatCode = Target.Format;
        Doc->FileName = Out.string();
        TDocSavingOptions Save;
        Save.Format = Target.Format;
        Doc->GetMainTextRange(Save.Range);
        const uint8_t Saved = Files.SaveToFile(Save);
        WipeString(Files.EncPassword);
        if (Saved != 0) {
            ShowErrorMsg("Cannot create file \"" + Out.string() + "\"");
            Result.Stopped = true;
            return Result;
        }
        ++Result.Converted;
    }
    return Result;
}

} // namespace mv
