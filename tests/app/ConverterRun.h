// Runs the headless converter as a user runs it, for the tests of test_app that need a whole
// process (kills, what a run leaves behind).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace mv::test {

inline const std::string Converter = MV_CONVERT_FILE;

// Runs the converter with Args; Out receives its output and error output. Waits at most
// Seconds; with KillWhen, the run is killed (SIGKILL) as soon as its output holds that text,
// and Killed says whether it was. The exit status, or -1.
inline int RunConverter(const std::vector<std::string>& Args, std::string& Out,
                 const std::string& KillWhen = {}, bool* Killed = nullptr, int Seconds = 60) {
    int Pipe[2];
    if (::pipe2(Pipe, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_adddup2(&Actions, Pipe[1], 1);
    posix_spawn_file_actions_adddup2(&Actions, Pipe[1], 2);
    std::vector<std::string> Owned{Converter};
    Owned.insert(Owned.end(), Args.begin(), Args.end());
    std::vector<char*> Argv;
    for (std::string& A : Owned)
        Argv.push_back(A.data());
    Argv.push_back(nullptr);
    pid_t Child = -1;
    const int Spawned =
        posix_spawn(&Child, Converter.c_str(), &Actions, nullptr, Argv.data(), environ);
    posix_spawn_file_actions_destroy(&Actions);
    ::close(Pipe[1]);
    if (Spawned != 0) {
        ::close(Pipe[0]);
        return -1;
    }
    if (Killed) *Killed = false;
    Out.clear();
    char Buffer[4096];
    for (pollfd P{Pipe[0], POLLIN, 0}; ::poll(&P, 1, Seconds * 1000) == 1;) {
        const ssize_t N = ::read(Pipe[0], Buffer, sizeof Buffer);
        if (N <= 0) break;
        Out.append(Buffer, size_t(N));
        if (!KillWhen.empty() && Out.find(KillWhen) != std::string::npos) {
            ::kill(Child, SIGKILL);
            if (Killed) *Killed = true;
            break;
        }
    }
    ::close(Pipe[0]);
    ::kill(Child, SIGKILL); // whatever still runs after the time allowed
    int Status = 0;
    ::waitpid(Child, &Status, 0);
    return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
}

} // namespace mv::test
