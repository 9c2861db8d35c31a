// The operating system's file, folder and process facts that the program needs beyond what
// std::filesystem offers: link-safe creation and removal, ownership and rights, file system
// space, the user's identity, kernel randomness and physical memory. Everything above the
// platform layer goes through here rather than calling the system directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

namespace mv::platform {

enum class TFileKind : uint8_t { None, Regular, Folder, Link, Other };

// What the system records about one directory entry.
struct TFileInfo {
    TFileKind Kind = TFileKind::None;
    int64_t Size = 0;
    int64_t WriteTime = 0;  // seconds since 1970 UTC
    int64_t BirthTime = -1; // seconds since 1970 UTC; -1 when the file system keeps none
    uint32_t Mode = 0;      // permission bits (07777)
    uint32_t LinkCount = 0;
    uint64_t Device = 0;
    uint64_t Inode = 0;
    uint32_t Owner = 0;       // user id
    uint32_t Group = 0;       // group id
    int64_t ChangeTimeNs = 0; // status change, nanoseconds since 1970 UTC
    int64_t WriteTimeNs = 0;  // last write, nanoseconds since 1970 UTC
    bool IsRegular() const { return Kind == TFileKind::Regular; }
    bool IsFolder() const { return Kind == TFileKind::Folder; }
    bool IsLink() const { return Kind == TFileKind::Link; }
    bool AnyoneMayExecute() const { return (Mode & 0111) != 0; }
    bool OwnerMayWrite() const { return (Mode & 0200) != 0; }
};

// Facts about Path; with FollowLinks false a link is described itself. False when there is
// no such entry (or it cannot be reached).
bool GetFileInfo(const std::string& Path, TFileInfo& Info, bool FollowLinks = true);
// Both paths exist and name the same file.
bool IsSameFile(const std::string& A, const std::string& B);

// Creation and removal. The int results are 0 on success, else the system's error number
// (compare with the <cerrno> constants, e.g. EEXIST).
int MakeFolder(const std::string& Path, uint32_t Mode = 0777);
// Creates an empty file that did not exist, never through a link.
int CreateNewFile(const std::string& Path, uint32_t Mode = 0600);
// Creates a new folder, readable only by its owner, from a template ending in "XXXXXX";
// the name made, or empty.
std::string MakeUniqueFolder(const std::string& Template);
bool RemoveFile(const std::string& Path);   // a file or a link, never a folder
bool RemoveFolder(const std::string& Path); // an empty folder
bool ReadLink(const std::string& Path, std::string& Target);
bool MakeLink(const std::string& Target, const std::string& Path);

// True when Path is a folder (not a link) of this user that nobody else may enter; a folder
// of ours with looser rights is tightened to owner-only.
bool EnsurePrivateFolder(const std::string& Path);

// Copies the bytes and permission bits of the regular file Src to Dst; links are neither
// followed nor written through. Without Overwrite an existing Dst makes it fail.
bool CopyFileData(const std::string& Src, const std::string& Dst, bool Overwrite);
// Prepares a file for removal by overwriting its bytes with zeros (and flushing them), unless
// other names share the data. False when Path is not a regular file that could be opened.
bool ZeroFileData(const std::string& Path);

// An open file descriptor handed between layers: closing it, rewinding it.
void CloseFileHandle(int Fd);
bool RewindFileHandle(int Fd);

// Space of the file system that holds Path.
struct TFileSystemSpace {
    int64_t FreeForUser = 0; // bytes an unprivileged user may still write
    int64_t Total = 0;
    int64_t TotalFree = 0;
    int64_t BlockSize = 0; // the allocation unit
};
bool GetFileSystemSpace(const std::string& Path, TFileSystemSpace& Space);

// Reads the entries of one folder, "." and ".." left out; closes the folder when destroyed.
class TFolderReader {
public:
    TFolderReader() = default;
    ~TFolderReader();
    TFolderReader(const TFolderReader&) = delete;
    TFolderReader& operator=(const TFolderReader&) = delete;
    // 0 when the folder is open, else the system's error number.
    int Open(const std::string& Folder);
    bool IsOpen() const { return dir_ != nullptr; }
    // The next entry's name; false at the end.
    bool Next(std::string& Name);
    void Close();

private:
    void* dir_ = nullptr;
};

// The user the program runs as.
uint32_t EffectiveUserId();
std::string UserLoginName(); // empty when the password database has no entry
bool IsSuperUser();

// Fills Buffer with bytes from the kernel's random generator; false when it has none.
bool SystemRandomBytes(void* Buffer, size_t Size);

// Bytes of physical memory; 0 when unknown.
int64_t PhysicalMemorySize();

// Calendar fields of a time in seconds since 1970 UTC, in the local time zone or in UTC.
bool LocalCalendarTime(int64_t Seconds, std::tm& Fields);
bool UtcCalendarTime(int64_t Seconds, std::tm& Fields);
// The wall clock: seconds since 1970 UTC and the milliseconds into that second.
void WallClockNow(int64_t& Seconds, int32_t& Milliseconds);
// A test seam: while a fixed time is set, WallClockNow answers it (milliseconds 0), so that
// results computed from the date (date fields) are the same on every day a test runs.
// ClearFixedWallClock returns to the real clock.
void SetFixedWallClock(int64_t Seconds);
void ClearFixedWallClock();

} // namespace mv::platform
