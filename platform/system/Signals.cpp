#include "platform/system/Signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace mv::platform {

namespace {

// The write end the handler uses; one termination watch at a time.
volatile sig_atomic_t WriteFd = -1;

// The signals that end a session: a log-out or shutdown (SIGTERM), the terminal that started
// the program closing (SIGHUP), Ctrl+C in that terminal (SIGINT). All three end the program
// the same way, keeping safe copies of unsaved work.
constexpr int EndingSignals[] = {SIGTERM, SIGHUP, SIGINT};
constexpr size_t EndingSignalCount = sizeof EndingSignals / sizeof EndingSignals[0];

void OnTerminate(int) {
    const int Saved = errno;
    const char Byte = 1;
    // A full pipe already tells that the signal came.
    if (WriteFd >= 0 && ::write(WriteFd, &Byte, 1) < 0) {
    }
    errno = Saved;
}

} // namespace

TTerminationSignal::TTerminationSignal() {
    int Fds[2];
    if (::pipe2(Fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    readFd_ = Fds[0];
    WriteFd = Fds[1];
    struct sigaction Action {};
    Action.sa_handler = &OnTerminate;
    sigemptyset(&Action.sa_mask);
    Action.sa_flags = SA_RESTART;
    auto* Previous = new struct sigaction[EndingSignalCount]{};
    for (size_t I = 0; I < EndingSignalCount; ++I)
        ::sigaction(EndingSignals[I], &Action, &Previous[I]);
    previous_ = Previous;
}

TTerminationSignal::~TTerminationSignal() {
    if (auto* Previous = static_cast<struct sigaction*>(previous_)) {
        for (size_t I = 0; I < EndingSignalCount; ++I)
            ::sigaction(EndingSignals[I], &Previous[I], nullptr);
        delete[] Previous;
    }
    const int Write = WriteFd;
    WriteFd = -1;
    if (Write >= 0) ::close(Write);
    if (readFd_ >= 0) ::close(readFd_);
}

bool TTerminationSignal::Take() {
    if (readFd_ < 0) return false;
    bool Arrived = false;
    char Buffer[64];
    for (;;) {
        const ssize_t N = ::read(readFd_, Buffer, sizeof Buffer);
        if (N > 0) {
            Arrived = true;
            continue;
        }
        if (N < 0 && errno == EINTR) continue;
        return Arrived;
    }
}

} // namespace mv::platform
