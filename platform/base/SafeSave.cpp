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
#include <filesystem>

#include "platform/base/FileSystem.h"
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

// FNV-1a over a file's bytes: tells, after a kill, which of the two versions a file holds.
constexpr uint64_t HashStart = 1469598103934665603ull;
uint64_t HashMore(uint64_t Hash, const char* Data, size_t Size) {
    for (size_t I = 0; I < Size; ++I)
        Hash = (Hash ^ uint8_t(Data[I])) * 1099511628211ull;
    return Hash;
}

// The hook a test runs once while a file is half overwritten (to kill the process there).
void (*OverwritePause)() = nullptr;

// Copies the first Size bytes of Src over the start of Dst, cuts Dst there and syncs it:
// 0 or the error number. Hash, when given, receives the hash of the bytes copied. Overwrite
// marks the copy over the user's file: the planted faults of InPlaceWrite and the test's pause
// apply to it.
int CopyOver(int Src, int Dst, int64_t Size, bool Overwrite, uint64_t* Hash = nullptr) {
    std::vector<char> Buffer(65536);
    uint64_t H = HashStart;
    bool Paused = !Overwrite || !OverwritePause;
    for (int64_t At = 0; At < Size;) {
        int64_t Limit = int64_t(Buffer.size());
        // The pause comes with half of the bytes written, the file neither old nor new.
        if (!Paused && At < Size / 2) Limit = std::clamp<int64_t>(Size / 2 - At, 1, Limit);
        const size_t Want = size_t(std::min<int64_t>(Limit, Size - At));
        const ssize_t N = ::pread(Src, Buffer.data(), Want, off_t(At));
        if (N < 0 && errno == EINTR) continue;
        if (N <= 0) return N < 0 ? errno : EIO;
        if (Overwrite && Fault(TSafeSaveStep::InPlaceWrite))
            return Fault(TSafeSaveStep::InPlaceWrite);
        if (const int E = WriteAllAt(Dst, Buffer.data(), size_t(N), At)) return E;
        H = HashMore(H, Buffer.data(), size_t(N));
        At += N;
        if (!Paused && At >= Size / 2) {
            Paused = true;
            ::fsync(Dst);
            OverwritePause();
        }
    }
    if (::ftruncate(Dst, off_t(Size)) != 0 || ::fsync(Dst) != 0) return errno;
    if (Hash) *Hash = H;
    return 0;
}

// The hash and size of a whole file by name; false when it cannot be read.
bool HashOfFile(const std::string& Path, uint64_t& Hash, int64_t& Size) {
    const int Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (Fd < 0) return false;
    std::vector<char> Buffer(65536);
    Hash = HashStart;
    Size = 0;
    for (;;) {
        const ssize_t N = ::read(Fd, Buffer.data(), Buffer.size());
        if (N < 0 && errno == EINTR) continue;
        if (N < 0) {
            ::close(Fd);
            return false;
        }
        if (N == 0) break;
        Hash = HashMore(Hash, Buffer.data(), size_t(N));
        Size += N;
    }
    ::close(Fd);
    return true;
}

int64_t SizeOfHandle(int Fd) {
    struct stat St;
    return ::fstat(Fd, &St) == 0 ? int64_t(St.st_size) : -1;
}

// ---- The journal of saves ------------------------------------------------------------------
//
// Every save leaves a record in the user's state folder while it runs ("saves/NAME.save",
// locked by the saving process): a save by rename names its temporary file, so that a later
// start removes what a kill left beside the user's file; an overwrite in place names the
// kept copy of the old bytes and the copy of the new ones, with their sizes and hashes, so
// that a file torn by a kill is told from a whole one and can be put back. The record of an
// overwrite is synced before the first byte of the file is touched.

struct TSaveRecord {
    bool InPlace = false;
    std::string Target, Old, New;
    int64_t OldSize = -1, NewSize = -1;
    uint64_t OldHash = 0, NewHash = 0;
};

