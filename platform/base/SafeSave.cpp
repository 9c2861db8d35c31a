#include "platform/base/SafeSave.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>

#include "platform/base/Folders.h"

namespace mv::platform {

namespace {

std::array<int, size_t(TSafeSaveStep::Count)> TestFaults{};

// The error a test planted for Step, else 0.
int Fault(TSafeSaveStep Step) {
    return TestFaults[size_t(Step)];
}

std::string FolderOf(const std::string& Path) {
    const size_t Slash = Path.rfind('/');
    if (Slash == std::string::npos) return ".";
    return Slash == 0 ? std::string("/") : Path.substr(0, Slash);
}

std::string NameOf(const std::string& Path) {
    const size_t Slash = Path.rfind('/');
    return Slash == std::string::npos ? Path : Path.substr(Slash + 1);
}

// A new file "<Prefix>XXXXXX" in Folder, private to its owner: the descriptor, or -1 with
// errno set. Name receives the path.
// The file is locked while the save runs, so that no clean-up takes it for a stale one.
int MakeTempBeside(const std::string& Folder, const std::string& Prefix, std::string& Name) {
    Name = Folder + "/" + Prefix + "XXXXXX";
    const int Fd = ::mkostemp(Name.data(), O_CLOEXEC);
    if (Fd < 0)
        Name.clear();
    else
        ::flock(Fd, LOCK_EX | LOCK_NB);
    return Fd;
}

void SyncFolder(const std::string& Folder) {
    const int Fd = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (Fd < 0) return;
    ::fsync(Fd);
    ::close(Fd);
}

uint32_t UserMask() {
    const mode_t Mask = ::umask(0);
    ::umask(Mask);
    return Mask;
}

// The file carries extended attributes that a new file would not get (access lists, user
// attributes); the security labels the system gives every new file do not count.
bool HasOwnAttributes(const std::string& Path) {
    const ssize_t Size = ::listxattr(Path.c_str(), nullptr, 0);
    if (Size <= 0) return false;
    std::string Names(size_t(Size), '\0');
    const ssize_t Got = ::listxattr(Path.c_str(), Names.data(), Names.size());
    if (Got <= 0) return true; // they changed in between: keep them by saving in place
    for (size_t At = 0; At < size_t(Got);) {
        const std::string_view Name(Names.data() + At);
        if (Name.rfind("security.", 0) != 0) return true;
        At += Name.size() + 1;
    }
    return false;
}

// Writes all of Size bytes at Offset: 0 or the error number.
int WriteAllAt(int Fd, const char* Data, size_t Size, int64_t Offset) {
    while (Size > 0) {
        const ssize_t N = ::pwrite(Fd, Data, Size, off_t(Offset));
        if (N < 0 && errno == EINTR) continue;
        if (N < 0) return errno;
        if (N == 0) return ENOSPC;
        Data += N;
        Size -= size_t(N);
        Offset += N;
    }
    return 0;
}

// Copies the first Size bytes of Src over the start of Dst, cuts Dst there and syncs it:
// 0 or the error number. Planted faults of InPlaceWrite apply when Planted is set.
int CopyOver(int Src, int Dst, int64_t Size, bool Planted) {
    std::vector<char> Buffer(65536);
    for (int64_t At = 0; At < Size;) {
        const size_t Want = size_t(std::min<int64_t>(int64_t(Buffer.size()), Size - At));
        const ssize_t N = ::pread(Src, Buffer.data(), Want, off_t(At));
        if (N < 0 && errno == EINTR) continue;
        if (N <= 0) return N < 0 ? errno : EIO;
        if (Planted && Fault(TSafeSaveStep::InPlaceWrite))
            return Fault(TSafeSaveStep::InPlaceWrite);
        if (const int E = WriteAllAt(Dst, Buffer.data(), size_t(N), At)) return E;
        At += N;
    }
    if (::ftruncate(Dst, off_t(Size)) != 0 || ::fsync(Dst) != 0) return errno;
    return 0;
}

int64_t SizeOfHandle(int Fd) {
    struct stat St;
    return ::fstat(Fd, &St) == 0 ? int64_t(St.st_size) : -1;
}

} // namespace

std::string SaveTargetOf(const std::string& Path) {
    std::string Current = Path;
    // A bounded walk: a loop of links ends where the system would give up too.
    for (int Hop = 0; Hop < 40; ++Hop) {
        struct stat St;
        if (::lstat(Current.c_str(), &St) != 0 || !S_ISLNK(St.st_mode)) return Current;
        std::string Link(size_t(PATH_MAX), '\0');
        const ssize_t N = ::readlink(Current.c_str(), Link.data(), Link.size());
        if (N <= 0 || size_t(N) >= Link.size()) return Current;
        Link.resize(size_t(N));
        Current = Link[0] == '/' ? Link : FolderOf(Current) + "/" + Link;
    }
    return Current;
}

std::string SafeSaveTempPrefix(const std::string& Name) {
    // ".", the name, "." and six random characters must stay within 255 bytes.
    constexpr size_t MaxName = 255 - 8;
    std::string Short = Name.substr(0, MaxName);
    // Never cut a UTF-8 sequence in two.
    while (Short.size() < Name.size() && !Short.empty() &&
           (uint8_t(Name[Short.size()]) & 0xC0) == 0x80)
        Short.pop_back();
    return "." + Short + ".";
}

int RemoveStaleSaveTemps(const std::string& Folder, const std::string& Prefix, int64_t MinAge) {
    DIR* Dir = ::opendir(Folder.c_str());
    if (!Dir) return 0;
    std::vector<std::string> Names;
    while (const dirent* E = ::readdir(Dir)) {
        const std::string Name = E->d_name;
        const bool Matches =
            Prefix.empty()
                ? Name.size() > 8 && Name[0] == '.' && Name[Name.size() - 7] == '.'
                : Name.size() == Prefix.size() + 6 && Name.compare(0, Prefix.size(), Prefix) == 0;
        if (Matches) Names.push_back(Name);
    }
    ::closedir(Dir);
    const int64_t Now = int64_t(::time(nullptr));
    int Removed = 0;
    for (const std::string& Name : Names) {
        const std::string Path = Folder + "/" + Name;
        struct stat St;
        if (::lstat(Path.c_str(), &St) != 0 || !S_ISREG(St.st_mode)) continue;
        if (Now - int64_t(St.st_mtime) < MinAge) continue;
        const int Fd = ::open(Path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (Fd < 0) continue;
        // The lock is taken before the removal, so a save that starts meanwhile cannot be hit.
        const bool Free = ::flock(Fd, LOCK_EX | LOCK_NB) == 0;
        if (Free && ::unlink(Path.c_str()) == 0) ++Removed;
        ::close(Fd);
    }
    return Removed;
}

std::string WriteFailureReason(int Error) {
    switch (Error) {
    case 0:
        return {};
    case ENOSPC:
    case EDQUOT:
        return "The disk is full.";
    case EROFS:
        return "The file or the disk is read-only.";
    case EACCES:
    case EPERM:
        return "You have no permission to write there.";
    case EISDIR:
        return "The name belongs to a folder.";
    case ENAMETOOLONG:
        return "The name is too long.";
    case ENOENT:
    case ENOTDIR:
        return "The folder does not exist.";
    default: {
        std::string Text = std::strerror(Error);
        return Text.empty() ? Text : Text + ".";
    }
    }
}

TSafeFile::~TSafeFile() {
    Abandon();
}

void TSafeFile::Abandon() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
}

int TSafeFile::Open(const std::string& Path, uint32_t NewMode) {
    Abandon();
    inPlace_ = false;
    scratch_.clear();
    target_ = SaveTargetOf(Path);
    struct stat St;
    const bool Exists = ::stat(target_.c_str(), &St) == 0;
    if (!Exists && errno != ENOENT) return errno;
    if (Exists && S_ISDIR(St.st_mode)) return EISDIR;
    if (Exists && !S_ISREG(St.st_mode)) return EINVAL;
    if (Exists && ::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) {
        // A file of ours without write permission is read-only rather than forbidden.
        const int E = errno;
        return E == EACCES && St.st_uid == ::geteuid() ? EROFS : E;
    }
    if (const int E = Fault(TSafeSaveStep::Create)) return E;
    // What an interrupted save of the same file left behind goes first.
    RemoveStaleSaveTemps(FolderOf(target_), SafeSaveTempPrefix(NameOf(target_)));
    if (const int E = Fault(TSafeSaveStep::TempBeside)) {
        errno = E;
        fd_ = -1;
    } else {
        fd_ = MakeTempBeside(FolderOf(target_), SafeSaveTempPrefix(NameOf(target_)), temp_);
    }
    if (fd_ < 0 && Exists && (errno == EACCES || errno == EPERM)) {
        // A file we may write in a folder we may not: no new file can take its place, so it
        // is overwritten in place, with the new text and the copy of the old one kept in the
        // temporary folder meanwhile.
        scratch_ = SystemTempFolder().string();
        fd_ = MakeTempBeside(scratch_, SafeSaveTempPrefix(NameOf(target_)), temp_);
        if (fd_ < 0) return EACCES;
        inPlace_ = true;
        return 0;
    }
    if (fd_ < 0) return errno;
    if (!Exists) {
        if (::fchmod(fd_, mode_t(NewMode & 07777 & ~UserMask())) != 0) {
            const int E = errno;
            Abandon();
            return E;
        }
        return 0;
    }
    // A rename would lose the other names of the file, its access lists, or an owner that
    // only the owner's own save can keep: overwrite it in place instead.
    const uid_t Me = ::geteuid();
    inPlace_ = St.st_nlink > 1 || (St.st_uid != Me && Me != 0) || HasOwnAttributes(target_);
    if (!inPlace_ && (St.st_uid != Me || St.st_gid != ::getegid()) &&
        ::fchown(fd_, St.st_uid, St.st_gid) != 0)
        inPlace_ = true;
    // The temporary file of an in-place save holds the new text only; it stays private.
    if (!inPlace_ && ::fchmod(fd_, St.st_mode & 07777) != 0) inPlace_ = true;
    return 0;
}

int TSafeFile::Write(const void* Data, size_t Size) {
    if (fd_ < 0) return EBADF;
    const char* P = static_cast<const char*>(Data);
    while (Size > 0) {
        const long N = WriteFileHandle(fd_, P, Size);
        if (N < 0 && errno == EINTR) continue;
        if (N < 0) return errno;
        if (N == 0) return ENOSPC;
        P += N;
        Size -= size_t(N);
    }
    return 0;
}

int TSafeFile::Commit() {
    if (fd_ < 0) return EBADF;
    if (const int E = Fault(TSafeSaveStep::Sync)) return E;
    if (::fsync(fd_) != 0) return errno;
    return inPlace_ ? CommitInPlace() : CommitByRename();
}

int TSafeFile::CommitByRename() {
    // Some file systems report a failed write only when the file is closed.
    const int Closed = ::close(fd_);
    fd_ = -1;
    if (Closed != 0) return errno;
    if (const int E = Fault(TSafeSaveStep::Replace)) return E;
    if (::rename(temp_.c_str(), target_.c_str()) != 0) return errno;
    temp_.clear();
    SyncFolder(FolderOf(target_));
    return 0;
}

int TSafeFile::CommitInPlace() {
    const std::string Folder = scratch_.empty() ? FolderOf(target_) : scratch_;
    const int64_t NewSize = SizeOfHandle(fd_);
    if (NewSize < 0) return errno;
    // The old bytes first go to a synced copy beside the file, so that whatever happens
    // while the file is overwritten, they are on the disk.
    const int Old = ::open(target_.c_str(), O_RDONLY | O_CLOEXEC);
    if (Old < 0) return errno;
    const int64_t OldSize = SizeOfHandle(Old);
    std::string CopyName;
    const int Copy = MakeTempBeside(Folder, SafeSaveTempPrefix(NameOf(target_)), CopyName);
    int E = Copy < 0 ? errno : CopyOver(Old, Copy, OldSize, false);
    ::close(Old);
    if (E != 0) {
        if (Copy >= 0) ::close(Copy);
        if (!CopyName.empty()) ::unlink(CopyName.c_str());
        return E;
    }
    SyncFolder(Folder);
    const int Out = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
    E = Out < 0 ? errno : CopyOver(fd_, Out, NewSize, true);
    bool Restored = E == 0;
    if (E != 0 && Out >= 0) Restored = CopyOver(Copy, Out, OldSize, false) == 0;
    if (Out >= 0 && ::close(Out) != 0 && E == 0) {
        E = errno;
        Restored = false;
    }
    ::close(Copy);
    // A copy of the old bytes that could not be written back stays for the user to recover.
    if (Restored || Out < 0) ::unlink(CopyName.c_str());
    if (E != 0) return E;
    ::close(fd_);
    fd_ = -1;
    ::unlink(temp_.c_str());
    temp_.clear();
    SyncFolder(Folder);
    return 0;
}

int SaveFileSafely(const std::string& Path, std::string_view Bytes, uint32_t NewMode) {
    TSafeFile File;
    if (const int E = File.Open(Path, NewMode)) return E;
    if (const int E = File.Write(Bytes.data(), Bytes.size())) return E;
    return File.Commit();
}

int CopyFileSafely(const std::string& Source, const std::string& Target) {
    const int In = ::open(Source.c_str(), O_RDONLY | O_CLOEXEC);
    if (In < 0) return errno;
    struct stat St;
    int E = ::fstat(In, &St) != 0 ? errno : S_ISREG(St.st_mode) ? 0 : EINVAL;
    TSafeFile File;
    if (E == 0) E = File.Open(Target);
    std::vector<char> Buffer(65536);
    while (E == 0) {
        const ssize_t N = ::read(In, Buffer.data(), Buffer.size());
        if (N < 0 && errno == EINTR) continue;
        if (N <= 0) {
            if (N < 0) E = errno;
            break;
        }
        E = File.Write(Buffer.data(), size_t(N));
    }
    ::close(In);
    if (E != 0) return E;
    const struct timespec Times[2] = {{0, UTIME_OMIT}, St.st_mtim};
    ::futimens(File.Handle(), Times);
    return File.Commit();
}

std::string CreateUniqueFile(const std::string& Template) {
    std::string Name = Template;
    const int Fd = ::mkostemp(Name.data(), O_CLOEXEC); // mode 0600
    if (Fd < 0) return {};
    ::close(Fd);
    return Name;
}

bool ReadWholeFile(const std::string& Path, std::vector<uint8_t>& Data, uint64_t MaxSize) {
    Data.clear();
    const int Fd = ::open(Path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (Fd < 0) return false;
    struct stat St {};
    bool Ok = ::fstat(Fd, &St) == 0 && S_ISREG(St.st_mode) && uint64_t(St.st_size) <= MaxSize;
    if (Ok) {
        Data.resize(size_t(St.st_size));
        size_t Done = 0;
        while (Ok && Done < Data.size()) {
            const ssize_t N = ::read(Fd, Data.data() + Done, Data.size() - Done);
            if (N < 0 && errno == EINTR) continue;
            if (N <= 0)
                Ok = false;
            else
                Done += size_t(N);
        }
    }
    ::close(Fd);
    if (!Ok) Data.clear();
    return Ok;
}

long WriteFileHandle(int Fd, const void* Data, size_t Count) {
    if (const int E = Fault(TSafeSaveStep::Write)) {
        errno = E;
        return -1;
    }
    return long(::write(Fd, Data, Count));
}

void SetSafeSaveTestFault(TSafeSaveStep Step, int Error) {
    if (Step < TSafeSaveStep::Count) TestFaults[size_t(Step)] = Error;
}

void ClearSafeSaveTestFaults() {
    TestFaults.fill(0);
}

} // namespace mv::platform
