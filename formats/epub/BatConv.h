// Batch conversion: every document of the chosen types in a folder (and, when asked, its
// subfolders) read with the load pipeline and written in one target format, or as an e-book,
// into a target folder with the same subfolder structure.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mv {

// The target formats, in list order: name, document format code (-1: the e-book export) and
// the extension of the converted files.
struct TBatchTarget {
    std::string_view Name;
    int32_t Format;
    std::string_view Extension;
};
extern const std::array<TBatchTarget, 6> BatchTargets;
// The source types, in the order of their check boxes: name and extension.
extern const std::array<std::string_view, 6> BatchSourceTypes;

// The index in BatchTargets of a target named Name ("BatConv_DestFmt"); 0 when unknown.
int32_t BatchTargetIndex(const std::string& Name);

// Adds to Files every file of Folder (and, with Subfolders, of its subfolders first) whose
// extension is Extension without regard to case. Links to folders are not followed, so a
// tree is scanned once however its links run.
void CollectBatchFiles(const std::string& Folder, std::string_view Extension, bool Subfolders,
                       std::vector<std::string>& Files);

// What the batch asks of its surroundings. The defaults: no status line, the save host's
// password dialog.
class TBatchHost {
public:
    virtual ~TBatchHost() = default;
    // "Converting document %d of %d (%s) ..." while a file is converted; empty at the end.
    virtual void Status(const std::string& /*Text*/) {}
    // The password of the encrypted documents written; false on Cancel.
    virtual bool QueryPassword(std::string& Password);
};

struct TBatchJob {
    std::string SourceFolder, TargetFolder;
    int32_t Target = 0; // index in BatchTargets
    std::vector<std::string> Files;
};

struct TBatchResult {
    int32_t Converted = 0;
    bool Stopped = false; // a load, the password, a save or the export ended the batch
};

// Converts the job's files (files that no longer exist are skipped). A file that cannot be
// loaded (after the load's own message), a cancelled password or a failed save end the batch;
// the documents converted so far stay. The batch's password is wiped when it ends.
TBatchResult RunBatchConversion(const TBatchJob& Job, TBatchHost& Host);

} // namespace mv