constexpr const char* RecordExt = ".save";
constexpr const char* RecordPartExt = ".part";

bool EndsWith(const std::string& Text, const char* Tail) {
    const size_t N = std::strlen(Tail);
    return Text.size() >= N && Text.compare(Text.size() - N, N, Tail) == 0;
}

// A path on one line: "\\" and "\n" stand for a backslash and a line break.
std::string EscapeLine(const std::string& Text) {
    std::string Out;
    for (const char C : Text)
        Out += C == '\\' ? "\\\\" : C == '\n' ? "\\n" : std::string(1, C);
    return Out;
}

std::string UnescapeLine(const std::string& Text) {
    std::string Out;
    for (size_t I = 0; I < Text.size(); ++I) {
        if (Text[I] == '\\' && I + 1 < Text.size()) {
            ++I;
            Out += Text[I] == 'n' ? '\n' : Text[I];
        } else {
            Out += Text[I];
        }
    }
    return Out;
}

std::string RecordText(const TSaveRecord& R) {
    std::string T = "mervolin-save 1\n";
    T += std::string("kind ") + (R.InPlace ? "in-place" : "rename") + "\n";
    T += "target " + EscapeLine(R.Target) + "\n";
    if (!R.Old.empty()) T += "old " + EscapeLine(R.Old) + "\n";
    T += "new " + EscapeLine(R.New) + "\n";
    T += "old-size " + std::to_string(R.OldSize) + "\nold-hash " + std::to_string(R.OldHash) +
         "\nnew-size " + std::to_string(R.NewSize) + "\nnew-hash " + std::to_string(R.NewHash) +
         "\n";
    return T;
}

bool ParseRecord(const std::string& Text, TSaveRecord& R) {
    if (Text.rfind("mervolin-save 1\n", 0) != 0) return false;
    size_t At = 0;
    while (At < Text.size()) {
        size_t End = Text.find('\n', At);
        if (End == std::string::npos) End = Text.size();
        const std::string Line = Text.substr(At, End - At);
        At = End + 1;
        const size_t Space = Line.find(' ');
        if (Space == std::string::npos) continue;
        const std::string Key = Line.substr(0, Space), Value = UnescapeLine(Line.substr(Space + 1));
        const auto Number = [&] { return std::strtoll(Value.c_str(), nullptr, 10); };
        if (Key == "kind") R.InPlace = Value == "in-place";
        else if (Key == "target") R.Target = Value;
        else if (Key == "old") R.Old = Value;
        else if (Key == "new") R.New = Value;
        else if (Key == "old-size") R.OldSize = Number();
        else if (Key == "new-size") R.NewSize = Number();
        else if (Key == "old-hash") R.OldHash = std::strtoull(Value.c_str(), nullptr, 10);
        else if (Key == "new-hash") R.NewHash = std::strtoull(Value.c_str(), nullptr, 10);
    }
    return !R.Target.empty() && !R.New.empty() && (!R.InPlace || !R.Old.empty());
}

