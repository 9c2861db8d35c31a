// Saving a file so that a failure or a crash at any moment leaves the old file or the new one
// whole, never a mix, and so that the file keeps what belongs to it: its mode, owner and
// group, its other hard links and access lists, and the symbolic link it was reached through.
//
// The bytes go to a hidden temporary file ".NAME.XXXXXX" in the target's folder, are synced,
// and then replace the file by rename, after which the folder is synced. Where a rename would
// lose something (the owner or group cannot be given to the new file, the file has other
// links or an access list, its folder takes no new file), the file is overwritten in place
// instead: the new bytes and a synced copy of the old ones wait in the journal folder (in the
// user's state folder, private to the user), with a synced record naming both, before the
// first byte of the file is overwritten; the record and the copies go only once the new bytes
// are written and synced. A failure while overwriting writes the old bytes back; a kill
// leaves the record, and the next open of the file (FindInterruptedSave) or the next start
// (CleanInterruptedSaves) tells a torn file from a whole one. Every writer of user or program
// files goes through here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mv::platform {

// The file a save of Path writes: Path itself, or the file its chain of symbolic links ends
// in (relative links resolved from their own folder). A link whose target is missing names
// the file the save creates.
std::string SaveTargetOf(const std::string& Path);

// The name prefix of the temporary files a save of a file named Name (without folder) makes
// beside it: "." + Name + "." (the name shortened so that the whole stays a legal name).
std::string SafeSaveTempPrefix(const std::string& Name);

// Removes the temporary files that saves interrupted by a crash or a kill left in Folder:
// entries named Prefix + six characters (any prefix when Prefix is empty: "." + a name + "."),
// regular files, unlocked, last written at least MinAge seconds ago. A save running now holds
// its temporary file locked. The number removed.
int RemoveStaleSaveTemps(const std::string& Folder, const std::string& Prefix, int64_t MinAge = 60);

// The folder of the save records and the copies of overwrites: $XDG_STATE_HOME/mervolin/saves,
// made private to the user; empty when it cannot be made.
std::string SaveJournalFolder();

// An overwrite in place that a kill interrupted, leaving the file neither old nor new.
struct TInterruptedSave {
    std::string Record;  // the record in the journal folder
    std::string Target;  // the user's file
    std::string OldCopy; // the whole file as it was before that save
    std::string NewCopy; // the whole file that save was writing (empty when not whole)
};

// Looks for an interrupted overwrite of Path (through its links): a finished one, or one that
// never touched the file, is forgotten on the way; true with Save filled when the file is torn.
bool FindInterruptedSave(const std::string& Path, TInterruptedSave& Save);
// Puts a kept copy back over the file (the new bytes when UseNew and they are whole, else the
// old ones) and forgets the save: 0 or the system's error number.
int ResolveInterruptedSave(const TInterruptedSave& Save, bool UseNew);
// At start: forgets finished saves, removes what interrupted saves left that is certainly
// partial (temporary files beside the user's files, copies no record needs), and keeps every
// copy that may be the only whole one. The number of torn files whose copies are kept.
int CleanInterruptedSaves();

// Why a write failed, in words for the end of "Error writing file" messages: "The disk is
// full.", "The file or its folder is read-only.", ...; empty for 0.
std::string WriteFailureReason(int Error);

// One save of one file. Open, write the bytes (to Handle() or with Write), then Commit; a
// file that is not committed is abandoned (the temporary file removed, the old file as it
// was) when the object goes.
class TSafeFile {
public:
    TSafeFile() = default;
    ~TSafeFile();
    TSafeFile(const TSafeFile&) = delete;
    TSafeFile& operator=(const TSafeFile&) = delete;

    // Prepares a save over Path. NewMode is the mode a file that does not exist yet gets
    // (less the user's mask); an existing file keeps its own. 0, or the system's error number
    // (EISDIR for a folder, EACCES for a file this user may not write, ...).
    int Open(const std::string& Path, uint32_t NewMode = 0666);
    // The open temporary file; readers may read back from it before the commit.
    int Handle() const { return fd_; }
    const std::string& Target() const { return target_; }
    const std::string& TempName() const { return temp_; }
    // The file will be overwritten in place rather than replaced.
    bool InPlace() const { return inPlace_; }
    // Writes all of Size bytes at the current position: 0 or the system's error number.
    int Write(const void* Data, size_t Size);
    // Makes the bytes written the file's content: 0 or the system's error number. On a
    // failure the file holds its old content.
    int Commit();
    void Abandon();

private:
    int CommitByRename();
    int CommitInPlace();
    int MoveTempToJournal();
    void NoteRenameSave();
    std::string target_, temp_;
    // The save's record in the journal folder, locked while the save runs.
    std::string record_;
    int recordFd_ = -1;
    int fd_ = -1;
    bool inPlace_ = false;
};

// Writes Bytes as the whole content of Path through TSafeFile: 0 or the system's error number.
int SaveFileSafely(const std::string& Path, std::string_view Bytes, uint32_t NewMode = 0666);

// Copies the regular file Source over Target through TSafeFile, giving the copy Source's
// last-write time: 0 or the system's error number.
int CopyFileSafely(const std::string& Source, const std::string& Target);

// Creates a new empty file of unique name from a template ending in "XXXXXX", readable by its
// owner alone; the name made, or empty.
std::string CreateUniqueFile(const std::string& Template);

// Reads the whole regular file Path (never through a link) when it holds at most MaxSize
// bytes; false otherwise.
bool ReadWholeFile(const std::string& Path, std::vector<uint8_t>& Data, uint64_t MaxSize);

// Writes Count bytes to an open file: the bytes written, or -1 with the error in errno.
long WriteFileHandle(int Fd, const void* Data, size_t Count);

// Steps of a save at which tests make the system fail with a given error number (a full
// disk, a read-only file system, ...); 0 clears the step.
// TempBeside: creating the temporary file in the target's folder (a folder without write
// permission gives EACCES).
enum class TSafeSaveStep : uint8_t { Create, Write, Sync, Replace, InPlaceWrite, TempBeside, Count };
void SetSafeSaveTestFault(TSafeSaveStep Step, int Error);
void ClearSafeSaveTestFaults();
// A function tests run once while a file is being overwritten in place, with half of the new
// bytes written and synced (a test kills the process there); nullptr clears it.
void SetSafeSaveOverwritePause(void (*Pause)());

} // namespace mv::platform
