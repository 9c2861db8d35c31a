#include "files/DocFiles.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "document/Doc.h"
#include "platform/base/FileSystem.h"

namespace mv {

TDocFiles::~TDocFiles() {
    CloseFile();
    // A document that goes takes its safe copy with it; only a crash leaves one behind.
    try {
        EndSafeCopy();
    } catch (...) {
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

TDocFiles& DocFiles(TDoc& Doc) {
    if (TDocCompanion* C = Doc.Companion(TCompanionSlot::Files)) return static_cast<TDocFiles&>(*C);
    auto Files = std::make_unique<TDocFiles>(Doc);
    TDocFiles& Result = *Files;
    Doc.SetCompanion(TCompanionSlot::Files, std::move(Files));
    return Result;
}

} // namespace mv
