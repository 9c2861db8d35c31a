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

// What became of one file of the batch.
enum class TBatchOutcome : uint8_t {
    Converted,
    Missing,      // the file no longer existed
    NotLoaded,    // the load refused it (and said why)
    NotWritten,   // its target could not be made (the user cancelled the retry) or written
    OpenDocument, // its target is the file of an open document: the batch stopped there
    NotReached,   // the batch stopped before it
};
struct TBatchFileReport {
    std::string Source, Target; // Target: where it was, or would have been, written
    TBatchOutcome Outcome = TBatchOutcome::NotReached;
};

struct TBatchResult {
    int32_t Converted = 0;
    bool Stopped = false; // a load, the password, an open document or a write ended it
    std::vector<TBatchFileReport> Files; // one a file of the job, in its order
};

// Converts the job's files (files that no longer exist are skipped). Two files that would
// give the same target (a.doc and a.docx to RTF) never overwrite one another: a later one
// gets " (2)", " (3)" ... before its extension. A file that cannot be loaded (after the
// load's own message), a cancelled password, a target that is an open document's file (with
// Save As's warning), a failed write or a failed e-book export end the batch; a target that
// cannot be made asks to retry, and Cancel goes on with the next file. The documents
// converted so far stay.
// The batch's password is wiped when it ends.
TBatchResult RunBatchConversion(const TBatchJob& Job, TBatchHost& Host);

// The summary shown after a batch: how many documents were converted, then one line a file
// with its target or what kept it from being converted (names relative to the job's folders).
std::string BatchSummary(const TBatchJob& Job, const TBatchResult& Result);

} // namespace mv
