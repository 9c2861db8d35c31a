#include "files/DocFiles.h"

#include <filesystem>
#include <memory>
#include <new>
#include <system_error>

#include "document/Doc.h"
#include "platform/base/FileSystem.h"
#include "platform/base/SafeSave.h"

namespace mv {

TDocFiles::~TDocFiles() {
    CloseFile();
    // A document that goes takes its safe copy with it; only a crash leaves one behind. The
    // wipe reports no failure; it can only run out of memory, and then the copy stays behind
    // as a crash's would (the next start offers it) rather than ending the program here.
    try {
        EndSafeCopy();
    } catch (const std::bad_alloc&) {
        SafeCopyName.clear();
        SafeCopyExists = false;
    }
    // The document's model is still whole here (companions go first), so its flags are.
    if (!Doc.Flag(dfPrivateCopy)) return;
    if (TempCopyHandle >= 0) platform::CloseFileHandle(TempCopyHandle);
    TempCopyHandle = -1;
    std::error_code Ec;
    if (!TempCopyFile.empty()) std::filesystem::remove(TempCopyFile, Ec);
}

void TDocFiles::CloseFile() {
    if (FileHandle >= 0) platform::CloseFileHandle(FileHandle);
    FileHandle = -1;
}

void TDocFiles::RememberFileIdentity(const std::string& FileName) {
    DiskIdentity = {};
    const std::string Path = platform::SaveTargetOf(FileName);
    platform::TFileInfo Info;
    if (FileName.empty() || !platform::GetFileInfo(Path, Info) || !Info.IsRegular()) return;
    DiskIdentity = {Path, Info.Device, Info.Inode, Info.Size, Info.ChangeTimeNs};
}

bool TDocFiles::FileChangedOnDisk() const {
    if (DiskIdentity.Path.empty() || platform::SaveTargetOf(Doc.FileName) != DiskIdentity.Path)
        return false;
    platform::TFileInfo Info;
    if (!platform::GetFileInfo(DiskIdentity.Path, Info)) return true;
    return Info.Device != DiskIdentity.Device || Info.Inode != DiskIdentity.Inode ||
           Info.Size != DiskIdentity.Size || Info.ChangeTimeNs != DiskIdentity.ChangeTimeNs;
}

TDocFiles& DocFiles(TDoc& Doc) {
    if (TDocCompanion* C = Doc.Companion(TCompanionSlot::Files)) return static_cast<TDocFiles&>(*C);
    auto Files = std::make_unique<TDocFiles>(Doc);
    TDocFiles& Result = *Files;
    Doc.SetCompanion(TCompanionSlot::Files, std::move(Files));
    return Result;
}

} // namespace mv
