// Backup copies of documents: their names (the document's name with a time stamp before
// the extension), the settings' tables of intervals and counts, and the clean-up of the
// backup folder. Only files the program made count as backups: regular files (never links)
// whose names carry a valid stamp. Everything else in the folder is left alone, so a
// clean-up never deletes a file that is not a backup, and never follows a link.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/SystemRoutines.h"

namespace mv {

// " yy-mm-dd hhmm": a blank, the date, a blank and the time, every field two digits.
constexpr int32_t BackupStampLength = 14;

// The stamp of a moment / of the last-write time of a file (now when the file is missing).
std::string BackupTimeStampOf(TDateTime When);
std::string BackupTimeStamp(const std::string& FileName);
// FileName with the stamp of StampSource put before its extension.
std::string MakeBackupFileName(const std::string& FileName, const std::string& StampSource);
// The name part of a backup file with the 14 characters before its extension removed
// (whether or not they are a stamp; a shorter name keeps only its extension).
std::string StripBackupTimeStamp(const std::string& FileName);
// True when the 14 characters before the extension of the name part are a valid stamp.
bool HasBackupTimeStamp(const std::string& FileName);

// The minimum time between two backups, by the index the settings keep.
constexpr int32_t BackupIntervalCount = 17;
extern const int32_t BackupIntervalMinutes[BackupIntervalCount];
extern const char* const BackupIntervalNames[BackupIntervalCount];
// The most backups kept of a document, by index; the last index means no limit.
constexpr int32_t BackupCountChoices = 10;
constexpr int32_t BackupNoLimitIndex = 9;
extern const int32_t BackupFileCounts[BackupCountChoices]; // 0 for no limit
extern const char* const BackupCountNames[BackupCountChoices];

// The backups below Folder (sub-folders included, links skipped), sorted by full path.
void ListBackupFiles(const std::string& Folder, std::vector<std::string>& Files);

// The backups of one document: its stripped name and its files, oldest first.
struct TBackupDocument {
    std::string Name;
    std::vector<std::string> Files;
};
// Groups backups by stripped name (ignoring case), documents in the order their first
// backup comes; each document's files ordered by stamp, then by path.
void GroupBackupFiles(const std::vector<std::string>& Files, std::vector<TBackupDocument>& Docs);
// The backups beyond the newest MaxFiles of each document (MaxFiles <= 0: none).
void SelectExcessBackups(const std::vector<std::string>& Files, int32_t MaxFiles,
                         std::vector<std::string>& Excess);
// Wipes the excess backups of every document, then removes the empty sub-folders; returns
// the number of files wiped.
int32_t DeleteExcessBackups(const std::string& Folder, int32_t MaxFiles);
// Wipes every backup of the documents named (stripped names, ignoring case), reporting
// each document done through Progress; then removes the empty sub-folders.
int32_t DeleteDocumentBackups(const std::string& Folder, const std::vector<std::string>& Names,
                              const std::function<void()>& Progress = {});
// Wipes every backup below Folder and removes the empty sub-folders; other files stay.
int32_t DeleteAllBackups(const std::string& Folder);

// The disk space a folder's files take, as text ("2 MB").
std::string FolderSpaceText(const std::string& Folder);
// Two folder names name the same folder, ignoring case and trailing "/".
bool SameFolderName(const std::string& A, const std::string& B);

// What to do with the files of a program folder whose place changes.
enum TFolderChangeAction : int32_t { fcaIgnore = 0, fcaCopy = 1, fcaMove = 2 };
// Copies the tree of OldFolder into NewFolder (replacing files there when Overwrite); for
// a move, then wipes each backup of the old folder whose copy was read back equal, and
// removes the empty sub-folders. Nothing happens when both name the same folder. False
// when a file could not be copied or checked (its original then stays where it was).
bool TransferFolderFiles(const std::string& OldFolder, const std::string& NewFolder,
                         TFolderChangeAction Action, bool Overwrite);

} // namespace mv
