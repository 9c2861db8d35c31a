// Starting other programs: always from an argument vector handed to exec, never through a
// shell, so no part of an argument can change what is run. The launcher is replaceable so
// that tests observe launches without starting anything.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace mv::platform {

struct TProcessRequest {
    // Argv[0] is the program: an absolute path, or a bare name looked up in PATH.
    std::vector<std::string> Argv;
    // Working folder of the new process; empty keeps the caller's.
    std::string WorkingDir;
    // Wait for the program to end and report its exit code; otherwise it runs detached
    // (in its own session, reaped at once, so no zombie is left behind).
    bool Wait = false;
    // Detached, but its exit code is reported when it ends within this many milliseconds
    // (a desktop opener that finds no application ends at once; one that started an
    // application may stay with it): ExitCode is then its code, or 0 while it still runs.
    int WaitAtMostMs = 0;
};

struct TProcessResult {
    // 0 when the program was started; otherwise the errno of the failed start
    // (ENOENT: program not found, EACCES: not executable, ...).
    int Error = 0;
    // The exit code when Wait was set and the program ended normally; -1 otherwise.
    int ExitCode = -1;
    bool Started() const { return Error == 0; }
};

class TProcessLauncher {
public:
    virtual ~TProcessLauncher() = default;
    virtual TProcessResult Launch(const TProcessRequest& Request) = 0;
};

// The launcher every start goes through; the real one unless a test replaced it.
TProcessLauncher& ProcessLauncher();
// Replaces the launcher (nullptr restores the real one). The caller keeps ownership.
void SetProcessLauncher(TProcessLauncher* Launcher);

// Starts a program through the current launcher.
TProcessResult StartProcess(const TProcessRequest& Request);

// Finds a program in PATH (or checks an absolute path): its full path, empty when absent.
std::string FindProgramInPath(const std::string& Name);

// Splits a parameter text into arguments the way a command line is written: blanks
// separate arguments, double quotes group, a backslash before a quote makes it literal.
// No variables, globs or other shell expansions take place.
std::vector<std::string> SplitParameters(const std::string& Text);

// Test helper: records launches instead of starting programs; answers with Result.
class TRecordingLauncher : public TProcessLauncher {
public:
    TProcessResult Launch(const TProcessRequest& Request) override {
        Requests.push_back(Request);
        return Result;
    }
    std::vector<TProcessRequest> Requests;
    TProcessResult Result{};
};

// Installs a launcher for the lifetime of the object and restores the previous one.
class TScopedProcessLauncher {
public:
    explicit TScopedProcessLauncher(TProcessLauncher* Launcher);
    ~TScopedProcessLauncher();
    TScopedProcessLauncher(const TScopedProcessLauncher&) = delete;
    TScopedProcessLauncher& operator=(const TScopedProcessLauncher&) = delete;

private:
    TProcessLauncher* Previous;
};

} // namespace mv::platform
