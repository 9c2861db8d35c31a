#include "panels/PanelCommands.h"

#include "panels/SpellcheckForm.h"
#include "panels/ThesaurusForm.h"
#include "shell/commands/CommandManager.h"

namespace mv {

TPanelCommandWindows::TPanelCommandWindows() {
    // Each form's commands (one call per form file).
    AddThesaurusCommands(*this);
    AddSpellcheckCommands(*this);
}

void TPanelCommandWindows::Add(int32_t Command, TPanelCommand Entry) {
    FCommands[Command] = std::move(Entry);
}

bool TPanelCommandWindows::Takes(int32_t Command) const {
    return FCommands.count(Command) != 0;
}

bool TPanelCommandWindows::IsEnabled(TCommandManager& Manager, int32_t Command) {
    const auto It = FCommands.find(Command);
    if (It == FCommands.end()) return false;
    if (It->second.Enabled) return It->second.Enabled(Manager);
    return Manager.GetCommandDoc() != nullptr;
}

bool TPanelCommandWindows::Execute(TCommandManager& Manager, int32_t Command, const void* Param) {
    const auto It = FCommands.find(Command);
    if (It == FCommands.end() || !It->second.Run) return false;
    return It->second.Run(Manager, Param);
}

} // namespace mv
