/*
 * Lets running instances of the program find each other and exchange small requests over Unix
 * sockets in a folder private to the user. A server listens on a socket file named after its
 * process number and answers waiting clients whenever ServePending is called. A client lists the
 * endpoints, most recently active first, and sends a code and a text to one of them, getting back
 * one 32-bit number. The sockets that carry requests are non-blocking, and their reads and writes
 * are bounded by deadlines on a monotonic clock.
 */
#include "platform/system/InstanceChannel.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include "platform/base/Folders.h"

namespace mv::platform {

namespace {

// Request: the magic, the code and the text's length (little-endian 32-bit words), then the
// text. Answer: one little-endian 32-bit word.
constexpr char RequestMagic[4] = {'M', 'V', 'I', '1'};
constexpr int ServerReadTimeoutMs = 2000;

// Lowest byte first, whatever the machine's own order: 0x01020304 is stored as 04 03 02 01.
void PutU32(unsigned char* P, uint32_t V) {
    for (int i = 0; i < 4; ++i)
        P[i] = static_cast<unsigned char>(V >> (8 * i));
}

uint32_t GetU32(const unsigned char* P) {
    uint32_t V = 0;
    for (int i = 0; i < 4; ++i)
        V |= uint32_t(P[i]) << (8 * i);
    return V;
}

// Monotonic time, so setting the system clock neither shortens nor stretches a deadline.
int64_t NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Waits until Fd is ready for Events or the deadline passes.
bool WaitReady(int Fd, short Events, int64_t Deadline) {
    for (;;) {
        // Worked out again on each pass, so a wait interrupted by a signal goes on with the time
        // that is left and does not start over.
        int64_t Left = Deadline - NowMs();
        if (Left <= 0) return false;
        pollfd P{Fd, Events, 0};
        int r = poll(&P, 1, static_cast<int>(Left));
        // An error or a hangup also counts as ready; the caller's next recv or send then reports
        // it.
        if (r > 0) return true;
        if (r == 0) return false;
        if (errno != EINTR) return false;
    }
}

// Reads exactly Size bytes before the deadline (Fd non-blocking).
bool ReadAll(int Fd, void* Data, size_t Size, int64_t Deadline) {
    auto* P = static_cast<unsigned char*>(Data);
    while (Size > 0) {
        // Reading is tried before waiting, so the deadline matters only once no data is there. A
        // Size of 0 succeeds without touching the socket, which is how an empty text is read.
        ssize_t n = recv(Fd, P, Size, 0);
        if (n > 0) {
            P += n;
            Size -= static_cast<size_t>(n);
            continue;
        }
        if (n == 0) return false; // the peer closed
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
        if (!WaitReady(Fd, POLLIN, Deadline)) return false;
    }
    return true;
}

bool WriteAll(int Fd, const void* Data, size_t Size, int64_t Deadline) {
    auto* P = static_cast<const unsigned char*>(Data);
    while (Size > 0) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return; otherwise SIGPIPE
        // would by default end the process.
        ssize_t n = send(Fd, P, Size, MSG_NOSIGNAL);
        if (n > 0) {
            P += n;
            Size -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
        if (!WaitReady(Fd, POLLOUT, Deadline)) return false;
    }
    return true;
}

bool SetNonBlocking(int Fd) {
    int Flags = fcntl(Fd, F_GETFL);
    return Flags >= 0 && fcntl(Fd, F_SETFL, Flags | O_NONBLOCK) == 0;
}

bool FillAddress(const std::string& Path, sockaddr_un& Addr) {
    std::memset(&Addr, 0, sizeof Addr);
    Addr.sun_family = AF_UNIX;
    // The path needs room for its closing zero as well. A path that is too long is refused,
    // because a shortened one would name a different socket.
    if (Path.size() >= sizeof Addr.sun_path) return false;
    std::memcpy(Addr.sun_path, Path.c_str(), Path.size() + 1);
    return true;
}

// Some server listens at the address.
bool Answers(const sockaddr_un& Addr) {
    int Fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // When no probe socket can be made the answer is unknown; saying yes keeps Listen from
    // deleting a file that may be in use.
    if (Fd < 0) return true;
    // EAGAIN means the server's queue of waiting connections is full, so there is a listener.
    bool Ok =
        connect(Fd, reinterpret_cast<const sockaddr*>(&Addr), sizeof Addr) == 0 || errno == EAGAIN;
    close(Fd);
    return Ok;
}

// A private folder: made when missing, then accepted only when it is a real folder owned by
// this user that nobody else may enter.
bool EnsureInstanceFolder(const std::string& Folder) {
    // An existing folder is no failure here, but it must still pass the checks below.
    if (mkdir(Folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat St {};
    // lstat does not follow a symbolic link, so a link placed at this path is rejected as not
    // being a folder.
    if (lstat(Folder.c_str(), &St) != 0 || !S_ISDIR(St.st_mode)) return false;
    if (St.st_uid != geteuid()) return false;
    // Any right for group or others fails: 0700 passes, while 0750 leaves 050 and is refused.
    return (St.st_mode & 077) == 0;
}

// The process number an endpoint's file name begins with; 0 when it has none.
pid_t EndpointPid(const std::string& Name) {
    pid_t Pid = 0;
    for (char c : Name) {
        if (c < '0' || c > '9') break;
        // Tested before multiplying, so Pid stays at or below 1,000,000,009 and fits a 32-bit
        // pid_t. For "1234-2.sock" the loop stops at the dash and gives 1234.
        if (Pid > 100000000) return 0;
        Pid = Pid * 10 + (c - '0');
    }
    return Pid;
}

} // namespace

// The fallback name carries the user number because the temporary folder may be shared between
// users. The result ends in a slash so that callers can append a file name, and is empty when the
// folder fails its checks.
std::string InstanceFolder() {
    std::string Folder;
    if (const char* Runtime = getenv("XDG_RUNTIME_DIR"); Runtime && *Runtime)
        Folder = std::string(Runtime) + "/mervolin";
    else
        Folder =
            SystemTempFolder().string() + "/mervolin-" + std::to_string(geteuid()) + "-instances";
    if (!EnsureInstanceFolder(Folder)) return {};
    return Folder + "/";
}

TInstanceServer::~TInstanceServer() {
    Close();
}

bool TInstanceServer::Listen() {
    // Listening again first gives up the earlier endpoint, so one object holds at most one.
    Close();
    std::string Folder = InstanceFolder();
    if (Folder.empty()) return false;
    int Fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (Fd < 0) return false;
    std::string Base = Folder + std::to_string(getpid());
    for (int n = 0; n < 100; ++n) {
        // For process 1234 the names tried are 1234.sock, 1234-1.sock, 1234-2.sock and so on;
        // EndpointPid reads the same number from each.
        std::string Path = n == 0 ? Base + ".sock" : Base + "-" + std::to_string(n) + ".sock";
        sockaddr_un Addr{};
        if (!FillAddress(Path, Addr)) break;
        bool Bound = bind(Fd, reinterpret_cast<sockaddr*>(&Addr), sizeof Addr) == 0;
        if (!Bound && errno == EADDRINUSE && !Answers(Addr)) {
            // Left behind by an ended process that had the same number: take it over.
            unlink(Path.c_str());
            Bound = bind(Fd, reinterpret_cast<sockaddr*>(&Addr), sizeof Addr) == 0;
        }
        if (Bound) {
            chmod(Path.c_str(), 0600);
            if (listen(Fd, 16) != 0 || !SetNonBlocking(Fd)) {
                // bind has already created the file, so it must go when the socket cannot be used.
                unlink(Path.c_str());
                break;
            }
            // Both fields are set only once the socket is listening, so Close never unlinks a path
            // this object did not take. MarkActive needs them and therefore comes after.
            FFd = Fd;
            FPath = Path;
            MarkActive();
            return true;
        }
        if (errno != EADDRINUSE) break;
    }
    close(Fd);
    return false;
}

void TInstanceServer::Close() {
    if (FFd < 0) return;
    close(FFd);
    unlink(FPath.c_str());
    FFd = -1;
    FPath.clear();
}

void TInstanceServer::MarkActive() {
    // A null time array sets the file's times to now; ListInstanceEndpoints sorts by that
    // modification time.
    if (FFd >= 0) utimensat(AT_FDCWD, FPath.c_str(), nullptr, AT_SYMLINK_NOFOLLOW);
}

// Serves waiting clients one after another and returns when none is left. The handler runs on the
// calling thread, and a silent client can hold up the loop for about ServerReadTimeoutMs.
void TInstanceServer::ServePending(const THandler& Handler) {
    if (FFd < 0) return;
    for (;;) {
        int Client = accept4(FFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (Client < 0) {
            if (errno == EINTR) continue;
            return; // EAGAIN: nothing more waits
        }
        // One deadline covers both header and text, so splitting a request into pieces gains a
        // client no extra time.
        int64_t Deadline = NowMs() + ServerReadTimeoutMs;
        ucred Peer{};
        socklen_t Len = sizeof Peer;
        unsigned char Head[12];
        // The order matters: the peer's user is compared before a byte is read, and Head is
        // examined only after it has been filled.
        bool Ok = getsockopt(Client, SOL_SOCKET, SO_PEERCRED, &Peer, &Len) == 0 &&
                  Peer.uid == geteuid() && ReadAll(Client, Head, sizeof Head, Deadline) &&
                  std::memcmp(Head, RequestMagic, 4) == 0;
        uint32_t Code = Ok ? GetU32(Head + 4) : 0;
        uint32_t Size = Ok ? GetU32(Head + 8) : 0;
        std::string Text;
        // The length comes from the client, so it is checked before memory is reserved for it.
        if (Ok && Size > MaxInstanceText) Ok = false;
        if (Ok) {
            Text.resize(Size);
            Ok = ReadAll(Client, Text.data(), Size, Deadline);
        }
        if (Ok) {
            int32_t Answer = Handler ? Handler(Code, Text) : 0;
            unsigned char Out[4];
            PutU32(Out, static_cast<uint32_t>(Answer));
            // The answer gets a fresh deadline, since the handler may have used up the first one.
            WriteAll(Client, Out, sizeof Out, NowMs() + ServerReadTimeoutMs);
        }
        close(Client);
    }
}

std::vector<std::string> ListInstanceEndpoints() {
    std::string Folder = InstanceFolder();
    std::vector<std::pair<timespec, std::string>> Found;
    if (Folder.empty()) return {};
    DIR* Dir = opendir(Folder.c_str());
    if (!Dir) return {};
    while (dirent* Entry = readdir(Dir)) {
        std::string Name = Entry->d_name;
        // At least one character must stand before ".sock".
        if (Name.size() < 6 || Name.compare(Name.size() - 5, 5, ".sock") != 0) continue;
        std::string Path = Folder + Name;
        struct stat St {};
        if (lstat(Path.c_str(), &St) != 0 || !S_ISSOCK(St.st_mode) || St.st_uid != geteuid())
            continue;
        pid_t Pid = EndpointPid(Name);
        if (Pid <= 0) continue;
        // Signal 0 delivers nothing and only tests whether the process exists. Only ESRCH proves
        // it is gone; any other error leaves the file alone.
        if (kill(Pid, 0) != 0 && errno == ESRCH) {
            unlink(Path.c_str()); // its instance ended without removing it
            continue;
        }
        Found.emplace_back(St.st_mtim, Path);
    }
    closedir(Dir);
    // Newest first, by seconds and then nanoseconds; equal times fall back to the path, so the
    // order is stable between calls.
    std::sort(Found.begin(), Found.end(), [](const auto& A, const auto& B) {
        if (A.first.tv_sec != B.first.tv_sec) return A.first.tv_sec > B.first.tv_sec;
        if (A.first.tv_nsec != B.first.tv_nsec) return A.first.tv_nsec > B.first.tv_nsec;
        return A.second < B.second;
    });
    std::vector<std::string> Result;
    for (auto& F : Found)
        Result.push_back(std::move(F.second));
    return Result;
}

bool SendInstanceRequest(const std::string& Endpoint, uint32_t Code, const std::string& Text,
                         int32_t& Answer, int TimeoutMs) {
    Answer = 0;
    sockaddr_un Addr{};
    if (!FillAddress(Endpoint, Addr)) return false;
    int Fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (Fd < 0) return false;
    // One limit for connecting, sending and waiting for the answer together; a negative timeout
    // counts as 0.
    int64_t Deadline = NowMs() + std::max(TimeoutMs, 0);
    bool Ok = connect(Fd, reinterpret_cast<sockaddr*>(&Addr), sizeof Addr) == 0 ||
              ((errno == EINPROGRESS || errno == EAGAIN) && WaitReady(Fd, POLLOUT, Deadline));
    // A longer text is cut, in bytes, because ServePending drops a request above this size without
    // answering.
    std::string Body = Text.substr(0, MaxInstanceText);
    if (Ok) {
        unsigned char Head[12];
        std::memcpy(Head, RequestMagic, 4);
        PutU32(Head + 4, Code);
        PutU32(Head + 8, static_cast<uint32_t>(Body.size()));
        Ok = WriteAll(Fd, Head, sizeof Head, Deadline) &&
             WriteAll(Fd, Body.data(), Body.size(), Deadline);
    }
    unsigned char In[4];
    if (Ok) Ok = ReadAll(Fd, In, sizeof In, Deadline);
    close(Fd);
    // Answer changes from 0 only when all four bytes arrived, so the return value is what tells a
    // real 0 from a failure.
    if (Ok) Answer = static_cast<int32_t>(GetU32(In));
    return Ok;
}

} // namespace mv::platform
