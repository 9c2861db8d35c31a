// Sending documents by e-mail and packing them into zip archives. Both need the documents as
// files: a saved document whose file is current is taken as it is, any other is written to a
// copy for sending. Each copy gets a private folder of its own (mode 0700) under the program's
// temporary folder and keeps the document's file name there, so copies never collide with one
// another or with files other programs put in the temporary folder.
#include <filesystem>
#include <system_error>

#include "document/Doc.h"
#include "document/DocFlags.h"
#include "files/DocFiles.h"
#include "formats/package/Zip.h"
#include "foundation/Files.h"
#include "foundation/Links.h"
#include "foundation/MsgBox.h"
#include "platform/system/Process.h"
#include "shell/DocDispatcher.h"

namespace mv {

namespace fs = std::filesystem;

namespace {

constexpr const char* MailProgram = "xdg-email";

const char* const MailProgramMissingText =
    "Mervolin cannot run this email function because the desktop's email helper (xdg-email of "
    "the xdg-utils package) is unavailable on your system. Please install it before launching "
    "the email function again in Mervolin.";

// The document's file name without folder (a new document's generated name).
std::string SendName(TDoc& Doc) {
    std::string Name = Doc.FileName;
    if (Name.empty() || Doc.Flag(dfNewDocument)) Doc.MakeNewDocName(Name);
    return fs::path(Name).filename().string();
}

// Whether the document's own file holds what the document shows.
bool FileIsCurrent(TDoc& Doc) {
    if (Doc.FileName.empty() || Doc.Flag(dfNewDocument) || Doc.Modified) return false;
    const TDocFiles& F = DocFiles(Doc);
    if (F.ReadFromCopy) return false;
    std::error_code Ec;
    return fs::is_regular_file(Doc.FileName, Ec);
}

// A new private folder for one copy; empty on failure.
std::string NewSendingFolder() {
    std::string Folder;
    CreateTempSubfolder(Folder);
    if (!Folder.empty() && Folder.back() != '/') Folder += '/';
    return Folder;
}

} // namespace

std::vector<int32_t> TDocDispatcher::AllDocIndexes() const {
    std::vector<int32_t> Indexes;
    for (size_t i = 0; i < Docs.size(); ++i)
        Indexes.push_back(int32_t(i));
    return Indexes;
}

bool TDocDispatcher::PrepareFilesForSending(const std::vector<int32_t>& Indexes,
                                            std::vector<TSendFile>& Files) {
    for (const int32_t Index : Indexes) {
        if (Index < 0 || size_t(Index) >= Docs.size()) continue;
        TDoc& Doc = *Docs[size_t(Index)];
        TSendFile F;
        F.Name = SendName(Doc);
        if (FileIsCurrent(Doc)) {
            F.Path = Doc.FileName;
            Files.push_back(F);
            continue;
        }
        const std::string Folder = NewSendingFolder();
        if (Folder.empty()) return false;
        F.Path = Folder + F.Name;
        F.Temporary = true;
        // Listed before it is written, so that a failed write is wiped with the rest.
        Files.push_back(F);
        if (DocFiles(Doc).WriteToFile(F.Path, 0) != 0) return false;
    }
    return true;
}

void TDocDispatcher::WipeSendingCopies(std::vector<TSendFile>& Files) {
    for (const TSendFile& F : Files)
        if (F.Temporary) WipeFolder(fs::path(F.Path).parent_path().string());
}

bool TDocDispatcher::SaveDocsAsZip(const std::vector<int32_t>& Indexes,
                                   const std::string& ZipFileName) {
    TZipFile Zip;
    if (!Zip.Open(ZipFileName)) return false;
    std::vector<TSendFile> Files;
    bool Ok = PrepareFilesForSending(Indexes, Files);
    // Two documents of one name keep it in the archive as far as it allows: the second
    // becomes "name (2).ext" rather than an entry that would overwrite the first on unpacking.
    for (size_t i = 0; Ok && i < Files.size(); ++i)
        Ok = Zip.AddFile(Files[i].Path, Files[i].Name);
    WipeSendingCopies(Files);
    if (!Ok) Zip.Failed = true;
    // Close removes an archive that failed.
    return Zip.Close() && Ok;
}

bool TDocDispatcher::HandFilesToMail(const std::vector<TSendFile>& Files) {
    platform::TProcessRequest Request;
    Request.Argv.push_back(MailProgram);
    for (const TSendFile& F : Files) {
        Request.Argv.push_back("--attach");
        Request.Argv.push_back(F.Path);
    }
    Request.Wait = true;
    const platform::TProcessResult Result = platform::StartProcess(Request);
    if (!Result.Started()) {
        ShowInfoMsg(MailProgramMissingText);
        return false;
    }
    if (Result.ExitCode != 0) {
        ShowErrorMsg(FillPattern("The documents could not be handed to your email program "
                                 "(xdg-email ended with code %s).",
                                 {std::to_string(Result.ExitCode)}));
        return false;
    }
    return true;
}

void TDocDispatcher::SendDocsByEmail(const std::vector<int32_t>& Indexes) {
    std::vector<TSendFile> Files;
    // The mail program reads the copies after the hand-over returns: they stay in their
    // private folders, which the program's temporary-file cleanup wipes at its end.
    if (!PrepareFilesForSending(Indexes, Files) || Files.empty() || !HandFilesToMail(Files))
        WipeSendingCopies(Files);
}

void TDocDispatcher::SendDocsZippedByEmail(const std::vector<int32_t>& Indexes,
                                           const std::string& ArchiveName) {
    const std::string Folder = NewSendingFolder();
    if (Folder.empty()) return;
    TSendFile Archive{Folder + fs::path(ArchiveName).filename().string(), ArchiveName, true};
    std::vector<TSendFile> Files{Archive};
    if (!SaveDocsAsZip(Indexes, Archive.Path) || !HandFilesToMail(Files)) WipeSendingCopies(Files);
}

} // namespace mv
