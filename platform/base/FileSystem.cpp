/*
 * Turns Linux system calls into plain results: a bool, an error number or a filled structure.
 * Operations that must not act through a link open the path with O_NOFOLLOW, then check and change
 * the object through that descriptor, so a path renamed meanwhile cannot redirect them.
 * Interrupted reads and writes are retried. The state kept between calls is the folder handle
 * inside a TFolderReader and one process-wide atomic that can replace the wall clock.
 */
#include "platform/base/FileSystem.h"

#include <atomic>
#include <climits>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace mv::platform {

namespace {

TFileKind KindOf(mode_t m) {
    if (S_ISLNK(m)) return TFileKind::Link;
    if (S_ISDIR(m)) return TFileKind::Folder;
    if (S_ISREG(m)) return TFileKind::Regular;
    return TFileKind::Other; // devices, pipes and sockets
}

// Writes all of Size bytes, retrying after interruptions.
bool WriteAll(int fd, const char* data, size_t size) {
    // write may accept only part of the data, so the pointer and the remaining size advance by
    // what was taken.
    while (size > 0) {
        ssize_t w = ::write(fd, data, size);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += w;
        size -= size_t(w);
    }
    return true;
}

} // namespace

bool GetFileInfo(const std::string& Path, TFileInfo& Info, bool FollowLinks) {
    struct statx sx;
    const int flags = FollowLinks ? 0 : AT_SYMLINK_NOFOLLOW;
    if (::statx(AT_FDCWD, Path.c_str(), flags, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return false;
    // Reset only after statx succeeds; on failure the caller's Info stays as it was.
    Info = TFileInfo{};
    Info.Kind = KindOf(sx.stx_mode);
    Info.Size = int64_t(sx.stx_size);
    Info.WriteTime = int64_t(sx.stx_mtime.tv_sec);
    // The returned mask tells whether the file system supplied a birth time; without that bit the
    // field means nothing.
    Info.BirthTime = (sx.stx_mask & STATX_BTIME) ? int64_t(sx.stx_btime.tv_sec) : -1;
    Info.Mode = sx.stx_mode & 07777;
    Info.LinkCount = sx.stx_nlink;
    // Major number in the high half, minor in the low: major 8, minor 1 gives 0x800000001.
    Info.Device = (uint64_t(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
    Info.Inode = sx.stx_ino;
    Info.Owner = sx.stx_uid;
    Info.Group = sx.stx_gid;
    Info.ChangeTimeNs = int64_t(sx.stx_ctime.tv_sec) * 1000000000 + sx.stx_ctime.tv_nsec;
    Info.WriteTimeNs = int64_t(sx.stx_mtime.tv_sec) * 1000000000 + sx.stx_mtime.tv_nsec;
    return true;
}

bool IsSameFile(const std::string& A, const std::string& B) {
    TFileInfo a, b;
    // Inode numbers are unique only within one file system, so the device must match too. Links
    // are followed here, so a link and its target count as the same file.
    return GetFileInfo(A, a) && GetFileInfo(B, b) && a.Device == b.Device && a.Inode == b.Inode;
}

int MakeFolder(const std::string& Path, uint32_t Mode) {
    // The process umask still removes bits from Mode.
    return ::mkdir(Path.c_str(), mode_t(Mode)) == 0 ? 0 : errno;
}

int CreateNewFile(const std::string& Path, uint32_t Mode) {
    // O_EXCL makes the existence check and the creation one step; an existing entry, even a
    // dangling link, gives EEXIST.
    int fd =
        ::open(Path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode_t(Mode));
    if (fd < 0) return errno;
    ::close(fd);
    return 0;
}

std::string MakeUniqueFolder(const std::string& Template) {
    // mkdtemp replaces the X characters in place, so it needs a writable, zero-terminated copy of
    // the template.
    std::vector<char> buf(Template.begin(), Template.end());
    buf.push_back('\0');
    return ::mkdtemp(buf.data()) ? std::string(buf.data()) : std::string();
}

bool RemoveFile(const std::string& Path) {
    return ::unlink(Path.c_str()) == 0;
}

bool RemoveFolder(const std::string& Path) {
    return ::rmdir(Path.c_str()) == 0;
}

bool ReadLink(const std::string& Path, std::string& Target) {
    std::vector<char> buf(4096);
    ssize_t n = ::readlink(Path.c_str(), buf.data(), buf.size() - 1);
    if (n < 0) return false;
    // readlink adds no terminating zero; the length comes from its result.
    Target.assign(buf.data(), size_t(n));
    return true;
}

bool MakeLink(const std::string& Target, const std::string& Path) {
    return ::symlink(Target.c_str(), Path.c_str()) == 0;
}

bool EnsurePrivateFolder(const std::string& Path) {
    int fd = ::open(Path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
    // Any group or other bit triggers the tightening: 0755 & 077 is 055, so the folder becomes
    // 0700. The owner was checked first, and fchmod acts on the very folder that was examined.
    if (ok && (st.st_mode & 077) != 0) ok = ::fchmod(fd, 0700) == 0;
    ::close(fd);
    return ok;
}

bool CopyFileData(const std::string& Src, const std::string& Dst, bool Overwrite) {
    // O_NONBLOCK keeps the open from waiting when the path is a pipe without a writer; the fstat
    // check then rejects it.
    int in = ::open(Src.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (in < 0) return false;
    struct stat st;
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return false;
    }
    int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (Overwrite ? O_TRUNC : O_EXCL);
    int out = ::open(Dst.c_str(), flags, st.st_mode & 0777);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    std::vector<char> buf(65536);
    while (true) {
        ssize_t n = ::read(in, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        if (!WriteAll(out, buf.data(), size_t(n))) {
            ok = false;
            break;
        }
    }
    ::close(in);
    // The close stands first so that it runs even after a failed copy, and an error reported only
    // at closing still fails the result.
    ok = ::close(out) == 0 && ok;
    return ok;
}

bool ZeroFileData(const std::string& Path) {
    int fd = ::open(Path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    // A file that has other names keeps its data for them.
    if (st.st_nlink <= 1) {
        static const char zeros[65536] = {};
        int64_t left = st.st_size;
        while (left > 0) {
            // The last chunk is cut to the remainder so the file does not grow: 150000 bytes go
            // out as 65536, 65536 and 18928.
            size_t chunk = size_t(std::min<int64_t>(left, sizeof zeros));
            if (!WriteAll(fd, zeros, chunk)) break;
            left -= int64_t(chunk);
        }
        ::fsync(fd);
    }
    ::close(fd);
    return true;
}

void CloseFileHandle(int Fd) {
    if (Fd >= 0) ::close(Fd);
}

bool RewindFileHandle(int Fd) {
    // The offset belongs to the open file description, so duplicates of Fd are rewound as well.
    return ::lseek(Fd, 0, SEEK_SET) == 0;
}

bool GetFileSystemSpace(const std::string& Path, TFileSystemSpace& Space) {
    struct statvfs v;
    if (::statvfs(Path.c_str(), &v) != 0) return false;
    // statvfs counts blocks in units of f_frsize, not f_bsize.
    const int64_t unit = int64_t(v.f_frsize);
    Space.FreeForUser = int64_t(v.f_bavail) * unit;
    Space.Total = int64_t(v.f_blocks) * unit;
    Space.TotalFree = int64_t(v.f_bfree) * unit;
    Space.BlockSize = unit;
    return true;
}

TFolderReader::~TFolderReader() {
    Close();
}

int TFolderReader::Open(const std::string& Folder) {
    // Lets one reader be reused for another folder without leaking the previous handle.
    Close();
    dir_ = ::opendir(Folder.c_str());
    // A failure never yields 0, which callers would take for success.
    return dir_ ? 0 : (errno ? errno : ENOENT);
}

bool TFolderReader::Next(std::string& Name) {
    if (!dir_) return false;
    while (dirent* e = ::readdir(static_cast<DIR*>(dir_))) {
        Name = e->d_name;
        if (Name != "." && Name != "..") return true;
    }
    return false;
}

void TFolderReader::Close() {
    if (dir_) ::closedir(static_cast<DIR*>(dir_));
    dir_ = nullptr;
}

uint32_t EffectiveUserId() {
    return uint32_t(::geteuid());
}

std::string UserLoginName() {
    // getpwuid returns storage that a later call may overwrite, so the name is copied out at once.
    if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name) return pw->pw_name;
    return {};
}

bool IsSuperUser() {
    return ::geteuid() == 0;
}

bool SystemRandomBytes(void* Buffer, size_t Size) {
    size_t got = 0;
    // getrandom may deliver fewer bytes than asked for; the loop fills the rest from position got.
    while (got < Size) {
        ssize_t n = ::getrandom(static_cast<char*>(Buffer) + got, Size - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        got += size_t(n);
    }
    return true;
}

int64_t PhysicalMemorySize() {
    long pages = ::sysconf(_SC_PHYS_PAGES);
    long pageSize = ::sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0) return 0;
    // Widened before multiplying, so the product is computed in 64 bits.
    return int64_t(pages) * pageSize;
}

bool LocalCalendarTime(int64_t Seconds, std::tm& Fields) {
    std::time_t t = std::time_t(Seconds);
    return ::localtime_r(&t, &Fields) != nullptr;
}

bool UtcCalendarTime(int64_t Seconds, std::tm& Fields) {
    std::time_t t = std::time_t(Seconds);
    return ::gmtime_r(&t, &Fields) != nullptr;
}

namespace {
// Marks the real clock as active, so this one value cannot itself serve as a fixed time.
constexpr int64_t NoFixedTime = INT64_MIN;
std::atomic<int64_t> FixedWallClock{NoFixedTime};
} // namespace

void SetFixedWallClock(int64_t Seconds) {
    // A request for the marker value is moved up by one second; otherwise it would switch the
    // fixed clock off.
    FixedWallClock = Seconds == NoFixedTime ? NoFixedTime + 1 : Seconds;
}

void ClearFixedWallClock() {
    FixedWallClock = NoFixedTime;
}

void WallClockNow(int64_t& Seconds, int32_t& Milliseconds) {
    // Loaded once, so the value tested is the value returned even if another thread changes it
    // meanwhile.
    if (const int64_t Fixed = FixedWallClock; Fixed != NoFixedTime) {
        Seconds = Fixed;
        Milliseconds = 0;
        return;
    }
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    Seconds = int64_t(ts.tv_sec);
    // Truncated, not rounded: 999999999 ns gives 999, so the result stays below 1000.
    Milliseconds = int32_t(ts.tv_nsec / 1000000);
}

} // namespace mv::platform
