// The program's run from start to end: the start-up order (command line, hand-over to a
// running instance, the start-up root, the managers, the options, the main window, the
// documents named on the command line), the main loop, and the shutdown in reverse.
#pragma once

#include <functional>

#include "foundation/ProgramVersion.h"

namespace mv {

// Runs the program and returns its exit code. Makes the window layer's application object
// unless one exists already (tests make their own). BeforeLoop, when set, runs once
// everything is started, just before the main loop (tests use it to post a quit).
int RunProgram(int argc, char** argv, const std::function<void()>& BeforeLoop = {});

} // namespace mv
