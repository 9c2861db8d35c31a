// The file, tools and options commands (100-2999) reach a few windows and desktop services
// that tests must not open for real: the print dialog, the backup options dialog and the
// desktop's file opener. They go through one replaceable object whose defaults are the real
// ones.
#pragma once

#include <string>

namespace mv {

class TDoc;

class TFileCommandServices {
public:
    virtual ~TFileCommandServices() = default;
    // The print command's dialog and job (layout/ui/PrintDialog.h).
    virtual void PrintDocument(TDoc& Doc);
    // The modal backup options dialog on the options' backup record.
    virtual void BackupOptionsDialog();
    // Opens a folder with the desktop's file manager.
    virtual void OpenFolder(const std::string& Folder);
};

// The installed services; SetFileCommandServices(nullptr) puts the real ones back.
TFileCommandServices& FileCommandServices();
void SetFileCommandServices(TFileCommandServices* Services);

} // namespace mv
