// Backup copies of documents: a time-stamped copy of a document's file in the backup folder
// before the file is replaced, and the periodic backup of open modified documents; old copies
// are pruned by the backup limits (count per document, minimum age, total size of the folder).
//
// A document's backups are told apart from those of a same-named document in another folder
// by a short key made from the document's folder, put between the name and the stamp:
// "Letter [1a2b3c4d] 26-12-13 1725.rtf". Names that differ only in letter case in the same
// folder share the key and so one group. A name without folder (the collector's document)
// gets no key.
#pragma once

#include <cstdint>
#include <string>

namespace mv {

class TDoc;

// Copies SourceFile (the file about to be replaced, or a temporary copy of the document's
// current text) into the backup folder under a time-stamped name made from DocumentName.
// Forced makes the copy even when the options turn backups off or the last backup is
// recent. True: the caller may go on (a backup was made, or none was due); false: the backup
// was refused or cancelled. The document's backup markers are set only once the copy exists.
bool MakeBackup(TDoc& Doc, const std::string& DocumentName, const std::string& SourceFile,
                bool Forced = false);

// The periodic backup of one open document (the main window's backup timer calls it for each
// document; the shell leaves out the collector's document while it collects). When backups
// are on and the document is modified, changed since its last backup and that backup is at
// least the minimum interval old: its file on disk is backed up, then its current text is
// written to a temporary file and filed as a backup under FilingName (empty: the document's
// file name, with ".rtf" for formats that are written as RTF). True when a backup was tried.
bool BackupModifiedDocument(TDoc& Doc, const std::string& FilingName = {});

// The name without folder under which DocumentName's backups are filed: the file name with
// the key of its folder before the extension ("Letter [1a2b3c4d].rtf"); the name alone when
// it has no folder.
std::string BackupDocumentKeyName(const std::string& DocumentName);

// The backup folder of the options, or the private default under the user's data folder.
std::string BackupFolderPath();

// The next value of "Backup_MaxAmount" (megabytes) when the user extends the limit: the
// larger of Value + 1 and Value * 120 / 100 (rounded).
int32_t NextBackupSizeLimit(int32_t Value);

} // namespace mv
