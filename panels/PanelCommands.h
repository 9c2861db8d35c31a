// The table of the commands that the dialogs, panels and tool windows of this library carry
// out. The start-up root installs it in the command manager (TCommandWindows); each form's
// file adds its commands through one Add...Commands function called by the table.
#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>

#include "shell/commands/CommandWindows.h"

namespace mv {

// One command of a window: when it can run and what it does.
struct TPanelCommand {
    // Null: enabled while a document is open (the command document).
    std::function<bool(TCommandManager& Manager)> Enabled;
    // Shows the window or carries the command out; Param as the command received it.
    std::function<bool(TCommandManager& Manager, const void* Param)> Run;
};

class TPanelCommandWindows : public TCommandWindows {
public:
    // The table with every command of the library's windows.
    TPanelCommandWindows();

    // Adds or replaces the entry of Command.
    void Add(int32_t Command, TPanelCommand Entry);

    bool Takes(int32_t Command) const override;
    bool IsEnabled(TCommandManager& Manager, int32_t Command) override;
    bool Execute(TCommandManager& Manager, int32_t Command, const void* Param) override;

private:
    std::unordered_map<int32_t, TPanelCommand> FCommands;
};

} // namespace mv
