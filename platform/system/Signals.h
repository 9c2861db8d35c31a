// The end of the session as the system announces it to a program: SIGTERM at log-out or
// shutdown, SIGHUP when the terminal that started it closes, SIGINT for Ctrl+C there. The signal handler only writes one byte into a pipe; the program watches the
// pipe's read end from its event loop and ends the session there, where any work is safe.
#pragma once

namespace mv::platform {

class TTerminationSignal {
public:
    // Installs the handler; the previous one comes back when the object goes.
    TTerminationSignal();
    ~TTerminationSignal();
    TTerminationSignal(const TTerminationSignal&) = delete;
    TTerminationSignal& operator=(const TTerminationSignal&) = delete;

    // Becomes readable when the signal arrived; -1 when no pipe could be made.
    int ReadHandle() const { return readFd_; }
    // Empties the pipe: true when the signal arrived since the last call.
    bool Take();

private:
    int readFd_ = -1;
    void* previous_ = nullptr; // the handler in place before
};

} // namespace mv::platform