// Reads a record, taking its lock: the descriptor (to close when done), or -1 when it is
// missing, unreadable or held by a save that is running.
int OpenRecord(const std::string& Path, TSaveRecord& R) {
    const int Fd = ::open(Path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (Fd < 0) return -1;
    if (::flock(Fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(Fd);
        return -1;
    }
    std::string Text;
    char Buffer[4096];
    for (;;) {
        const ssize_t N = ::read(Fd, Buffer, sizeof Buffer);
        if (N < 0 && errno == EINTR) continue;
        if (N <= 0) break;
        Text.append(Buffer, size_t(N));
        if (Text.size() > 65536) break;
    }
    R = {};
    if (!ParseRecord(Text, R)) R.Target.clear();
    return Fd;
}

// The file as the record knows it: its absolute path with links resolved.
std::string RealPathOf(const std::string& Path) {
    char* Real = ::realpath(Path.c_str(), nullptr);
    if (!Real) return Path;
    std::string Out = Real;
    std::free(Real);
    return Out;
}

// What the user's file holds now, measured against the record: 1 the new bytes, 0 the old
// ones, -1 neither (torn, or changed since), -2 it cannot be read.
int TargetState(const TSaveRecord& R) {
    uint64_t Hash = 0;
    int64_t Size = 0;
    if (!HashOfFile(R.Target, Hash, Size)) return -2;
    if (Size == R.NewSize && Hash == R.NewHash) return 1;
    if (Size == R.OldSize && Hash == R.OldHash) return 0;
    return -1;
}

// The copy named holds exactly the bytes the record says.
bool CopyIsWhole(const std::string& Path, int64_t Size, uint64_t Hash) {
    uint64_t H = 0;
    int64_t N = 0;
    return !Path.empty() && HashOfFile(Path, H, N) && N == Size && H == Hash;
}

// Forgets a save: the record first, then its copies, so that a copy never goes while a record
// still counts on it.
void ForgetSave(const std::string& RecordPath, const TSaveRecord& R) {
    ::unlink(RecordPath.c_str());
    SyncFolder(FolderOf(RecordPath));
    if (R.InPlace) {
        if (!R.Old.empty()) ::unlink(R.Old.c_str());
        if (!R.New.empty()) ::unlink(R.New.c_str());
    }
}

std::vector<std::string> FolderEntries(const std::string& Folder) {
    std::vector<std::string> Names;
    if (DIR* Dir = ::opendir(Folder.c_str())) {
        while (const dirent* E = ::readdir(Dir)) {
            const std::string Name = E->d_name;
            if (Name != "." && Name != "..") Names.push_back(Name);
        }
        ::closedir(Dir);
    }
    std::sort(Names.begin(), Names.end());
    return Names;
}

// Writes a record as "NAME.part" and renames it "NAME.save" once whole (synced with Sync);
// the record stays locked by Fd until it is dropped. 0 or the error number.
int WriteRecord(const TSaveRecord& R, bool Sync, std::string& Name, int& Fd) {
    const std::string Folder = SaveJournalFolder();
    if (Folder.empty()) return errno ? errno : EACCES;
    std::string Part = Folder + "/save-XXXXXX" + RecordPartExt;
    Fd = ::mkostemps(Part.data(), int(std::strlen(RecordPartExt)), O_CLOEXEC);
    if (Fd < 0) return errno;
    ::flock(Fd, LOCK_EX | LOCK_NB);
    const std::string Text = RecordText(R);
    int E = WriteAllAt(Fd, Text.data(), Text.size(), 0);
    if (E == 0 && Sync && ::fsync(Fd) != 0) E = errno;
    Name = Part.substr(0, Part.size() - std::strlen(RecordPartExt)) + RecordExt;
    if (E == 0 && ::rename(Part.c_str(), Name.c_str()) != 0) E = errno;
    if (E != 0) {
        ::unlink(Part.c_str());
        ::close(Fd);
        Fd = -1;
        Name.clear();
        return E;
    }
    if (Sync) SyncFolder(Folder);
    return 0;
}

void DropRecord(std::string& Name, int& Fd, bool Sync) {
    if (!Name.empty()) {
        ::unlink(Name.c_str());
        if (Sync) SyncFolder(FolderOf(Name));
    }
    if (Fd >= 0) ::close(Fd);
    Name.clear();
    Fd = -1;
}

// Puts a whole copy of the record back over the user's file (the new bytes when UseNew and
// that copy is whole, else the old ones) and forgets the save: 0 or the error number. A kill
// meanwhile leaves the record, so the next look finds the save again.
int PutBack(const std::string& RecordPath, const TSaveRecord& R, bool UseNew) {
    const bool New = UseNew && CopyIsWhole(R.New, R.NewSize, R.NewHash);
    const std::string& Source = New ? R.New : R.Old;
    const int64_t Size = New ? R.NewSize : R.OldSize;
    if (!New && !CopyIsWhole(R.Old, R.OldSize, R.OldHash)) return EIO;
    const int In = ::open(Source.c_str(), O_RDONLY | O_CLOEXEC);
    if (In < 0) return errno;
    const int Out = ::open(R.Target.c_str(), O_WRONLY | O_CLOEXEC);
    int E = Out < 0 ? errno : CopyOver(In, Out, Size, false);
    if (Out >= 0 && ::close(Out) != 0 && E == 0) E = errno;
    ::close(In);
    if (E == 0) ForgetSave(RecordPath, R);
    return E;
}

} // namespace

std::string SaveJournalFolder() {
    const std::string State = UserStateFolder().string();
    const std::string Folder = State + "/saves";
    std::error_code Ec;
    std::filesystem::create_directories(Folder, Ec);
    if (!EnsurePrivateFolder(State) || !EnsurePrivateFolder(Folder)) return {};
    return Folder;
}

void SetSafeSaveOverwritePause(void (*Pause)()) {
    OverwritePause = Pause;
}

bool FindInterruptedSave(const std::string& Path, TInterruptedSave& Save) {
    const std::string Folder = SaveJournalFolder();
    if (Folder.empty()) return false;
    const std::string Target = RealPathOf(SaveTargetOf(Path));
    struct stat Want;
    const bool Known = ::stat(Target.c_str(), &Want) == 0;
    // The same file under any of its names (another hard link, a link to it).
    const auto SameFile = [&](const std::string& Other) {
        struct stat St;
        if (Other == Target) return true;
        return Known && ::stat(Other.c_str(), &St) == 0 && St.st_dev == Want.st_dev &&
               St.st_ino == Want.st_ino;
    };
    for (const std::string& Name : FolderEntries(Folder)) {
        if (!EndsWith(Name, RecordExt)) continue;
        const std::string RecordPath = Folder + "/" + Name;
        TSaveRecord R;
        const int Fd = OpenRecord(RecordPath, R);
        if (Fd < 0) continue;
        if (!R.InPlace || !SameFile(R.Target)) {
            ::close(Fd);
            continue;
        }
        const int State = TargetState(R);
        // The overwrite finished, or never began: nothing of the file is lost.
        if (State == 0 || State == 1) {
            ForgetSave(RecordPath, R);
            ::close(Fd);
            continue;
        }
        ::close(Fd);
        Save.Record = RecordPath;
        Save.Target = R.Target;
        Save.OldCopy = R.Old;
        Save.NewCopy = CopyIsWhole(R.New, R.NewSize, R.NewHash) ? R.New : std::string();
        return true;
    }
    return false;
}

int ResolveInterruptedSave(const TInterruptedSave& Save, bool UseNew) {
    TSaveRecord R;
    const int Fd = OpenRecord(Save.Record, R);
    if (Fd < 0) return EBUSY;
    const int E = R.Target.empty() ? EINVAL : PutBack(Save.Record, R, UseNew);
    ::close(Fd);
    return E;
}

int CleanInterruptedSaves() {
    const std::string Folder = SaveJournalFolder();
    if (Folder.empty()) return 0;
    std::vector<std::string> Kept; // copies a record still counts on
    int Torn = 0;
    const std::vector<std::string> Names = FolderEntries(Folder);
    for (const std::string& Name : Names) {
        const std::string RecordPath = Folder + "/" + Name;
        if (EndsWith(Name, RecordPartExt)) {
            // A record never finished: its save had not touched the user's file yet.
            const int Fd = ::open(RecordPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            if (Fd >= 0 && ::flock(Fd, LOCK_EX | LOCK_NB) == 0) ::unlink(RecordPath.c_str());
            if (Fd >= 0) ::close(Fd);
            continue;
        }
        if (!EndsWith(Name, RecordExt)) continue;
        TSaveRecord R;
        const int Fd = OpenRecord(RecordPath, R);
        if (Fd < 0) {
            // A save that is running: its copies are its own.
            Kept.push_back(Name);
            continue;
        }
        if (R.Target.empty()) {
            ::close(Fd);
            continue; // not a record of ours: left alone
        }
        if (!R.InPlace) {
            // A save by rename never reached its rename: the partial file beside the user's
            // file goes, when no save holds it.
            const int T = ::open(R.New.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
            if (T >= 0 && ::flock(T, LOCK_EX | LOCK_NB) == 0 &&
                NameOf(R.New).rfind(SafeSaveTempPrefix(NameOf(R.Target)), 0) == 0)
                ::unlink(R.New.c_str());
            if (T >= 0) ::close(T);
            ::unlink(RecordPath.c_str());
        } else if (const int State = TargetState(R); State == 0 || State == 1) {
            ForgetSave(RecordPath, R);
        } else {
            // Torn, changed since, or gone: the copies may be the only whole text.
            ++Torn;
            Kept.push_back(NameOf(R.Old));
            Kept.push_back(NameOf(R.New));
        }
        ::close(Fd);
    }
    // Copies no record counts on any more (their save finished, or never began) go.
    for (const std::string& Name : FolderEntries(Folder)) {
        if (EndsWith(Name, RecordExt) || EndsWith(Name, RecordPartExt)) continue;
        if (std::find(Kept.begin(), Kept.end(), Name) != Kept.end()) continue;
        const std::string Path = Folder + "/" + Name;
        const int Fd = ::open(Path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (Fd < 0) continue;
        struct stat St;
        if (::fstat(Fd, &St) == 0 && S_ISREG(St.st_mode) && ::flock(Fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(Path.c_str());
        ::close(Fd);
    }
    return Torn;
}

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
    DropRecord(record_, recordFd_, false);
}

int TSafeFile::Open(const std::string& Path, uint32_t NewMode) {
    Abandon();
    inPlace_ = false;
    target_ = SaveTargetOf(Path);
    struct stat St;
    const bool Exists = ::stat(target_.c_str(), &St) == 0;
    if (!Exists && errno != ENOENT) return errno;
    if (Exists && S_ISDIR(St.st_mode)) return EISDIR;
    if (Exists && !S_ISREG(St.st_mode)) return EINVAL;
    // A file nobody may write is read-only for every user, the administrator too (whom the
    // system's own check lets write anything).
    if (Exists && (St.st_mode & 0222) == 0) return EROFS;
    if (Exists && ::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) {
        // A file of ours without write permission is read-only rather than forbidden.
        const int E = errno;
        return E == EACCES && St.st_uid == ::geteuid() ? EROFS : E;
    }
    if (const int E = Fault(TSafeSaveStep::Create)) return E;
    // A save of this file that a kill interrupted while it overwrote the file is finished
    // first (its copy of the new bytes is whole), so that the file is whole whatever happens
    // to this save.
    if (Exists) {
        TInterruptedSave Interrupted;
        if (FindInterruptedSave(target_, Interrupted))
            ResolveInterruptedSave(Interrupted, true);
    }
    // What an interrupted save of the same file left beside it goes first (a save that runs
    // holds its file locked).
    RemoveStaleSaveTemps(FolderOf(target_), SafeSaveTempPrefix(NameOf(target_)), 0);
    if (const int E = Fault(TSafeSaveStep::TempBeside)) {
        errno = E;
        fd_ = -1;
    } else {
        fd_ = MakeTempBeside(FolderOf(target_), SafeSaveTempPrefix(NameOf(target_)), temp_);
    }
    if (fd_ < 0 && Exists && (errno == EACCES || errno == EPERM)) {
        // A file we may write in a folder we may not: no new file can take its place, so it
        // is overwritten in place.
        inPlace_ = true;
        return MoveTempToJournal();
    }
    if (fd_ < 0) return errno;
    if (!Exists) {
        if (::fchmod(fd_, mode_t(NewMode & 07777 & ~UserMask())) != 0) {
            const int E = errno;
            Abandon();
            return E;
        }
        NoteRenameSave();
        return 0;
    }
    // A rename would lose the other names of the file, its access lists, or an owner that
    // only the owner's own save can keep: overwrite it in place instead.
    const uid_t Me = ::geteuid();
    inPlace_ = St.st_nlink > 1 || (St.st_uid != Me && Me != 0) || HasOwnAttributes(target_);
    if (!inPlace_ && (St.st_uid != Me || St.st_gid != ::getegid()) &&
        ::fchown(fd_, St.st_uid, St.st_gid) != 0)
        inPlace_ = true;
    if (!inPlace_ && ::fchmod(fd_, St.st_mode & 07777) != 0) inPlace_ = true;
    if (inPlace_) return MoveTempToJournal();
    NoteRenameSave();
    return 0;
}

int TSafeFile::MoveTempToJournal() {
    // The new bytes of an overwrite wait in the journal folder, private to the user, beside
    // the kept copy of the old ones: nothing of an overwrite is left in the user's folder.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
    const std::string Journal = SaveJournalFolder();
    if (Journal.empty()) return EACCES;
    fd_ = MakeTempBeside(Journal, SafeSaveTempPrefix(NameOf(target_)), temp_);
    return fd_ < 0 ? errno : 0;
}

void TSafeFile::NoteRenameSave() {
    // Unsynced: the record only lets a later start remove what a kill left beside the file.
    TSaveRecord R;
    R.Target = RealPathOf(target_);
    R.New = temp_;
    WriteRecord(R, false, record_, recordFd_);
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
    DropRecord(record_, recordFd_, false);
    return 0;
}

int TSafeFile::CommitInPlace() {
    const std::string Journal = FolderOf(temp_);
    TSaveRecord R;
    R.InPlace = true;
    R.Target = RealPathOf(target_);
    R.New = temp_;
    R.NewSize = SizeOfHandle(fd_);
    if (R.NewSize < 0) return errno;
    {
        int64_t Size = 0;
        if (!HashOfFile(temp_, R.NewHash, Size) || Size != R.NewSize) return EIO;
    }
    // The whole old content goes to a synced copy in the journal folder, and the record that
    // names both copies is synced, before the first byte of the file is overwritten: from
    // then on a kill leaves a file that the next open recognises and can put back.
    const int Old = ::open(target_.c_str(), O_RDONLY | O_CLOEXEC);
    if (Old < 0) return errno;
    R.OldSize = SizeOfHandle(Old);
    const int Copy = MakeTempBeside(Journal, SafeSaveTempPrefix(NameOf(target_)), R.Old);
    int E = Copy < 0 ? errno : CopyOver(Old, Copy, R.OldSize, false, &R.OldHash);
    ::close(Old);
    if (E == 0) E = WriteRecord(R, true, record_, recordFd_);
    if (E != 0) {
        if (Copy >= 0) ::close(Copy);
        if (!R.Old.empty()) ::unlink(R.Old.c_str());
        return E;
    }
    const int Out = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
    E = Out < 0 ? errno : CopyOver(fd_, Out, R.NewSize, true);
    bool Whole = E == 0;
    // A failed overwrite writes the old bytes back.
    if (E != 0 && Out >= 0) Whole = CopyOver(Copy, Out, R.OldSize, false) == 0;
    if (Out >= 0 && ::close(Out) != 0 && E == 0) {
        E = errno;
        Whole = false;
    }
    ::close(Copy);
    if (!Whole && Out >= 0) {
        // Neither version could be made whole: the record and both copies stay, and the
        // next open of the file offers them.
        if (recordFd_ >= 0) ::close(recordFd_);
        recordFd_ = -1;
        record_.clear();
        ::close(fd_);
        fd_ = -1;
        temp_.clear();
        return E;
    }
    DropRecord(record_, recordFd_, true);
    ::unlink(R.Old.c_str());
    if (E != 0) return E;
    ::close(fd_);
    fd_ = -1;
    ::unlink(temp_.c_str());
    temp_.clear();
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
