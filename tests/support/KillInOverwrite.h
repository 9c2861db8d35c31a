// Saves bytes over a file in a child process and kills it (SIGKILL) while the file is half
// overwritten: the safe save's overwrite pause tells the parent the child got there. For the
// tests of what a killed in-place save leaves behind.
#pragma once

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "platform/base/SafeSave.h"

namespace mv::test {

// False when the child never reached the overwrite window within ten seconds (File must be
// one the save overwrites in place, e.g. one with a second name).
inline bool SaveAndKillInOverwrite(const std::string& File, const std::string& Bytes) {
    int Pipe[2];
    if (::pipe(Pipe) != 0) return false;
    static int ReadyFd = -1;
    const pid_t Child = ::fork();
    if (Child == 0) {
        ::close(Pipe[0]);
        ReadyFd = Pipe[1];
        platform::SetSafeSaveOverwritePause([] {
            const char Byte = 1;
            if (::write(ReadyFd, &Byte, 1) == 1) ::pause();
        });
        platform::SaveFileSafely(File, Bytes);
        ::_exit(3); // never reached the pause
    }
    ::close(Pipe[1]);
    pollfd P{Pipe[0], POLLIN, 0};
    char Byte = 0;
    const bool Ready = Child > 0 && ::poll(&P, 1, 10000) == 1 && ::read(Pipe[0], &Byte, 1) == 1;
    if (Child > 0) {
        ::kill(Child, SIGKILL);
        ::waitpid(Child, nullptr, 0);
    }
    ::close(Pipe[0]);
    return Ready;
}

} // namespace mv::test
