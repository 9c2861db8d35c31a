/*
 * Runs other programs with fork and execv, looks up bare program names in PATH, and splits a
 * parameter text into arguments. A start goes from StartProcess through ProcessLauncher to
 * whichever launcher is installed, by default the real one. That launcher resolves the program,
 * forks once for a waited start or twice for a detached one, and learns from a pipe whether the
 * exec succeeded. The installed launcher is a single process-wide pointer, which
 * SetProcessLauncher and TScopedProcessLauncher both change.
 */
#include "platform/system/Process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace mv::platform {

namespace {

// Writes all bytes, retrying after interruptions; used from the forked child only.
void WriteAll(int fd, const void* data, size_t len) {
    const char* p = static_cast<const char*>(data);
    while (len > 0) {
        ssize_t n = ::write(fd, p, len);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // A write may take only part of the data, so the loop carries on from the first unwritten
        // byte.
        p += n;
        len -= size_t(n);
    }
}

pid_t WaitFor(pid_t pid, int* status) {
    pid_t r;
    do {
        r = ::waitpid(pid, status, 0);
    } while (r < 0 && errno == EINTR);
    return r;
}

// In the intermediate child of a detached start: the grandchild's exit code when it ends
// within Ms milliseconds, else 0 (async-signal-safe calls only).
int WaitedExitCode(pid_t Grandchild, int Ms) {
    // The tick is 20 ms and Ms is rounded up to whole ticks: 50 gives polls at 0, 20 and 40 ms,
    // and 0 gives no poll at all.
    const timespec Tick{0, 20 * 1000 * 1000};
    for (int Waited = 0; Waited < Ms; Waited += 20) {
        int Status = 0;
        const pid_t R = ::waitpid(Grandchild, &Status, WNOHANG);
        // A grandchild ended by a signal has no exit code and counts as 0, the same answer as one
        // still running.
        if (R == Grandchild) return WIFEXITED(Status) ? WEXITSTATUS(Status) : 0;
        if (R < 0 && errno != EINTR) return 0;
        ::nanosleep(&Tick, nullptr);
    }
    return 0;
}

class TRealLauncher : public TProcessLauncher {
public:
    TProcessResult Launch(const TProcessRequest& Request) override {
        TProcessResult result;
        if (Request.Argv.empty() || Request.Argv[0].empty()) {
            result.Error = EINVAL;
            return result;
        }
        // Only the path given to execv is resolved; the program still sees Argv[0] as the caller
        // wrote it.
        std::string program = Request.Argv[0];
        if (program.find('/') == std::string::npos) {
            program = FindProgramInPath(program);
            if (program.empty()) {
                result.Error = ENOENT;
                return result;
            }
        }
        // Everything the child needs is prepared before fork: it may only call
        // async-signal-safe functions afterwards.
        std::vector<char*> argv;
        argv.reserve(Request.Argv.size() + 1);
        for (const std::string& a : Request.Argv)
            argv.push_back(const_cast<char*>(a.c_str()));
        // execv finds the end of the arguments by this null pointer, which is the extra slot
        // reserved above.
        argv.push_back(nullptr);
        const char* dir = Request.WorkingDir.empty() ? nullptr : Request.WorkingDir.c_str();

        // The child reports a failed chdir or exec through this pipe; a successful exec
        // closes it (close-on-exec) and the parent reads end of file.
        int errPipe[2];
        if (::pipe2(errPipe, O_CLOEXEC) != 0) {
            result.Error = errno;
            return result;
        }
        const bool detach = !Request.Wait;
        pid_t pid = ::fork();
        if (pid < 0) {
            result.Error = errno;
            ::close(errPipe[0]);
            ::close(errPipe[1]);
            return result;
        }
        if (pid == 0) {
            ::close(errPipe[0]);
            if (detach) {
                ::setsid();
                // The second fork lets the intermediate child exit soon, so the parent can reap it
                // while the grandchild runs on without being the parent's child.
                pid_t grandchild = ::fork();
                if (grandchild < 0) {
                    int e = errno;
                    WriteAll(errPipe[1], &e, sizeof e);
                    ::_exit(127);
                }
                if (grandchild > 0) {
                    // The pipe's end goes with the grandchild alone: its exec closes it.
                    ::close(errPipe[1]);
                    ::_exit(WaitedExitCode(grandchild, Request.WaitAtMostMs));
                }
            }
            // The signal mask survives both fork and exec, so without this reset the program would
            // start with the signals blocked that the calling thread had blocked.
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            if (dir && ::chdir(dir) != 0) {
                int e = errno;
                WriteAll(errPipe[1], &e, sizeof e);
                ::_exit(127);
            }
            ::execv(program.c_str(), argv.data());
            // execv returns only when it failed, so reaching this point means that errno holds the
            // reason.
            int e = errno;
            WriteAll(errPipe[1], &e, sizeof e);
            ::_exit(127);
        }
        ::close(errPipe[1]);
        // The parent has just closed its own write end; while it was open, the read below could
        // never see end of file after a successful exec.
        int childErr = 0;
        ssize_t got;
        do {
            got = ::read(errPipe[0], &childErr, sizeof childErr);
        } while (got < 0 && errno == EINTR);
        ::close(errPipe[0]);

        int status = 0;
        // For a detached start with WaitAtMostMs set, this wait lasts until the intermediate child
        // stops polling, so the caller is held for about that long.
        if (detach || got == ssize_t(sizeof childErr)) {
            // The intermediate child (detached) or the failed child is reaped at once.
            WaitFor(pid, &status);
            if (got == ssize_t(sizeof childErr)) {
                // A reported 0 is turned into ECHILD, because Error 0 would make Started() true
                // for a failed start.
                result.Error = childErr ? childErr : ECHILD;
                return result;
            }
            if (Request.WaitAtMostMs > 0 && WIFEXITED(status))
                result.ExitCode = WEXITSTATUS(status);
            return result;
        }
        // This waits until the program ends. One ended by a signal leaves ExitCode at -1.
        if (WaitFor(pid, &status) == pid && WIFEXITED(status))
            result.ExitCode = WEXITSTATUS(status);
        return result;
    }
};

TRealLauncher& RealLauncher() {
    static TRealLauncher launcher;
    return launcher;
}

TProcessLauncher* g_launcher = nullptr;

} // namespace

