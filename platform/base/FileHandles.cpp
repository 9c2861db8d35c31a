/*
 * Opens documents under non-blocking advisory flock locks and reads them at given offsets. The
 * lock belongs to the open file description, so the descriptor from OpenSharedFile must stay open
 * as long as the sharing matters, and IsFileLocked detects it by competing through a descriptor of
 * its own.
 */
#include "platform/base/FileHandles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace mv::platform {

int OpenSharedFile(const std::string& Path, bool ReadWrite, TOpenFileResult& Result) {
    const int Fd = ::open(Path.c_str(), (ReadWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (Fd < 0) {
        Result = (errno == EACCES || errno == EPERM || errno == EROFS)
                     ? TOpenFileResult::AccessDenied
                     : TOpenFileResult::OtherError;
        return -1;
    }
    struct stat St {};
    if (::fstat(Fd, &St) != 0 || !S_ISREG(St.st_mode)) {
        ::close(Fd);
        Result = TOpenFileResult::OtherError;
        return -1;
    }
    int R;
    do {
        R = ::flock(Fd, (ReadWrite ? LOCK_EX : LOCK_SH) | LOCK_NB);
    } while (R != 0 && errno == EINTR);
    if (R != 0) {
        // Saved before close, which may change errno.
        const bool Held = errno == EWOULDBLOCK;
        ::close(Fd);
        Result = Held ? TOpenFileResult::SharingViolation : TOpenFileResult::OtherError;
        return -1;
    }
    ::posix_fadvise(Fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    Result = TOpenFileResult::Ok;
    return Fd;
}

bool IsFileLocked(const std::string& Path) {
    const int Fd = ::open(Path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (Fd < 0) return false;
    int R;
    do {
        // An exclusive request conflicts with shared and exclusive locks alike, so either kind
        // shows as held.
        R = ::flock(Fd, LOCK_EX | LOCK_NB);
    } while (R != 0 && errno == EINTR);
    const bool Held = R != 0 && errno == EWOULDBLOCK;
    ::close(Fd); // closing gives back a lock taken here
    return Held;
}

int64_t FileHandleSize(int Fd) {
    struct stat St {};
    return ::fstat(Fd, &St) == 0 ? int64_t(St.st_size) : -1;
}

bool ReadFileAt(int Fd, int64_t Offset, void* Dest, size_t Count) {
    auto* Out = static_cast<uint8_t*>(Dest);
    // Short reads continue where they stopped: if 60 of 100 bytes arrive, the next pread asks for
    // 40 at Offset + 60. A zero result means the file ended early.
    while (Count > 0) {
        const ssize_t R = ::pread(Fd, Out, Count, off_t(Offset));
        if (R < 0 && errno == EINTR) continue;
        if (R <= 0) return false;
        Out += R;
        Offset += R;
        Count -= size_t(R);
    }
    return true;
}

} // namespace mv::platform
