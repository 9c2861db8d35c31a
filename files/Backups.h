// Backup copies of documents: a time-stamped copy of a document's file in the backup folder
// before the file is replaced, and the periodic backup of open modified documents; old copies
// are pruned by the backup limits (count, age, total size).
#pragma once

#include <string>

namespace mv {

class TDoc;

// Copies SourceFile (the file about to be replaced, or the document's current file) into the
// backup folder under a time-stamped name made from DocumentName. Forced makes the copy even
// when the options turn backups off or the document was backed up recently. False: the copy
// could not be made (the caller may still save).
bool MakeBackup(TDoc& Doc, const std::string& DocumentName, const std::string& SourceFile,
                bool Forced = false);

} // namespace mv
