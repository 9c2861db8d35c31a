// Backup names (foundation/Backups): the input is a listing of a backup folder, one file name
// a line, as the folder gives it. Each name's stamp is read and stripped, the names are
// grouped by document and the excess backups chosen.
#include <string>
#include <vector>

#include "foundation/Backups.h"
#include "fuzz/FuzzSupport.h"

using namespace mv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    std::vector<std::string> files = fuzz::SplitFields(fuzz::AsText(Data, Size), 256);
    while (!files.empty() && files.back().empty())
        files.pop_back();
    for (const std::string& name : files) {
        HasBackupTimeStamp(name);
        const std::string stripped = StripBackupTimeStamp(name);
        MakeBackupFileName(name, name);
        SameFolderName(name, stripped);
    }
    std::vector<TBackupDocument> docs;
    GroupBackupFiles(files, docs);
    size_t grouped = 0;
    for (const TBackupDocument& d : docs)
        grouped += d.Files.size();
    MV_FUZZ_CHECK(grouped <= files.size(), "more grouped backups than files");
    for (int32_t max : {0, 1, 3}) {
        std::vector<std::string> excess;
        SelectExcessBackups(files, max, excess);
        MV_FUZZ_CHECK(excess.size() <= files.size(), "more excess backups than files");
    }
    BackupTimeStampOf(double(fuzz::LeadingBytes(fuzz::AsText(Data, Size), 4)) / 16.0);
    return 0;
}
