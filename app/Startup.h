// The program's start-up root: the one place that starts the libraries in the order the
// program starts. It begins with the windowless part (app/core/WindowlessRoot.h: units,
// the process-wide managers, the hooks that need no window) and adds the windows' hooks and
// the shell.
#pragma once

#include "app/ShellRoot.h"
#include "app/core/WindowlessRoot.h"

namespace mv {

// Runs the start-up steps and installs every hook; the destructor undoes them in reverse
// (hooks back to their defaults, managers freed). One lives for the whole run of the program;
// the window layer's application object must exist first.
class TStartupRoot {
public:
    TStartupRoot();
    ~TStartupRoot();
    TStartupRoot(const TStartupRoot&) = delete;
    TStartupRoot& operator=(const TStartupRoot&) = delete;

private:
    // Made first and gone last: everything below the windows.
    TWindowlessRoot FWindowless;
    // The shell's managers and the hosts behind its hooks.
    TShellRootPtr FShell;
};

} // namespace mv
