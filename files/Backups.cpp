#include "files/Backups.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "document/Doc.h"
#include "files/DocFiles.h"
#include "files/Hooks.h"
#include "files/LoadState.h"
#include "files/SaveToFile.h"
#include "foundation/Backups.h"
#include "foundation/Files.h"
#include "foundation/Links.h"
#include "foundation/MsgBox.h"
#include "foundation/OptionalMsgs.h"
#include "foundation/Options.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Folders.h"
#include "platform/base/SafeSave.h"

namespace mv {

namespace fs = std::filesystem;

namespace {

constexpr uint8_t OptionalBackupSizeQuestion = 5;
// The longest file name and path the file system takes.
constexpr size_t MaxNameBytes = 255;
constexpr size_t MaxPathBytes = 4095;

// Last-write time in seconds; -1 when the file cannot be read.
int64_t WriteTimeOf(const std::string& Path) {
    platform::TFileInfo Info;
    return platform::GetFileInfo(Path, Info) ? Info.WriteTime : -1;
}

// A short key of a folder: 32 bits of FNV-1a over its normal form, in hex.
std::string FolderKey(const std::string& Folder) {
    std::string Normal = fs::path(Folder).lexically_normal().string();
    while (Normal.size() > 1 && Normal.back() == '/')
        Normal.pop_back();
    uint32_t H = 2166136261u;
    for (unsigned char C : Normal) {
        H ^= C;
        H *= 16777619u;
    }
    char Buf[16];
    std::snprintf(Buf, sizeof Buf, "%08x", H);
    return Buf;
}

// The subfolder of Folder that holds a document's backups: an existing one whose name equals
// Name without regard to case (a document saved under another case keeps its folder), else
// Name itself.
std::string DocumentSubfolder(const std::string& Folder, const std::string& Name) {
    platform::TFolderReader Reader;
    if (Reader.Open(Folder) == 0) {
        std::string Entry;
        while (Reader.Next(Entry)) {
            platform::TFileInfo Info;
            if (SameTextIgnoreCase(Entry, Name) &&
                platform::GetFileInfo(Folder + "/" + Entry, Info, false) && Info.IsFolder())
                return Entry;
        }
    }
    return Name;
}

// Copies Source to Target with Source's last-write time (the stamp and the minimum-interval
// rule read it from the backup). The copy is a safe save, so that a failed copy never leaves
// a partial backup under a backup's name.
bool CopyBackupFile(const std::string& Source, const std::string& Target) {
    // Earlier versions copied through "<backup>.part"; one that a crash left goes now.
    platform::RemoveFile(Target + ".part");
    return platform::CopyFileSafely(Source, Target) == 0;
}

// Backups for space: every backup of the folder, oldest last-write stamp first (then by
// path), wiped until Needed bytes fit under Limit or none is left.
void WipeOldestBackups(const std::string& Folder, int64_t Limit, int64_t SourceSize,
                       int64_t& FolderSize) {
    std::vector<std::string> Files;
    ListBackupFiles(Folder, Files);
    std::vector<std::pair<std::string, std::string>> ByStamp; // stamp, path
    ByStamp.reserve(Files.size());
    for (const std::string& F : Files)
        ByStamp.emplace_back(BackupTimeStamp(F), F);
    std::stable_sort(ByStamp.begin(), ByStamp.end(),
                     [](const auto& A, const auto& B) { return A.first < B.first; });
    for (const auto& [Stamp, File] : ByStamp) {
        if (Limit - SourceSize >= FolderSize) break;
        const int64_t Size = GetFileSizeOnDisk(File);
        WipeFile(File);
        if (Size > 0) FolderSize -= Size;
    }
}

} // namespace

std::string BackupFolderPath() {
    std::string Folder;
    GetBackupFolder(Folder);
    if (Folder.empty()) Folder = (platform::UserDataFolder() / "Backup").string();
    while (Folder.size() > 1 && Folder.back() == '/')
        Folder.pop_back();
    return Folder;
}

std::string BackupDocumentKeyName(const std::string& DocumentName) {
    const size_t Slash = DocumentName.rfind('/');
    if (Slash == std::string::npos) return DocumentName;
    const std::string Folder = Slash == 0 ? std::string("/") : DocumentName.substr(0, Slash);
    const std::string Name = DocumentName.substr(Slash + 1);
    const size_t Dot = Name.rfind('.');
    const std::string Base = Dot == std::string::npos ? Name : Name.substr(0, Dot);
    const std::string Ext = Dot == std::string::npos ? std::string() : Name.substr(Dot);
    return Base + " [" + FolderKey(Folder) + "]" + Ext;
}

int32_t NextBackupSizeLimit(int32_t Value) {
    const int64_t Grown = (int64_t(Value) * 120 + 50) / 100;
    return int32_t(std::min<int64_t>(std::max<int64_t>(int64_t(Value) + 1, Grown), INT32_MAX));
}

bool MakeBackup(TDoc& Doc, const std::string& DocumentName, const std::string& SourceFile,
                bool Forced) {
    const TLoadSaveOptions& O = Options.LoadSave;
    if (!O.CreateBackup && !Forced) return true;
    // A file that is not there has nothing to keep; the save goes on.
    platform::TFileInfo SourceInfo;
    if (!platform::GetFileInfo(SourceFile, SourceInfo) || !SourceInfo.IsRegular()) return true;

    const std::string Folder = BackupFolderPath();
    ForceDirectoriesWithMode(Folder, 0700);
    std::vector<std::string> Files;
    ListBackupFiles(Folder, Files);
    std::vector<TBackupDocument> Groups;
    GroupBackupFiles(Files, Groups);

    const std::string KeyName = BackupDocumentKeyName(DocumentName);
    const int32_t CountIndex = std::clamp(O.Backup_MaxFiles, 0, BackupCountChoices - 1);
    const int32_t MaxFiles = BackupFileCounts[CountIndex]; // 0: no limit
    const int32_t MinDiff =
        BackupIntervalMinutes[std::clamp(O.Backup_MinDiff, 0, BackupIntervalCount - 1)];
    for (TBackupDocument& Group : Groups) {
        const bool Own = SameTextIgnoreCase(Group.Name, KeyName);
        if (Own && !Forced && !Group.Files.empty()) {
            const int64_t Newest = WriteTimeOf(Group.Files.back());
            if (Newest >= 0 && SourceInfo.WriteTime - Newest < int64_t(MinDiff) * 60) return true;
        }
        if (MaxFiles <= 0) continue;
        const size_t Keep = size_t(Own ? MaxFiles - 1 : MaxFiles);
        for (size_t I = 0; Group.Files.size() > Keep && I < Group.Files.size() - Keep; ++I)
            WipeFile(Group.Files[I]);
    }

    // The size limit, with room for the new backup.
    const int64_t SourceSize = std::max<int64_t>(GetFileSizeOnDisk(SourceFile), 0);
    const int64_t Limit = int64_t(O.Backup_MaxAmount) << 20;
    int64_t FolderSize = 0;
    GetFolderSizeOnDisk(Folder, FolderSize);
    if (Limit - SourceSize < FolderSize) {
        const TModalResult Answer = ShowOptionalMsgDlg(OptionalMsgTexts[OptionalBackupSizeQuestion],
                                                       mtConfirmation, OptionalBackupSizeQuestion);
        if (Answer == mrYes) {
            WipeOldestBackups(Folder, Limit, SourceSize, FolderSize);
        } else if (Answer == mrNo) {
            int32_t& Amount = Options.LoadSave.Backup_MaxAmount;
            while ((int64_t(Amount) << 20) < SourceSize + FolderSize && Amount < INT32_MAX)
                Amount = NextBackupSizeLimit(Amount);
        } else {
            SaveHost().OpenBackupOptions();
            return false;
        }
    }

    RemoveEmptySubfolders(Folder);
    std::string TargetFolder = Folder;
    if (O.Backup_SepFolders && CountIndex > 0) {
        TargetFolder = Folder + "/" + DocumentSubfolder(Folder, KeyName);
        ForceDirectoriesWithMode(TargetFolder, 0700);
        // A file that is not ours may bear the subfolder's name: it stays, and the backup
        // goes into the backup folder itself.
        platform::TFileInfo Info;
        if (!platform::GetFileInfo(TargetFolder, Info, false) || !Info.IsFolder())
            TargetFolder = Folder;
    }
    const std::string BackupName = MakeBackupFileName(KeyName, SourceFile);
    const std::string Target = TargetFolder + "/" + BackupName;
    if (BackupName.size() > MaxNameBytes || Target.size() > MaxPathBytes) {
        ShowInfoMsg(FillPattern(
            "Mervolin cannot back up\r\"%s\"\rbecause this filename is too long.\r\rPlease "
            "either disable the \"Create backup files\" option of Mervolin (launch \"Tools | "
            "Options...\", \"Load/Save\", \"Backup Files...\"), or save this document with a "
            "shorter filename (use \"File | Save As...\").",
            {DocumentName}));
        return false;
    }
    // A document opened through a link is backed up from the file the link names.
    std::error_code Ec;
    const fs::path RealSource = fs::canonical(SourceFile, Ec);
    const std::string CopySource = Ec ? SourceFile : RealSource.string();
    while (!CopyBackupFile(CopySource, Target)) {
        const std::string Text = FillPattern(
            "Error creating backup file (%s) for document \"%s\". Please, check whether file "
            "\"%s\" is not locked by another application and there is enough free space on "
            "the destination drive.",
            {Target, DocumentName, Target});
        if (ShowMsgDlg(Text, mtError, ButtonSet(mbRetry) | ButtonSet(mbCancel)) != mrRetry)
            return false;
    }
    // Marked done only now that the copy exists: a refused or failed backup is due again.
    Doc.BackupUndoIndex = Doc.UndoIndex;
    DocFiles(Doc).LastBackupTime = NowDateTime();
    return true;
}

bool BackupModifiedDocument(TDoc& Doc, const std::string& FilingName) {
    const TLoadSaveOptions& O = Options.LoadSave;
    if (!O.CreateBackup) return false;
    TDocFiles& Files = DocFiles(Doc);
    const int32_t MinDiff =
        BackupIntervalMinutes[std::clamp(O.Backup_MinDiff, 0, BackupIntervalCount - 1)];
    if (Files.LastBackupTime != 0 &&
        (NowDateTime() - Files.LastBackupTime) * 24 * 60 < double(MinDiff))
        return false;
    if (!Doc.Modified || Doc.BackupUndoIndex == Doc.UndoIndex) return false;

    const std::string Name = Doc.FileName;
    std::string Filing = FilingName;
    if (Filing.empty()) {
        Filing = Name;
        if (Doc.FormatCode == dfmtOdt || Doc.FormatCode == dfmtWrite) {
            const size_t Slash = Filing.rfind('/');
            const size_t Dot = Filing.rfind('.');
            if (Dot != std::string::npos && (Slash == std::string::npos || Dot > Slash))
                Filing.erase(Dot);
            Filing += ".rtf";
        }
    }
    if (Filing.empty()) return false;

    // The state on disk first, then the text as it is now.
    if (Files.FileHandle >= 0 && platform::RewindFileHandle(Files.FileHandle))
        MakeBackup(Doc, Name, Name);
    const std::string Temp = GetTempFileNameOfKind(0);
    if (Temp.empty()) {
        Files.LastBackupTime = NowDateTime();
        return true;
    }
    TDocSavingOptions S;
    Doc.GetMainTextRange(S.Range);
    S.Format = Doc.FormatCode;
    S.Flags = dsfCopy;
    S.DocumentName = Filing;
    uint8_t Result = 2;
    {
        // The write goes to the temporary file; the document keeps its own name.
        const std::string OldName = Doc.FileName;
        Doc.FileName = Temp;
        Files.MakingBackup = true;
        try {
            Result = Files.SaveToFile(S);
        } catch (...) {
            Result = 2;
        }
        Files.MakingBackup = false;
        Doc.FileName = OldName;
    }
    if (Result != 0) {
        Files.LastBackupTime = NowDateTime();
        WipeFile(Temp);
        return true;
    }
    MakeBackup(Doc, Filing, Temp);
    WipeFile(Temp);
    return true;
}

} // namespace mv