TProcessLauncher& ProcessLauncher() {
    return g_launcher ? *g_launcher : RealLauncher();
}

void SetProcessLauncher(TProcessLauncher* Launcher) {
    g_launcher = Launcher;
}

TProcessResult StartProcess(const TProcessRequest& Request) {
    return ProcessLauncher().Launch(Request);
}

std::string FindProgramInPath(const std::string& Name) {
    if (Name.empty()) return {};
    auto executable = [](const std::string& p) {
        struct stat st;
        // Directories can pass the X_OK test too, so the regular-file test is what keeps them out.
        return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
    };
    // A name with a slash is checked as it stands and PATH is not consulted.
    if (Name.find('/') != std::string::npos) return executable(Name) ? Name : std::string();
    const char* path = std::getenv("PATH");
    std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    // With PATH "bin:/usr/bin" and the name "ls", the entry "bin" is skipped and "/usr/bin/ls" is
    // tested; the first match wins.
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        // Only absolute PATH entries: a relative or empty one would search the current folder.
        if (!dir.empty() && dir[0] == '/') {
            std::string candidate = dir + "/" + Name;
            if (executable(candidate)) return candidate;
        }
        start = end + 1;
    }
    return {};
}

std::vector<std::string> SplitParameters(const std::string& Text) {
    std::vector<std::string> args;
    std::string cur;
    // inArg is kept apart from cur so that an empty quoted argument counts: -t "a b" "" gives
    // three arguments, the last one empty.
    bool inArg = false, quoted = false;
    for (size_t i = 0; i < Text.size(); ++i) {
        char c = Text[i];
        // Other backslashes are ordinary characters, so C:\dir stays as it is.
        if (c == '\\' && i + 1 < Text.size() && Text[i + 1] == '"') {
            cur += '"';
            inArg = true;
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
            inArg = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inArg) args.push_back(cur);
            cur.clear();
            inArg = false;
        } else {
            cur += c;
            inArg = true;
        }
    }
    // The last argument has no blank after it, so it is added here, even when its closing quote is
    // absent.
    if (inArg) args.push_back(cur);
    return args;
}

// The previous launcher is remembered, so nested objects must end in the reverse order of their
// creation, as local variables do.
TScopedProcessLauncher::TScopedProcessLauncher(TProcessLauncher* Launcher) : Previous(g_launcher) {
    g_launcher = Launcher;
}

TScopedProcessLauncher::~TScopedProcessLauncher() {
    g_launcher = Previous;
}

} // namespace mv::platform
