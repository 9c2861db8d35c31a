// The windows of the libraries above the shell (dialogs, panels, tool windows) that carry out
// commands. The start-up root installs their table in the command manager; a command a window
// takes is enabled and runs through it, the others keep the handler of their range.
#pragma once

#include <cstdint>

namespace mv {

class TCommandManager;

class TCommandWindows {
public:
    virtual ~TCommandWindows() = default;
    // True when a window carries out Command.
    virtual bool Takes(int32_t Command) const = 0;
    // Whether Command can run now (asked only for commands the table takes).
    virtual bool IsEnabled(TCommandManager& Manager, int32_t Command) = 0;
    // Runs the window of Command; Param as ExecuteWithParam received it (null for a plain
    // command). True when the command was dealt with.
    virtual bool Execute(TCommandManager& Manager, int32_t Command, const void* Param) = 0;
};

} // namespace mv
